#pragma once

#include <cstdint>
#include <string>

class CPimStringTable;

// Index arithmetic over tables that may be empty. A string table the editor clears
// at run time, or a value whose number table has no entries, has a count of 0:
// clamping into 0 .. count - 1 would give -1 and read outside the table. Every
// control that shows a table entry or steps an index goes through these.

// The index clamped into 0 .. count - 1; -1 when count is 0 or less (no entry).
std::int32_t PimClampToTable(std::int64_t index, std::int32_t count);

// The entry at the index clamped into the table; empty text for an empty table.
std::string PimTableEntry(const CPimStringTable& table, std::int64_t index);

// current + delta clamped into 0 .. count - 1, in 64 bits so that large counts and
// deltas do not overflow. An empty range (count 0 or less) steps nothing: the result
// is the current index, so callers see no change.
std::int32_t PimStepIndex(std::int32_t current, std::int64_t delta, std::int32_t count);

class CPimValue;

// What a control shows for an integer value: the table's entry at the value's
// index (the empty text for an empty table), else its number plus the offset in
// decimal, summed in 64 bits.
std::string PimIntegerText(const CPimValue& value, const CPimStringTable* table, std::int32_t offset);

// A string value's text: its bytes up to the first zero byte.
std::string PimStringText(const CPimValue& value);
