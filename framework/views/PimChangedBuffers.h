#pragma once

#include "framework/values/PimBuffer.h"

#include <cstddef>
#include <span>
#include <vector>

// One batch of changed values as the views see it. Every bound view asks whether its
// values are in the batch, so a long batch is sorted once, on the first question.
class CPimChangedBuffers {
public:
    CPimChangedBuffers() = default;
    explicit CPimChangedBuffers(std::span<CPimValue* const> values) : m_values(values) {}
    CPimChangedBuffers(const CPimChangedBuffers&) = delete;
    CPimChangedBuffers& operator=(const CPimChangedBuffers&) = delete;

    bool Contains(const CPimValue* value) const;
    // True when any of the values is in the batch.
    bool ContainsAny(std::span<CPimValue* const> values) const;

    bool empty() const { return m_values.empty(); }
    std::size_t size() const { return m_values.size(); }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }

private:
    std::span<CPimValue* const> m_values;
    mutable std::vector<const CPimValue*> m_sorted;
};
