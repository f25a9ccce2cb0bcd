// What sound files' headers state beyond what libsndfile passes on, and
// headers that lie about it.

#include "Editor/domain/transfer/SoundFileHeaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace SoundFileHeaders;

// Writes the low byte first: 400, which is 0x190, becomes 90 01 00 00.
std::string Le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Writes the high byte first: 400 becomes 00 00 01 90.
std::string Be32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

std::string Be16(std::uint16_t value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A 16-bit stereo WAV file whose data chunk says `declared` bytes and holds `held`.
std::string Wave(std::uint32_t declared, std::size_t held, const std::string& before = {})
{
    // PCM, two channels, 44,100 Hz, 176,400 bytes a second, 4 bytes a frame, 16 bits. The explicit
    // lengths keep the zero bytes inside the literals, which would otherwise end the strings
    // early.
    const std::string format = "fmt " + Le32(16) + std::string("\1\0\2\0", 4) + Le32(44100) + Le32(176400) +
                               std::string("\4\0\x10\0", 4);
    // The RIFF size stays 0 in these files, so the expected answers rest on the chunks and not on
    // the outer size.
    return "RIFF" + Le32(0) + "WAVE" + format + before + "data" + Le32(declared) + std::string(held, '\0');
}

// An AIFF (or AIFC of `kind`) file of `frames` frames of 16-bit stereo holding `held` bytes of them.
std::string Aiff(std::uint32_t frames, std::size_t held, const char* kind = nullptr)
{
    // The rate is an 80-bit float: exponent 0x400E less the bias 0x3FFF is 15, and the leading
    // mantissa bits 0xAC44 then read as 44,100. Together the fields take 18 bytes, or 24 with a
    // compression kind and its empty, padded name.
    std::string common = Be16(2) + Be32(frames) + Be16(16) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    if (kind)
        common += std::string(kind, 4) + std::string("\0\0", 2);
    // The SSND size counts its two 4-byte fields and the bytes really held, so it agrees with a
    // short file. The shortage shows only against the frame count in COMM.
    return "FORM" + Be32(0) + (kind ? "AIFC" : "AIFF") + "COMM" + Be32(static_cast<std::uint32_t>(common.size())) +
           common + "SSND" + Be32(static_cast<std::uint32_t>(8 + held)) + Be32(0) + Be32(0) + std::string(held, '\0');
}

std::int64_t Promised(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return PromisedFramesPastEnd(BytesReader({data, bytes.size()}), bytes.size());
}

// The answer is the full number of frames the header states, not the number missing, and 0 when
// the file is whole or its header can't be relied on. A WAV declaring 400 bytes at 4 bytes a frame
// promises 100 frames even though 100 bytes, or 25 frames, are there.
TEST(SoundFileHeaders, AWaveOrAiffFileCutShortSaysWhatItsHeaderPromised)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t promised;
    };
    // The LIST chunk states 3 bytes but takes 4, because chunks are padded to an even length;
    // without skipping the pad byte the reader would miss the data chunk and its 4000 / 4 = 1000
    // frames.
    const Case cases[] = {
        {"a whole WAV file", Wave(400, 400), 0},
        {"a WAV file cut short", Wave(400, 100), 100},
        {"a WAV file with a chunk before its data", Wave(4000, 8, "LIST" + Le32(3) + std::string("abc\0", 4)), 1000},
        {"a WAV size left open", Wave(0xFFFFFFFF, 100), 0},
        {"a WAV size from 2^31", Wave(0x80000000, 100), 0},
        {"a WAV size of 0", Wave(0, 100), 0},
        {"a WAV whose format says no bytes a frame",
         [] {
             std::string bytes = Wave(400, 100);
             // Bytes 32 and 33 hold the bytes per frame: 12 bytes of RIFF header, 8 of chunk
             // header and 12 into the format. A zero here must not become a divisor.
             bytes[32] = bytes[33] = '\0';
             return bytes;
         }(),
         0},
        {"a WAV without its format", "RIFF" + Le32(0) + "WAVE" + "data" + Le32(400) + std::string(100, '\0'), 0},
        {"a WAV whose format is cut", "RIFF" + Le32(0) + "WAVE" + "fmt " + Le32(16) + "\1\0", 0},
        {"a chunk claiming from 2^31 before the data", Wave(400, 100, "junk" + Le32(0xFFFFFFF0)), 0},
        {"a chunk past the end before the data", Wave(400, 100, "junk" + Le32(0x7FFFFFF0)), 0},
        {"chunks of nothing, to the end", "RIFF" + Le32(0) + "WAVE" + [] {
             // An empty chunk still takes 8 bytes of header, so a walk over these 48,000 bytes has
             // to move on by the header even when the size is 0, and end without finding a format.
             std::string chunks;
             for (int i = 0; i < 6000; ++i)
                 chunks += "none" + Le32(0);
             return chunks;
         }(), 0},
        {"a whole AIFF file", Aiff(100, 400), 0},
        {"an AIFF file cut short", Aiff(100, 40), 100},
        {"an AIFC file of float cut short", Aiff(100, 40, "fl32"), 100},
        {"a compressed AIFC file", Aiff(100, 40, "ima4"), 0},
        {"an AIFF without COMM", "FORM" + Be32(0) + "AIFF" + "SSND" + Be32(100) + std::string(16, '\0'), 0},
        {"an AIFF whose COMM is cut", "FORM" + Be32(0) + "AIFF" + "COMM" + Be32(18) + "\0\2", 0},
        {"an AIFF whose sound starts past the end",
         [] {
             std::string bytes = Aiff(100, 40);
             // Skips the chunk's name and size to reach the offset field, which says how far into
             // the chunk the sound begins.
             const std::size_t offset = bytes.find("SSND") + 8;
             bytes.replace(offset, 4, Be32(0xFFFFFFF0));
             return bytes;
         }(),
         0},
        {"nothing", "", 0},
        {"another file", "fLaC and more bytes", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Promised(c.bytes), c.promised) << c.what;
}

