// The sound data of WAV and AIFF files made by sox and by libsndfile,
// deinterleaved by us, against libsndfile's own reading of the same files.
#include "sound/interleaved/Deinterleave.h"

#include "sound/interleaved/tests/BuilderTestSupport.h"
#include "sound/interleaved/tests/InterleavedTestSupport.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace SL;
namespace fs = std::filesystem;

// The bytes are widened to unsigned 32 bits before shifting, so a top byte of 128 or more does not
// run into a sign bit. Bytes 00 00 01 02 give 258 in big-endian order.
std::uint32_t Read32(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                     : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
}

// The sample bytes of a RIFF WAVE "data" or FORM AIFF "SSND" chunk; empty
// when there is none. Only for the well-formed files this test makes.
std::vector<unsigned char> SoundData(const std::vector<unsigned char>& file, bool aiff)
{
    const std::string wanted = aiff ? "SSND" : "data";
    // The first chunk follows 12 bytes of container header: a four-byte id, a four-byte size and a
    // four-byte form type.
    std::size_t at = 12;
    // A chunk header takes 8 bytes, id and size; fewer bytes than that end the search.
    while (at + 8 <= file.size()) {
        const std::string id(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::size_t size = Read32(&file[at + 4], aiff);
        const std::size_t body = at + 8;
        if (id == wanted && body + size <= file.size()) {
            // The chunk size counts these 8 bytes too, so only the start moves and the end stays
            // at body + size.
            const std::size_t skip = aiff ? 8 + Read32(&file[body], true) : 0; // SSND offset and block size
            return {file.begin() + static_cast<std::ptrdiff_t>(body + skip),
                    file.begin() + static_cast<std::ptrdiff_t>(body + size)};
        }
        // Chunks are padded to an even length and the size leaves the pad byte out: a chunk of 5
        // bytes is followed by the next one 6 bytes after its body starts.
        at = body + size + (size & 1);
    }
    return {};
}

// One file format as each party names it: bits for the sox command line, code for our
// deinterleaver and sndfileFormat for libsndfile. The aiff flag also decides the byte order, the
// chunk to look for and the file extension.
struct CFormat
{
    const char* name;
    bool aiff;
    int bits;
    CBitDepth code;
    int sndfileFormat;
};

// Eight-bit samples are unsigned in WAV and signed in AIFF, so the two rows carry different codes.
// The table is built once, and the reference stays valid for the whole run.
const std::vector<CFormat>& Formats()
{
    static const std::vector<CFormat> formats{
        {"wav-u8", false, 8, CBitDepth::INTEGER8, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"wav-16", false, 16, CBitDepth::INTEGER16, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"wav-24", false, 24, CBitDepth::INTEGER24, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"wav-32", false, 32, CBitDepth::INTEGER32, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        {"aiff-s8", true, 8, CBitDepth::INTEGER8S, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
        {"aiff-16", true, 16, CBitDepth::INTEGER16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"aiff-24", true, 24, CBitDepth::INTEGER24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {"aiff-32", true, 32, CBitDepth::INTEGER32, SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
    };
    return formats;
}

// Our channels of the file's own format against sf_read_int, whose values are
// left-justified in 32 bits (unsigned 8-bit re-centred on 0). Within one format
// we keep every value but the lowest, which becomes the symmetric floor.
template <SampleFormatCode Code>
void CompareChannels(const CChannelCollection& ours, const std::vector<int>& theirs, int channels, sf_count_t frames)
{
    // The counts are checked before any indexing below, which relies on them.
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const auto samples = SLTest::SamplesOf<Code>(*ours[static_cast<std::size_t>(c)]);
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames));
        for (sf_count_t f = 0; f < frames; ++f) {
            const int value = theirs[static_cast<std::size_t>(f * channels + c)];
            SampleElement<Code> element;
            // Undoes the left-justification. The shift keeps the sign, so for unsigned 8-bit 127
            // << 24 gives 127 and then 255. The other formats shift by the unused bits: 16 for a
            // 16-bit sample, where 0x7FFF0000 gives 32767, and none for 32 bits.
            if constexpr (Code == INTEGER8)
                element = static_cast<std::uint8_t>((value >> 24) + 128);
            else
                element = static_cast<SampleElement<Code>>(value >> (32 - 8 * BytesPerSample(Code)));
            const auto floor = CSampleFormatTraits<Code>::floor;
            ASSERT_EQ(samples[static_cast<std::size_t>(f)], element < floor ? floor : element)
                << "frame " << f << " channel " << c;
        }
    }
}

// Reads the same file twice, once through libsndfile and once by cutting out the sound chunk and
// deinterleaving it, then compares sample by sample. A failed assertion leaves only this function,
// so the calling loop goes on with the next format.
void CheckFile(const fs::path& path, const CFormat& format)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<int> theirs(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_read_int(file, theirs.data(), static_cast<sf_count_t>(theirs.size()));
    // Closed before the count is asserted, so the handle is released whether or not the read was
    // complete.
    sf_close(file);
    ASSERT_EQ(read, static_cast<sf_count_t>(theirs.size()));
    // A file without frames would pass the comparison without comparing anything.
    ASSERT_GT(info.frames, 0);

    std::ifstream stream(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const auto data = SoundData(bytes, format.aiff);
    ASSERT_FALSE(data.empty());
    // Source and target format are the same, so no change of format enters the comparison. Byte
    // order 0 is AIFF's big-endian, 1 is WAV's little-endian.
    const auto ours = DeinterleaveChannelsByFormat(CWaveFormat::WAVE, data, format.code, format.code,
                                                   format.aiff ? 0 : 1, info.channels);
    ASSERT_TRUE(ours);
    // The lambda is compiled for every format, real ones included; the if constexpr keeps
    // CompareChannels, which shifts integers, from being instantiated for those.
    DispatchSampleFormat(format.code.GetCode(), [&](auto code) {
        constexpr SampleFormatCode Code = decltype(code)::value;
        if constexpr (CSampleFormatTraits<Code>::kind == ESampleKind::Integer)
            CompareChannels<Code>(*ours, theirs, info.channels, info.frames);
    });
}

TEST(WaveFileDataTest, FilesMadeBySox)
{
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "wavedata");
    for (const CFormat& format : Formats()) {
        SCOPED_TRACE(format.name);
        const fs::path path = fs::path(folder.Path()) / (std::string(format.name) + (format.aiff ? ".aiff" : ".wav"));
        // Only 8-bit WAV is unsigned; the other rows of the table are signed.
        const std::string encoding = format.bits == 8 && !format.aiff ? "unsigned-integer" : "signed-integer";
        // Noise at full scale beside a square wave that reaches both ends.
        const std::string command = "sox -D -n -r 8000 -c 2 -b " + std::to_string(format.bits) + " -e " + encoding +
                                    " '" + path.string() + "' synth 0.05 whitenoise square 300 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        CheckFile(path, format);
    }
}

TEST(WaveFileDataTest, FilesMadeByLibsndfile)
{
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "wavedata");
    // Three channels with every extreme of the 32-bit range and a ramp.
    std::vector<int> samples;
    // The extremes take turns with 0 in the first channel. The second multiplies as unsigned
    // because the product passes 32 bits and has to wrap. The third stays within int: its last
    // value is -299 * 7000000 = -2093000000, but more than 307 frames would overflow.
    for (int f = 0; f < 300; ++f) {
        samples.push_back(f % 3 == 0 ? -2147483647 - 1 : f % 3 == 1 ? 2147483647 : 0);
        samples.push_back(static_cast<int>(static_cast<unsigned>(f) * 0x01234567u));
        samples.push_back(-f * 7000000);
    }
    for (const CFormat& format : Formats()) {
        SCOPED_TRACE(format.name);
        const fs::path path = fs::path(folder.Path()) / (std::string(format.name) + (format.aiff ? ".aiff" : ".wav"));
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 3;
        info.format = format.sndfileFormat;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // The count is in items, not frames: 300 frames of 3 channels are 900. For narrower
        // formats libsndfile keeps the upper bits of each int.
        ASSERT_EQ(sf_write_int(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
        // Closing completes the header's sizes, which CheckFile depends on.
        sf_close(file);
        CheckFile(path, format);
    }
}

} // namespace
