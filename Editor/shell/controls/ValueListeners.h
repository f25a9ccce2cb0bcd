#pragma once

// Invisible controls that carry value changes to the sound and the model.

#include "audio/Preview.h"
#include "framework/views/PimControl.h"

#include <cstdint>
#include <functional>

class CPimValue;

// Master level of a volume 0..100: (10^(v/100) - 1) / 9.
double MasterLevelFromVolume(std::int32_t volume);
// Pan in percent to 0..127 and back, rounded to nearest, halves up.
std::int32_t PanPercentToMidi(std::int32_t percent);
std::int32_t PanMidiToPercent(std::int32_t pan);
// Level in percent to the kit note's level and back, each rounded to nearest,
// halves up, through the attenuation byte the kit file stores: a percent gives
// the byte nearest to it, and that byte shows as the same percent.
std::int32_t LevelToPercent(double level);
double LevelOfPercent(std::int32_t percent);
// Set while the current-tone listener writes the pan, level and choke values,
// so their controls leave the kit as it is.
bool& KitNoteLoadingFlag();

// Told when REC or STEP (wq.common.record, wq.common.step) changes: the
// application starts or ends live recording or step input and sets the
// switches back to what is on. Installed by the application; empty leaves them.
using MidiSwitchHandler = std::function<void()>;
void SetMidiSwitchHandler(MidiSwitchHandler handler);

// Its value is the master volume; it also follows the tempo and tells the
// previewers, and from the second change on the model's listeners (event 7),
// switches the previews' metronome with CLICK, and hands REC and STEP to the
// MIDI switch handler.
class CPlayControl : public CPimControl, public CPreview::IListener {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
    CPimValue* m_tempoValue = nullptr;
    // CLICK: the metronome of the previews.
    CPimValue* m_clickValue = nullptr;
    CPimValue* m_recordValue = nullptr;
    CPimValue* m_stepValue = nullptr;
    std::int32_t m_lastSwitches = 0;
    std::int32_t m_lastTempo = -1;
};

// Its value is the current kit note; it shows that note's pan, level and choke
// flag on their values.
class CCurrentToneListener : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
};

// Its value is one setting of the current kit note as the panel shows it; it
// stores it in the working kit (never while the tone listener shows a note's
// settings), and a changed setting stops the arrangement preview.
class AKitNoteControl : public CPimControl {
public:
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

protected:
    // Stores the shown value; true when that is a change.
    virtual bool Store(std::int32_t shown) = 0;

private:
    bool m_busy = false;
};

// The pan in percent.
class CPanControl : public AKitNoteControl {
public:
    const std::string& GetTypeName() const override;

protected:
    bool Store(std::int32_t shown) override;
};

// The level in percent; the pads show a level below 100 %.
class CLevelControl : public AKitNoteControl {
public:
    const std::string& GetTypeName() const override;

protected:
    bool Store(std::int32_t shown) override;
};

// The choke flag, 0 or 1; the pads show it.
class CChokeControl : public AKitNoteControl {
public:
    const std::string& GetTypeName() const override;

protected:
    bool Store(std::int32_t shown) override;
};

// Follows the three edit flags and warns once about edits made without a song.
class CModifiedListener : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
};

// Makes the model select the drum kit that the kit bank and number values name.
class CSelectKitListener : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

    std::int32_t GetLastBank() const { return m_lastBank; }
    std::int32_t GetLastNumber() const { return m_lastNumber; }

private:
    bool m_busy = false;
    std::int32_t m_lastBank = -1;
    std::int32_t m_lastNumber = -1;
};
