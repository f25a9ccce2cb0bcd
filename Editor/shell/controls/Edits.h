#pragma once

#include "framework/values/PimTable.h"
#include "framework/views/PimPopControl.h"

#include <cstdint>
#include <string>

// A name edit: "~" cannot be typed into a name, and what the device cannot show
// becomes blanks.
class CNameEdit : public CPimPopEditControl {
public:
    const std::string& GetTypeName() const override;
    void ApplyText(const std::string& text) override;
};

// An edit that shows its value divided by "decimalDivision" as a fraction.
class CDecimalEditControl : public CPimPopEditControl {
public:
    const std::string& GetTypeName() const override;
    // + "decimalDivision".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;

    std::int32_t GetDecimalDivision() const { return m_decimalDivision; }
    const CPimStringTable& GetOwnItems() const { return m_ownItems; }

private:
    std::int32_t m_decimalDivision = 0;
    CPimStringTable m_ownItems;
};

// A velocity: "---" below the value's range, or the range of the pattern editor's
// selected notes when they have several velocities ("64–100").
class CVelocityEdit : public CDecimalEditControl {
public:
    CVelocityEdit();
    ~CVelocityEdit() override;
    const std::string& GetTypeName() const override;
    const std::string& GetText() const override;
    // Draws every velocity field again: the range's text changed.
    static void InvalidateShown();
};

// Holds its place in the panel and shows nothing.
class CVoiceMonitor : public CPimPopEditControl {
public:
    const std::string& GetTypeName() const override;
    void Draw(const CDrawInfo&) override {}
    bool OnTimer(const CPimTimerInfo& timer) override;
    const std::string& GetText() const override;
    void Pop() override {}
};

// The text of value / division in the format for the division's size.
std::string DecimalText(std::int32_t number, std::int32_t division);
