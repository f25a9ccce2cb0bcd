#pragma once

#include "Editor/domain/song/DrumKit.h"
#include "Editor/shell/controls/Buttons.h"

#include <memory>
#include <vector>

class IPreviewKit;

// A circle button that sounds one note of the drum kit the preview holds. It
// keeps that kit with its copy of the note, so the copy stays whole after the
// preview's kit is replaced.
class CDrumPadControl : public CCircleButton {
public:
    const std::string& GetTypeName() const override;
    void Refresh() override;
    void OnPressed(const CPimMouseInfo& mouse) override;

    // The pad's value, or what its "pressValue" gives.
    std::int32_t GetNoteNumber();
    void PlayNote();
    // Makes the pad's note the current one, as a press does, without sounding it.
    void Choose();

    bool HasNote() const { return m_hasNote; }
    // The pad's note is the kit's current note (what LOAD TONE, COPY TONE and PAN change).
    bool IsCurrentNote() const { return m_current; }
    const CDrumKit::CNote& GetNote() const { return m_note; }

private:
    CDrumKit::CNote m_note;
    bool m_hasNote = false;
    bool m_current = false;
    // The kit m_note's owner points into.
    std::shared_ptr<const IPreviewKit> m_kit;
};

// A drum pad that also stops the arrangement preview when released. Its bitmap
// holds a picture for each look, and a bitmap may end after any group of them:
// a look it lacks falls back to a plainer one (a disabled pad to the look
// without a sound, the current note's ring to no ring, no sound to the sounding
// look).
class CNoteDrumPad : public CDrumPadControl {
public:
    CNoteDrumPad();
    ~CNoteDrumPad() override;
    CNoteDrumPad(const CNoteDrumPad&) = delete;
    CNoteDrumPad& operator=(const CNoteDrumPad&) = delete;

    // A note played on a controller lights the pads of its drum as a press does, for a
    // few idle turns (AgeLights, once per turn, puts them out).
    static void LightNote(std::int32_t note);
    static void AgeLights();

    // The pictures: sounding and without a sound, each up and pressed; the same
    // four ringed for the current note's pad; disabled, plain and ringed.
    enum EPicture : std::int32_t {
        kSounds = 0,
        kSoundsPressed = 1,
        kSilent = 2,
        kSilentPressed = 3,
        kCurrent = 4,  // added to the four above
        kDisabled = 8,
        kDisabledCurrent = 9,
        kPictureCount = 10
    };

    const std::string& GetTypeName() const override;
    void OnReleased(const CPimMouseInfo& mouse) override;
    // The pad's picture, and over it what sets the pad apart at a glance: a
    // level below 100 % as a bar across the pad's foot, filled as far as the
    // level; the choke flag as a lamp in the pad's top right corner, lit in
    // the colour of the CHOKE switch's lamp.
    void Draw(const CDrawInfo& drawInfo) override;

    // Where the marks go in a pad of that rectangle.
    static CPimRect LevelBarRect(const CPimRect& pad);
    static CPimRect ChokeLampRect(const CPimRect& pad);

protected:
    std::int32_t GetDrawState() const override;

private:
    bool NoteSounds() const;
    static std::vector<CNoteDrumPad*>& Pads();
    int m_litTurns = 0;
};
