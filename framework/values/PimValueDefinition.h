#pragma once

#include "framework/values/PimAddress.h"
#include "framework/script/PimDefinition.h"
#include "framework/values/PimValueType.h"

#include <cstdint>
#include <string>
#include <tuple>

class CPimIntegerTable;
class CPimValue;

// What all copies of one value share: its name, its bytes relative to its struct, how
// they are packed, its limits and defaults, and optionally the numbers it may take.
// Definitions are pooled by the buffer manager and never change once read.
class CPimValueDefinition {
public:
    const std::string& GetName() const { return m_name; }
    const CPimAddressRange& GetAddressRange() const { return m_range; }
    CPimValueType GetType() const { return m_type; }
    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    std::int32_t GetDefault() const { return m_default; }
    const std::string& GetDefaultText() const { return m_defaultText; }
    const CPimIntegerTable* GetNumberTable() const { return m_numberTable; }

    bool IsInteger() const { return PimIsIntegerType(m_type); }
    // With a number table its entry count, else max - min + 1.
    std::int32_t GetIndexCount() const;
    // With a number table its entry at `index`, else min + index. Callers pass
    // indices below the index count.
    std::int32_t IndexToValue(std::int32_t index) const;
    // With a number table the entry's index (the count when absent), else number - min.
    std::int32_t ValueToIndex(std::int32_t number) const;
    std::int32_t GetDefaultIndex() const { return ValueToIndex(m_default); }

    void SetName(std::string name) { m_name = std::move(name); }
    void SetAddressRange(const CPimAddressRange& range) { m_range = range; }
    void SetType(CPimValueType type) { m_type = type; }
    void SetLimits(std::int32_t minimum, std::int32_t maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void SetDefault(std::int32_t number) { m_default = number; }
    void SetDefaultText(std::string text) { m_defaultText = std::move(text); }
    void SetNumberTable(const CPimIntegerTable* table) { m_numberTable = table; }

    // The pool's order: every field, texts by byte, the table by identity.
    friend bool operator<(const CPimValueDefinition& a, const CPimValueDefinition& b);

private:
    std::string m_name;
    CPimAddressRange m_range;
    CPimValueType m_type = CPimValueType::Int1x7;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 127;
    std::int32_t m_default = 64;
    std::string m_defaultText;
    const CPimIntegerTable* m_numberTable = nullptr;
};

// Reads a `value` element of a struct type into a pooled definition that `value`
// then uses. `runningAddress` is where the value starts when it has no "address".
// Recognised tags are removed; the caller reports what is left. Failures write one
// line to the buffer manager's error output.
bool PimReadValueDefinition(CPimValue& value, std::string_view typeName, CPimTags& tags,
                            std::int32_t runningAddress);