// The first frame of an MP3 file: MPEG-1 layer III, 44,100 Hz, mono, no CRC,
// its Info frame with all four fields and the LAME extension.
std::string InfoFrame(const std::string& name, int delay, int padding, bool crcRight = true)
{
    // The mono side information is 17 bytes, which puts "Info" at byte 21, the flags at 25 to 28
    // and the extension at 141. Flags of 15 announce all four fields: frames, bytes, seek table
    // and quality.
    std::string frame = std::string("\xFF\xFB\x50\xC4", 4) + std::string(17, '\0') + "Info" + Be32(15) + Be32(37) +
                        Be32(4000) + std::string(100, '\0') + Be32(0);
    std::string extension = name;
    extension.resize(9, '\0');
    extension += std::string(12, '\0');
    // Delay and padding share three bytes, 12 bits apiece, so neither can exceed 4095. A delay of
    // 576 (0x240) and a padding of 1531 (0x5FB) give 24 05 FB.
    extension += static_cast<char>(delay >> 4);
    extension += static_cast<char>((delay & 0xF) << 4 | padding >> 8);
    extension += static_cast<char>(padding & 0xFF);
    extension += std::string(10, '\0');
    frame += extension;
    // CRC-16 in its reflected form, started at 0 and run over the whole frame up to the CRC field
    // itself, so it must be computed after the last of the extension is appended.
    std::uint16_t crc = 0;
    for (const char byte : frame) {
        // The cast keeps a byte from 0x80 up from being sign-extended into the CRC's high half
        // where char is signed.
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    frame += Be16(crcRight ? crc : static_cast<std::uint16_t>(crc ^ 1));
    return frame + std::string(200, '\0');
}

std::optional<CMp3Gapless> Gapless(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return ReadMp3Gapless(BytesReader({data, bytes.size()}), bytes.size());
}

TEST(SoundFileHeaders, AnMp3InfoFrameStatesItsDelayAndPadding)
{
    const std::string named = InfoFrame("LAME3.100", 576, 1531);
    auto gapless = Gapless(named);
    ASSERT_TRUE(gapless);
    EXPECT_EQ(gapless->frames, 37);
    EXPECT_EQ(gapless->samplesPerFrame, 1152);
    EXPECT_EQ(gapless->delay, 576);
    EXPECT_EQ(gapless->padding, 1531);
    EXPECT_TRUE(gapless->named);
    // An ID3v2 tag before it (with a footer) is passed over.
    const std::string tag = std::string("ID3\4\0\x10\0\0\1\0", 10) + std::string(128, 'x') + std::string(10, 'f');
    // The tag's size bytes 0 0 1 0 carry seven bits each, so they mean 128, and header, body and
    // footer make 148 bytes to skip. With no encoder name, the extension is accepted on its
    // matching CRC.
    gapless = Gapless(tag + InfoFrame("", 1105, 4095));
    ASSERT_TRUE(gapless);
    EXPECT_FALSE(gapless->named);
    EXPECT_EQ(gapless->delay, 1105);
    EXPECT_EQ(gapless->padding, 4095);

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Changing a byte also makes the CRC wrong, but a named extension is accepted despite that, so
    // the refusal has to come from the changed field.
    const auto changed = [&named](std::size_t at, char value) {
        std::string bytes = named;
        bytes[at] = value;
        return bytes;
    };
    // Offset 1 holds sync, version and layer bits; at 28, 0x0E clears the flag for the frame
    // count. Cutting at 150 leaves the 9 bytes of the name but not the delay and padding.
    const Case refused[] = {
        {"no name and a wrong CRC", InfoFrame("", 576, 1531, false)},
        {"no frame sync", changed(1, '\x0B')},
        {"the reserved MPEG version", changed(1, '\xEB')},
        {"layer II", changed(1, '\xFD')},
        {"no Info frame", changed(21, 'J')},
        {"no frame count", changed(28, '\x0E')},
        {"an ID3v2 size byte past seven bits", std::string("ID3\4\0\0\x80\0\0\0", 10) + named},
        {"an ID3v2 tag past the end", std::string("ID3\4\0\0\x7F\x7F\x7F\x7F", 10) + named},
        {"cut in the extension", named.substr(0, 150)},
        {"cut in the header", named.substr(0, 3)},
        {"nothing", ""},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Gapless(c.bytes)) << c.what;
    // A named extension is what the decoder reads whatever its CRC: it is reported as it is.
    EXPECT_TRUE(Gapless(InfoFrame("LAME3.100", 576, 1531, false)));
}

} // namespace
