#pragma once

#include "framework/views/PimControl.h"

#include <array>
#include <cstdint>
#include <string>

class CPimStateBitmap;

// A piano keyboard cut out of one picture. It lights the keys whose notes are on in
// a 128-note key-state value and turns presses and drags on the keys into note-offs
// and note-ons of that value. Value 0 holds the key states, the value named by
// "octaveValueRef" shifts the keys by octaves (64 plays them as they are), the one
// named by "onVelocityValueRef" gives the velocity of a note-on.
class CPimKeyboardControl : public CPimControl {
public:
    // The upside part of a key image (the part the black keys sit beside) and the
    // downside part below it, which only white keys have.
    struct CKeyImage {
        CPimRect upside;
        CPimRect downside;
        friend bool operator==(const CKeyImage&, const CKeyImage&) = default;
    };
    // Source images: C D E F G A B, black, lowest key, highest key; +10 pressed.
    static constexpr int kSourceCount = 20;
    static constexpr int kPressed = 10;
    static constexpr int kBlackImage = 7;
    static constexpr int kLowestImage = 8;
    static constexpr int kHighestImage = 9;
    // Layout records: the twelve semitones of an octave, the lowest and the highest key.
    static constexpr int kLayoutCount = 14;
    static constexpr int kLowestRecord = 12;
    static constexpr int kHighestRecord = 13;
    static constexpr int kNoteCount = 128;

    CPimKeyboardControl();
    ~CPimKeyboardControl() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    // Loads the picture (a picture that does not load draws nothing) and sizes the
    // control to the keys.
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    void Refresh() override;

    std::int32_t GetLowestKey() const { return m_lowestKey; }
    // One past the highest key.
    std::int32_t GetEndKey() const { return m_endKey; }
    std::int32_t GetOctaveWidth() const { return m_octaveWidth; }
    // In control coordinates (the keyboard's top-left is 0, 0); a black key's downside is empty.
    CKeyImage GetKeyRect(std::int32_t key) const;
    // The key under a window point, clamped into the control; -1 when none.
    std::int32_t HitTest(CPimPoint point) const;
    // The MIDI note a key plays at the current octave (may lie outside 0 .. 127).
    std::int64_t GetNote(std::int32_t key) const;
    std::int32_t GetKeyState(std::int32_t note) const { return m_states[static_cast<std::size_t>(note)]; }

private:
    bool BuildSourceTable();
    bool BuildLayoutTable();
    bool CheckLayout() const;
    // Turns off every pressed note but `note` and turns `note` on (none: -1).
    void SetPressedNote(std::int64_t note);
    std::int32_t SourceImage(std::int32_t key, bool pressed) const;

    CPimStateBitmap* m_bitmap = nullptr;
    bool m_bitmapAcquired = false;
    std::int32_t m_lowestKey = 0;
    std::int32_t m_endKey = kNoteCount;
    std::array<CKeyImage, kSourceCount> m_source{};
    // Which upside and downside rectangles the script gave.
    std::array<bool, kSourceCount> m_upsideGiven{};
    std::array<bool, kSourceCount> m_downsideGiven{};
    std::array<CKeyImage, kLayoutCount> m_layout{};
    std::int32_t m_octaveWidth = 0;
    std::array<std::int32_t, kNoteCount> m_states{};
    // Where Read appended the octave and velocity references.
    std::int32_t m_octaveReference = 1;
    std::int32_t m_velocityReference = 2;
};
