/*
 * Tells whether values belong to a batch of changes, comparing addresses, not contents. Up to 16
 * values are scanned; a longer batch is copied and sorted at the first lookup.
 */
#include "framework/views/PimChangedBuffers.h"

#include <algorithm>
#include <functional>

namespace {

// Below this many values a straight search is quicker than sorting.
constexpr std::size_t kLinearSearchLimit = 16;

}  // namespace

bool CPimChangedBuffers::Contains(const CPimValue* value) const {
    if (!value || m_values.empty()) {
        return false;
    }
    if (m_values.size() <= kLinearSearchLimit) {
        return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
    }
    // Empty can only mean not sorted yet, since a batch this long has at least 17 values.
    if (m_sorted.empty()) {
        m_sorted.assign(m_values.begin(), m_values.end());
        std::sort(m_sorted.begin(), m_sorted.end(), std::less<const CPimValue*>());
    }
    // The search must use the same std::less order as the sort.
    return std::binary_search(m_sorted.begin(), m_sorted.end(), value, std::less<const CPimValue*>());
}

bool CPimChangedBuffers::ContainsAny(std::span<CPimValue* const> values) const {
    return std::any_of(values.begin(), values.end(), [this](const CPimValue* value) { return Contains(value); });
}
