/*
 * Converts between integers and big-endian bytes, shifting unsigned values so that negative
 * numbers keep their bit pattern.
 */
#include "foundation/ml/BigEndian.h"

namespace ML
{
int WriteBigEndian(std::uint8_t* buffer, std::int32_t value, int count)
{
    auto bits = static_cast<std::uint32_t>(value);
    // Filled from the back: 0x1234 with count 2 stores 0x34, then 0x12 before it.
    for (int i = count - 1; i >= 0; --i)
    {
        buffer[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return count;
}

std::int32_t ReadBigEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int32_t>(value);
}

} // namespace ML
