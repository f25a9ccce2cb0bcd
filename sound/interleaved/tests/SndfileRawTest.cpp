// Our interleaved layout against libsndfile's reading and writing of raw
// sample data, in every integer and real file format and both byte orders.
#include "sound/interleaved/InterleavedBuffer.h"

#include "sound/interleaved/tests/InterleavedTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace SL;

// A memory file for libsndfile's virtual I/O.
struct CMemoryFile
{
    std::vector<unsigned char> bytes;
    // May lie beyond the end after a seek; Read then gives nothing and Write fills the gap with
    // zeros.
    sf_count_t position = 0;

    // libsndfile takes plain function pointers, so the callbacks are static and get the object
    // back through the user data pointer.
    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(Self(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self)
    {
        auto& file = Self(self);
        // Any whence other than SEEK_SET and SEEK_CUR counts from the end: with 10 bytes, an
        // offset of -4 gives position 6.
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position
                                                                            : static_cast<sf_count_t>(file.bytes.size());
        // A target before the start is clamped to 0 instead of being reported as an error.
        file.position = std::max<sf_count_t>(0, base + offset);
        return file.position;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* self)
    {
        auto& file = Self(self);
        // With 10 bytes and position 8, a request for 4 bytes finds 2 left and returns 2. The
        // outer max keeps the count from going negative when the position is past the end.
        const sf_count_t left = std::max<sf_count_t>(0, static_cast<sf_count_t>(file.bytes.size()) - file.position);
        const sf_count_t n = std::min(count, left);
        if (n > 0)
            std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(n));
        file.position += n;
        return n;
    }
    static sf_count_t Write(const void* in, sf_count_t count, void* self)
    {
        auto& file = Self(self);
        // The file only grows: 4 bytes written at position 8 of 10 make it 12 long, while a write
        // inside it leaves the size and the later bytes alone.
        const auto end = static_cast<std::size_t>(file.position + count);
        if (file.bytes.size() < end)
            file.bytes.resize(end);
        std::memcpy(file.bytes.data() + file.position, in, static_cast<std::size_t>(count));
        file.position += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return Self(self).position; }
    static CMemoryFile& Self(void* self) { return *static_cast<CMemoryFile*>(self); }

    // Rewinds and hands this object to libsndfile as user data, so it must stay at the same
    // address until sf_close.
    SNDFILE* Open(int mode, SF_INFO& info)
    {
        static SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
        position = 0;
        return sf_open_virtual(&io, mode, &info, this);
    }
};

constexpr int kChannels = 2;

// How sf_read_int presents a sample of each integer format: left-justified in
// 32 bits, unsigned 8-bit re-centred on 0.
template <SampleFormatCode Code>
std::int32_t AsSndfileInt(SampleElement<Code> value)
{
    // The shifts are done on unsigned values so that the sign bits of a negative sample simply
    // drop off the top. A 16-bit -1 becomes 0xFFFF0000, which is -65536.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    // Unsigned 8-bit 0 becomes -128 << 24, the lowest int; 128 becomes 0 and 255 becomes 127 << 24
    // = 2130706432.
    if constexpr (Code == INTEGER8)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value - 128) << 24);
    else if constexpr (Code == INTEGER8S)
        return static_cast<std::int32_t>(bits << 24);
    else if constexpr (Code == INTEGER16)
        return static_cast<std::int32_t>(bits << 16);
    else if constexpr (Code == INTEGER24)
        return static_cast<std::int32_t>(bits << 8);
    else
        return static_cast<std::int32_t>(bits);
}

// Picks the probe samples that both libraries must carry unchanged, cut to whole frames.
template <SampleFormatCode Code>
std::vector<SampleElement<Code>> Samples()
{
    auto samples = SLTest::ProbeSamples<Code>(200);
    // An element of this format has more than 24 bits, so a probe value may lie outside the range
    // that three bytes can store.
    if constexpr (Code == INTEGER24)
        std::erase_if(samples, [](std::int32_t v) { return v < -8388608 || v > 8388607; });
    if constexpr (Code == FLOAT32 || Code == FLOAT64) // libsndfile may rewrite NaN payloads
        std::erase_if(samples, [](auto v) { return v != v; });
    // With two channels at most one sample is left over, so a single pop_back is enough.
    if (samples.size() % kChannels != 0)
        samples.pop_back();
    return samples;
}

