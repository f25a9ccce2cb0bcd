/*
 * Turns integer and string values into display text and keeps table indices in range. Lookups and
 * steps share one 64-bit clamp, whose -1 result marks an empty table and is caught before GetAt.
 */
#include "framework/views/PimTableIndex.h"

#include "framework/values/PimBuffer.h"
#include "framework/values/PimTable.h"

#include <algorithm>

std::int32_t PimClampToTable(std::int64_t index, std::int32_t count) {
    if (count <= 0) {
        return -1;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, count - 1));
}

std::string PimTableEntry(const CPimStringTable& table, std::int64_t index) {
    const std::size_t size = table.GetCount();
    // Capped before narrowing: a cast of a larger count could come out negative and make a full
    // table look empty.
    const std::int32_t count = size > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(size);
    const std::int32_t at = PimClampToTable(index, count);
    return at < 0 ? std::string() : table.GetAt(static_cast<std::size_t>(at));
}

std::int32_t PimStepIndex(std::int32_t current, std::int64_t delta, std::int32_t count) {
    if (count <= 0) {
        return current;
    }
    // Current 2147483647 plus delta 1 with count 10 gives 9, the last entry.
    return PimClampToTable(static_cast<std::int64_t>(current) + delta, count);
}

std::string PimIntegerText(const CPimValue& value, const CPimStringTable* table, std::int32_t offset) {
    if (table) {
        // With a table the offset plays no part.
        return PimTableEntry(*table, value.GetIndex());
    }
    return std::to_string(static_cast<std::int64_t>(value.GetInteger()) + offset);
}

std::string PimStringText(const CPimValue& value) {
    std::string text = value.GetString();
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) {
        text.resize(end);
    }
    return text;
}
