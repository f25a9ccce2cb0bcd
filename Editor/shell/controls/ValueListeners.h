#pragma once

// Invisible controls that carry value changes to the sound and the model.

#include "audio/Preview.h"
#include "framework/views/PimControl.h"

#include <cstdint>

class CPimValue;

// Master level of a volume 0..100: (10^(v/100) - 1) / 9.
double MasterLevelFromVolume(std::int32_t volume);
// Pan in percent to 0..127 and back, rounded to nearest, halves up.
std::int32_t PanPercentToMidi(std::int32_t percent);
std::int32_t PanMidiToPercent(std::int32_t pan);
// Set while the current-tone listener writes the pan value, so the pan control
// stores it without marking the kit edited.
bool& PanLoadingFlag();

// Its value is the master volume; it also follows the tempo and tells the
// previewers, and from the second change on the model's listeners (event 7).
class CPlayControl : public CPimControl, public CPreview::IListener {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
    CPimValue* m_tempoValue = nullptr;
    std::int32_t m_lastTempo = -1;
};

// Its value is the current kit note; it shows that note's pan on the pan value.
class CCurrentToneListener : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
};

// Its value is the pan in percent of the current kit note; it stores it in the
// working kit, and a changed pan stops the arrangement preview.
class CPanControl : public CPimControl {
public:
    const std::string& GetTypeName() const override;
    void Draw(const CDrawInfo&) override {}
    void Refresh() override;

private:
    bool m_busy = false;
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
