#pragma once

// The device's files: a 48-byte header (magic, type text, model text) and
// little-endian fields. Integers are unsigned on the medium and held in 32-bit
// signed integers here (a 4-byte value keeps its bit pattern).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Base of the file kinds: what each writes into its header.
class AZtFile {
public:
    static constexpr std::string_view Extension = ".ZT0";
    static constexpr std::string_view Magic = "KELP ZT0 Format ";
    static constexpr std::size_t HeaderSize = 48;
    static constexpr std::size_t TextSize = 16;

    virtual ~AZtFile() = default;
    // The 16-character type and version text.
    virtual std::string_view GetTypeText() const = 0;
    // The 16-character model text.
    virtual std::string_view GetModelText() const { return "ZT-315MX        "; }
};

// Width 1, 2 or 4 bytes. A 1- or 2-byte value is zero-extended.
bool ReadLE(std::istream& stream, int width, std::int32_t& value);
// Writes the low 8, 16 or 32 bits.
bool WriteLE(std::ostream& stream, int width, std::uint32_t value);

bool SkipBytes(std::istream& stream, std::uint64_t count);
bool WriteZeroBytes(std::ostream& stream, std::size_t count);
// Moves the write position forward, so the bytes there keep what the device wrote.
bool SeekOverBytes(std::ostream& stream, std::size_t count);

// Exactly n raw bytes, NUL bytes included.
bool ReadText(std::istream& stream, std::size_t n, std::string& text);
// n raw bytes, then padded with blanks or cut to m characters.
bool ReadFixedText(std::istream& stream, std::size_t n, std::size_t m, std::string& text);
// The text padded with blanks or cut to n characters.
bool WriteFixedText(std::ostream& stream, std::size_t n, std::string_view text);
bool WriteText(std::ostream& stream, std::string_view text);

// Checks the magic only: files of other type or model texts are read.
bool ReadZtHeader(std::istream& stream);
// The magic; the type and model texts keep their bytes.
bool WriteZtHeaderMagic(std::ostream& stream);
// All 48 bytes, for a file written whole.
bool WriteZtHeader(const AZtFile& file, std::ostream& stream);

// Bytes from the read position to the end of the stream; false when the
// stream cannot tell. Readers bound every count by it before allocating.
bool GetRemainingBytes(std::istream& stream, std::uint64_t& remaining);

// Little-endian fields of a block already read into memory.
inline std::uint32_t LoadLE(const unsigned char* bytes, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// A prefix followed by n in at least three digits: "songVoice.036", "SOUND007".
std::string FormatNumbered(std::string_view prefix, int n);
