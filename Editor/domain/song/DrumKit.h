#pragma once

#include "Editor/domain/song/Tone.h"
#include "Editor/domain/song/ZTEntity.h"

#include <cstdint>
#include <string>
#include <vector>

// For each drum note a tone of the preset or the song tone list, with level,
// pan and choke flag. Kits read from a song hold the 65 notes 24..88 in order.
class CDrumKit : public AZTEntity {
public:
    struct CNote {
        CDrumKit* kit = nullptr; // the owner, kept current when kits are copied
        int note = -1;
        bool choke = false; // sounding cuts the kit's other choke notes
        std::uint8_t toneGroup = 255; // 0 preset tones, 1 song tones, 255 none
        std::uint8_t tone = 255;
        std::string name; // voice name in the synthesizer
        double level = 1.0;
        std::uint8_t pan = 64;
        double gain = 32767.0;

        // The note plays an entry of its kit's song tone list.
        bool UsesSongTone() const;
    };

    static constexpr int FirstNote = 24;
    static constexpr int NoteCount = 65;
    // About 13.4 seconds of sound at 44,100 Hz: what the device holds for one kit.
    static constexpr long long MaxToneFrames = 0x90000;

    CDrumKit() = default;
    CDrumKit(const CDrumKit& other);
    CDrumKit(CDrumKit&& other) noexcept;
    CDrumKit& operator=(const CDrumKit& other);
    CDrumKit& operator=(CDrumKit&& other) noexcept;
    ~CDrumKit() override = default;

    CNote* FindNote(int note);
    const CNote* FindNote(int note) const;
    bool SetNotePan(int note, int pan, int* previous);
    bool ClearNoteTone(int note);
    // Takes out the tones of notes 27, 35, 40 and 75, as selecting a kit does
    // in the editor's working copy, which the previews and a bounce play.
    void ClearSelectionSilencedTones();
    CTone* GetTone(const CNote& note) const;
    // True when the record has no tone or another record uses the same tone.
    bool IsToneShared(const CNote* record) const;
    // Frames of the distinct waves the kit's notes play, metronome waves left out.
    long long GetTotalToneFrames(int exceptNote) const;
    // Takes one note's settings from another kit unless the kit's waves would
    // then exceed MaxToneFrames; only kits with a song tone list.
    bool CopyNoteFrom(const CDrumKit& source, int note);

    CTones* presetTones = nullptr;
    CTones* songTones = nullptr;
    std::vector<CNote> notes;

private:
    void AdoptNotes();
};

// The kit file stores a note's level as an attenuation byte, 255 - 255 x level
// rounded to nearest (0 is full level); a byte read back is the level
// (255 - byte) / 255.
int KitLevelAttenuation(double level);
double KitLevelOfAttenuation(int attenuation);

class CDrumKits : public std::vector<CDrumKit> {
public:
    using std::vector<CDrumKit>::vector;
    virtual ~CDrumKits() = default;
};
