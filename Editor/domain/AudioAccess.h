#pragma once

#include <future>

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

    // Uses these objects (not owned) instead of the program's own; a null
    // generator and preview mean no audio. Tests install theirs.
    void Install(CPlayer* player, CSynthesizeGenerator* generator, CPreview* preview, CPatternPreviewer* pattern,
                 CArrangePreviewer* arrange);
    // Forgets what was installed or made: the next use tries again.
    void Reset();

private:
    void Open();
    void FinishOpeningInBackground();

    // Only the library's start runs there; the objects are made on this thread.
    std::future<void> m_openingInBackground;
    bool m_opened = false;
    CPlayer* m_player = nullptr;
    CSynthesizeGenerator* m_generator = nullptr;
    CPreview* m_preview = nullptr;
    CPatternPreviewer* m_pattern = nullptr;
    CArrangePreviewer* m_arrange = nullptr;
};
