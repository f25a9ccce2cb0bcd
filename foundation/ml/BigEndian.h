#pragma once

#include <cstdint>

namespace ML
{
// Stores the low `count` bytes (1 to 4) of `value` at `buffer`, most significant first.
// Returns `count`.
int WriteBigEndian(std::uint8_t* buffer, std::int32_t value, int count);

// Combines `count` bytes (1 to 4), most significant first. Four bytes with the top bit set
// read as a negative number.
std::int32_t ReadBigEndian(const std::uint8_t* bytes, int count);

} // namespace ML
