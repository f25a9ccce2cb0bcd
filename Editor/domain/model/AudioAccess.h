#pragma once

#include "foundation/gt/RunAside.h"

class CArrangePreviewer;
class CPatternPreviewer;
class CPlayer;
class CPreview;
class CSynthesizeGenerator;

// Where the editor reaches the sound: the player's generator, the preview
// scheduler and both previewers. They are made on first use; when the audio
// cannot start there are none, and then nothing sounds and no preview is
// handed anything.
class CAudioAccess {
public:
    static CAudioAccess& GetInstance();

    // Waits for the library's start where nobody has (a program that never
    // asked for its sound).
    ~CAudioAccess();
    CAudioAccess(const CAudioAccess&) = delete;
    CAudioAccess& operator=(const CAudioAccess&) = delete;

    CPlayer* GetPlayer();
    CSynthesizeGenerator* GetGenerator();
    CPreview* GetPreview();
    CPatternPreviewer* GetPatternPreviewer();
    CArrangePreviewer* GetArrangePreviewer();

    // Starts the audio library on a worker thread: it looks at every sound card
    // and server, which takes a while that the program spends opening its window
    // instead. The first use waits for it; where no thread can be started, the
    // first use starts the library itself. Nothing once the audio is open.
    void OpenInBackground();
    // Waits until the library's start handed to the worker has ended; what it
    // started stays for the first use, and a start left for the first use (no
    // thread) is not made here. The program calls it before it ends, whichever
    // way it ends: the start runs inside PortAudio and the sound libraries,
    // which the end of the process takes down. Tests can hold the start on its
    // worker until this wait, the first use or this object's end
    // (GT::SetAsideWorkHeld).
    void FinishOpeningInBackground();

    // Uses these objects (not owned) instead of the program's own; a null
    // generator and preview mean no audio. Tests install theirs.
    void Install(CPlayer* player, CSynthesizeGenerator* generator, CPreview* preview, CPatternPreviewer* pattern,
                 CArrangePreviewer* arrange);
    // Forgets what was installed or made: the next use tries again.
    void Reset();

private:
    // Makes PortAudio's library object (no PortAudio call yet) before this
    // object is complete: made first, it is destroyed after this object, which
    // waits for the worker that uses it.
    CAudioAccess();

    void Open();

    // Only the library's start runs there; the objects are made on this thread.
    GT::CWorkAside<void> m_openingInBackground;
    bool m_opened = false;
    CPlayer* m_player = nullptr;
    CSynthesizeGenerator* m_generator = nullptr;
    CPreview* m_preview = nullptr;
    CPatternPreviewer* m_pattern = nullptr;
    CArrangePreviewer* m_arrange = nullptr;
};
