/*
 * Writes bytes as hexadecimal for the dumps: 0x4F appends "4F" and the separator.
 */
#include "foundation/ml/Message.h"

namespace ML
{
void AppendHexByte(std::string& text, std::uint8_t byte, char separator)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
    if (separator != 0)
        text += separator;
}

} // namespace ML