// Checks both directions for each byte order: samples we lay out must read back through
// libsndfile, and samples libsndfile writes must read back through our column iterators. The same
// sample list is the expectation both times, so an error shared by our writer and reader would
// still show.
template <SampleFormatCode Code>
void CheckAgainstSndfile(int subtype)
{
    using T = SampleElement<Code>;
    constexpr bool isInteger = CSampleFormatTraits<Code>::kind == ESampleKind::Integer;
    // The loop value is the byte order given to our buffer: 0 is big-endian, 1 is little-endian.
    for (int order : {0, 1}) {
        SCOPED_TRACE(std::string(SLTest::CodeName(Code)) + (order == 0 ? " big-endian" : " little-endian"));
        const auto samples = Samples<Code>();
        const int sfFormat = SF_FORMAT_RAW | subtype | (order == 0 ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);

        // Our bytes, read by libsndfile.
        CMemoryFile ours;
        ours.bytes.resize(samples.size() * BytesPerSample(Code));
        CInterleavedBuffer<Code> buffer(order, ours.bytes.data(), ours.bytes.data() + ours.bytes.size(), kChannels);
        // The column range covers both channels, so the iterator runs through whole frames and the
        // flat list lands as frame 0 channel 0, frame 0 channel 1, frame 1 channel 0 and so on.
        std::copy(samples.begin(), samples.end(), buffer.BeginOutput({0, kChannels}));
        // Raw data has no header, so libsndfile must be told rate, channels and format even for
        // reading. The rate has no influence on the bytes.
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = kChannels;
        info.format = sfFormat;
        SNDFILE* file = ours.Open(SFM_READ, info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        ASSERT_EQ(info.frames, static_cast<sf_count_t>(samples.size() / kChannels));
        if constexpr (isInteger) {
            std::vector<int> read(samples.size());
            ASSERT_EQ(sf_read_int(file, read.data(), static_cast<sf_count_t>(read.size())),
                      static_cast<sf_count_t>(read.size()));
            for (std::size_t i = 0; i < samples.size(); ++i)
                EXPECT_EQ(read[i], AsSndfileInt<Code>(samples[i])) << "sample " << i << " = " << SLTest::SampleText(samples[i]);
        } else {
            // Normalization is on by default for doubles; it is switched off so that values are
            // passed in their stored scale.
            sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
            std::vector<double> read(samples.size());
            ASSERT_EQ(sf_read_double(file, read.data(), static_cast<sf_count_t>(read.size())),
                      static_cast<sf_count_t>(read.size()));
            // Widening a 32-bit float to double is exact, so plain equality is the right test.
            for (std::size_t i = 0; i < samples.size(); ++i)
                EXPECT_EQ(read[i], static_cast<double>(samples[i])) << "sample " << i;
        }
        sf_close(file);

        // libsndfile's bytes, read by us column by column.
        CMemoryFile theirs;
        // Opening for reading filled in fields such as the frame count, so the write starts from a
        // cleared structure.
        info = SF_INFO{};
        info.samplerate = 8000;
        info.channels = kChannels;
        info.format = sfFormat;
        file = theirs.Open(SFM_WRITE, info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        if constexpr (isInteger) {
            std::vector<int> written(samples.size());
            std::transform(samples.begin(), samples.end(), written.begin(), AsSndfileInt<Code>);
            ASSERT_EQ(sf_write_int(file, written.data(), static_cast<sf_count_t>(written.size())),
                      static_cast<sf_count_t>(written.size()));
        } else {
            sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
            std::vector<double> written(samples.begin(), samples.end());
            ASSERT_EQ(sf_write_double(file, written.data(), static_cast<sf_count_t>(written.size())),
                      static_cast<sf_count_t>(written.size()));
        }
        // The file is closed before its bytes are examined, so that nothing libsndfile still holds
        // is missed.
        sf_close(file);
        // Without a header or padding the size is exactly the samples' bytes.
        ASSERT_EQ(theirs.bytes.size(), samples.size() * BytesPerSample(Code));
        CInterleavedBuffer<Code> view(order, theirs.bytes.data(), theirs.bytes.data() + theirs.bytes.size(), kChannels);
        for (std::int32_t c = 0; c < kChannels; ++c) {
            // A range one channel wide steps from frame to frame and yields that channel alone.
            const std::vector<T> column(view.BeginInput({c, c + 1}), view.EndInput({c, c + 1}));
            ASSERT_EQ(column.size(), samples.size() / kChannels);
            // Frame f of channel c is item f * 2 + c of the flat list: frame 3 of channel 1 is
            // item 7.
            for (std::size_t f = 0; f < column.size(); ++f)
                EXPECT_TRUE(SLTest::SameSample(column[f], samples[f * kChannels + c]))
                    << "frame " << f << " channel " << c << ": " << SLTest::SampleText(column[f]);
        }
    }
}

// The 8-bit formats come as a signed and an unsigned subtype, and each must be paired with the
// matching code; swapped, the values would be off by 128 steps.
TEST(SndfileRawTest, IntegerLayoutsMatchLibsndfile)
{
    CheckAgainstSndfile<INTEGER8S>(SF_FORMAT_PCM_S8);
    CheckAgainstSndfile<INTEGER8>(SF_FORMAT_PCM_U8);
    CheckAgainstSndfile<INTEGER16>(SF_FORMAT_PCM_16);
    CheckAgainstSndfile<INTEGER24>(SF_FORMAT_PCM_24);
    CheckAgainstSndfile<INTEGER32>(SF_FORMAT_PCM_32);
}

TEST(SndfileRawTest, RealLayoutsMatchLibsndfile)
{
    CheckAgainstSndfile<FLOAT32>(SF_FORMAT_FLOAT);
    CheckAgainstSndfile<FLOAT64>(SF_FORMAT_DOUBLE);
}

} // namespace
