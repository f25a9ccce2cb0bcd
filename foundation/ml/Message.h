#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ML
{
using ByteVector = std::vector<std::uint8_t>;

// Where a message's hexadecimal dump goes. Each dump is handed over in one Write.
class ITextOutput
{
public:
    virtual ~ITextOutput() = default;
    virtual void Write(const std::string& text) = 0;
};

// Common base of the message classes; it carries neither data nor virtual operations.
class CMessage
{
};

// Appends a byte as two upper-case hexadecimal digits followed by `separator` (none when 0).
void AppendHexByte(std::string& text, std::uint8_t byte, char separator = ' ');

} // namespace ML
