/*
 * Moves the device's header, texts and little-endian numbers between streams and memory, using
 * shifts so that the byte order of the host does not matter. The stream helpers work at the
 * current position and report success as a bool, so callers chain them in file order and stop at
 * the first failure.
 */
#include "Editor/domain/medium/ZtFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>

bool ReadLE(std::istream& stream, int width, std::int32_t& value)
{
    if (width != 1 && width != 2 && width != 4)
        return false;
    std::array<unsigned char, 4> bytes{};
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), width))
        return false;
    // One byte FF gives 255, but four FF bytes give -1, since all 32 bits are kept.
    value = static_cast<std::int32_t>(LoadLE(bytes.data(), width));
    return true;
}

bool WriteLE(std::ostream& stream, int width, std::uint32_t value)
{
    if (width != 1 && width != 2 && width != 4)
        return false;
    std::array<char, 4> bytes{};
    // Lowest byte first: 0x1234 with width 2 goes out as 34 12.
    for (int i = 0; i < width; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return static_cast<bool>(stream.write(bytes.data(), width));
}

bool SkipBytes(std::istream& stream, std::uint64_t count)
{
    while (count > 0) {
        const auto step = static_cast<std::streamsize>(
            std::min<std::uint64_t>(count, static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max())));
        stream.ignore(step);
        // Reaching the end in ignore sets eofbit alone, which !stream does not see, so gcount must
        // be compared: with 4 of 6 bytes left it is 4.
        if (!stream || stream.gcount() != step)
            return false;
        count -= static_cast<std::uint64_t>(step);
    }
    return static_cast<bool>(stream);
}

bool WriteZeroBytes(std::ostream& stream, std::size_t count)
{
    const std::array<char, 64> zeros{};
    while (count > 0 && stream) {
        const std::size_t step = std::min(count, zeros.size());
        stream.write(zeros.data(), static_cast<std::streamsize>(step));
        count -= step;
    }
    return static_cast<bool>(stream);
}

bool SeekOverBytes(std::ostream& stream, std::size_t count)
{
    return static_cast<bool>(stream.seekp(static_cast<std::streamoff>(count), std::ios::cur));
}

bool ReadText(std::istream& stream, std::size_t n, std::string& text)
{
    std::string bytes(n, '\0');
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(n)))
        return false;
    text = std::move(bytes);
    return true;
}

bool ReadFixedText(std::istream& stream, std::size_t n, std::size_t m, std::string& text)
{
    if (!ReadText(stream, n, text))
        return false;
    // All n bytes were read first, so the stream stands at the next field even when m is smaller.
    text.resize(m, ' ');
    return true;
}

bool WriteFixedText(std::ostream& stream, std::size_t n, std::string_view text)
{
    std::string field(text.substr(0, n));
    field.resize(n, ' ');
    return WriteText(stream, field);
}

bool WriteText(std::ostream& stream, std::string_view text)
{
    return static_cast<bool>(stream.write(text.data(), static_cast<std::streamsize>(text.size())));
}

bool ReadZtHeader(std::istream& stream)
{
    std::string magic;
    // On success the stream stands just after the 48 header bytes, ready for the first field.
    return ReadText(stream, AZtFile::TextSize, magic) && magic == AZtFile::Magic &&
           SkipBytes(stream, 2 * AZtFile::TextSize);
}

bool WriteZtHeaderMagic(std::ostream& stream)
{
    return WriteText(stream, AZtFile::Magic) && SeekOverBytes(stream, 2 * AZtFile::TextSize);
}

bool WriteZtHeader(const AZtFile& file, std::ostream& stream)
{
    return WriteText(stream, AZtFile::Magic) && WriteFixedText(stream, AZtFile::TextSize, file.GetTypeText()) &&
           WriteFixedText(stream, AZtFile::TextSize, file.GetModelText());
}

bool GetRemainingBytes(std::istream& stream, std::uint64_t& remaining)
{
    if (!stream)
        return false;
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1) || !stream.seekg(0, std::ios::end))
        return false;
    const std::istream::pos_type end = stream.tellg();
    // Returning to the old position lets the caller read on as if nothing had moved.
    if (end == std::istream::pos_type(-1) || !stream.seekg(here))
        return false;
    // An end before the position gives 0 rather than a huge unsigned number.
    remaining = end > here ? static_cast<std::uint64_t>(end - here) : 0;
    return true;
}

std::string FormatNumbered(std::string_view prefix, int n)
{
    // Room for any 32-bit int with its sign and the NUL; 7 gives 007 and 1234 stays whole.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return std::string(prefix) + digits;
}
