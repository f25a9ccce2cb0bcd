// Damaged and hostile files through the loader the tone import uses: each
// gives no wave or a valid one, and the load allocates no more than a few
// times what the file holds.
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include "tools/testsupport/AllocationCounter.h"
#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// An extended number with the all-ones exponent: infinity, or NaN with a
// fraction.
std::string ExtendedSpecial(bool nan)
{
    // The ten bytes are a 16-bit sign and exponent followed by a 64-bit mantissa. 0x80000000 sets
    // just the leading integer bit, which means infinity; 0xC0000000 also sets the highest
    // fraction bit, which makes it NaN.
    return Be().U16(0x7FFF).U32(nan ? 0xC0000000u : 0x80000000u).U32(0);
}

// An empty wave pointer means that the file gave no wave. The allocation counts are filled in
// either way.
struct CLoadResult
{
    boost::shared_ptr<IWave> wave;
    std::size_t largest = 0;
    std::size_t total = 0;
};

CLoadResult LoadCounted(Fx::CFileFixture& files, const std::string& bytes)
{
    const std::string path = files.Write(bytes);
    CLoadResult result;
    // The counter starts once the file is on disk, so building and writing it is not counted,
    // while opening, reading and converting are.
    ZteTest::CAllocationCounter counter;
    // Asking for 64-bit samples makes the conversion grow the data the most, which is the hard
    // case for the bound.
    result.wave = CWaveFile(true).Load(path, true, CBitDepth::FLOAT64);
    result.largest = counter.GetLargest();
    result.total = counter.GetTotal();
    return result;
}

// Double samples take up to eight times the bytes of 8-bit ones.
void ExpectLoadBounded(const CLoadResult& result, std::size_t fileSize)
{
    // A file of 100 bytes may have a largest block of 800 + 65536 = 66336 bytes. The total may be
    // twice that, which leaves room for the samples as read beside the converted ones.
    const std::size_t bound = 8 * fileSize + 64 * 1024;
    EXPECT_LE(result.largest, bound);
    EXPECT_LE(result.total, 2 * bound);
}

TEST(MalformedLoad, HostileHeadersGiveNoWaveOrTheFramesTheFileHolds)
{
    // One frame of this format takes 2 bytes, so the expected counts follow from the data: 64
    // bytes give 32 frames, "abcd" gives 2 and "ab" gives 1.
    const std::string fmt = Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16));
    const std::string comm = Be().Chunk("COMM", Fx::CommBody(1, 4, 16, 8000));
    const std::string ssnd = Be().Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(8, '\x10')));
    // The seven fields before the loop count and data length of a smpl chunk. The cases add those
    // two themselves, each time with one of them far too large.
    const std::string smplHead = Le().U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0);
    // frames -1: no wave. Sizes past the file or unknown, and counts past
    // their chunk, read what the file holds.
    struct Case
    {
        const char* name;
        std::string bytes;
        // Cases that leave this out expect no wave. A wave without frames would be a different
        // result and would need 0 here.
        std::int32_t frames = -1;
    };
    const Case cases[] = {
        {"stream header of 2 GiB", Le().Text("RIFF").U32(0x7FFFF024u).Text("WAVE").Raw(fmt)
                                       .ChunkWithSize("data", 0x7FFFF000u, std::string(64, '\x01')), 32},
        {"riff size 2^32 - 1", Le().Text("RIFF").U32(0xFFFFFFFFu).Text("WAVE").Raw(fmt).Chunk("data", "ab"), 1},
        {"data size 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("data", 0xFFFFFFFFu, "abcd")), 2},
        {"smpl loops 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).Chunk("data", "ab").Chunk(
                                    "smpl", Le().Raw(smplHead).U32(0xFFFFFFFFu).U32(0))), 1},
        {"smpl data 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).Chunk("data", "ab").Chunk(
                                   "smpl", Le().Raw(smplHead).U32(0).U32(0xFFFFFFFFu))), 1},
        {"zero channels wave", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 0, 8000, 16)).Chunk("data", "abcd"))},
        {"zero bits", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 0)).Chunk("data", "abcd"))},
        {"form size 2^32 - 1", Be().Text("FORM").U32(0xFFFFFFFFu).Text("AIFF").Raw(comm).Raw(ssnd), 4},
        {"ssnd size 2^31 - 1", Fx::FormFile(Be().Raw(comm).ChunkWithSize("SSND", 0x7FFFFFFFu, std::string(16, 'x')))}, // offset field past the samples
        {"ssnd below 8", Fx::FormFile(Be().Raw(comm).Chunk("SSND", "abcd"))},
        {"mark count 65535", Fx::FormFile(Be().Raw(comm).Raw(ssnd).Chunk("MARK", Be().U16(0xFFFF))), 4},
        {"comt text 65535", Fx::FormFile(Be().Raw(comm).Raw(ssnd).Chunk("COMT", Be().U16(1).U32(0).U16(0).U16(0xFFFF))), 4},
        {"name 2^31 - 1", Fx::FormFile(Be().Raw(comm).Raw(ssnd).ChunkWithSize("NAME", 0x7FFFFFFFu, "abc")), 4},
        {"zero channels aiff", Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(0, 4, 16, 8000)).Raw(ssnd))},
        {"negative channels aiff", Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(-1, 4, 16, 8000)).Raw(ssnd))},
    };
    Fx::CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CLoadResult result = LoadCounted(files, c.bytes);
        // This must be an ASSERT, because going on after a mismatch would compare the wrong
        // outcome. A null wave is skipped below before anything is read through it.
        ASSERT_EQ(bool(result.wave), c.frames >= 0);
        if (result.wave) {
            // The range begins at 0 and its end is the number of frames the file really holds, not
            // the number its header claims.
            EXPECT_EQ(result.wave->GetRange(), CLocationRange(0, c.frames));
            EXPECT_TRUE(result.wave->IsValid());
        }
        ExpectLoadBounded(result, c.bytes.size());
    }
}

TEST(MalformedLoad, RatesThatAreNoNumberGiveNoWaveAndNegativeOnesAreNormalised)
{
    const std::string ssnd = Be().Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(8, '\x10')));
    struct Case
    {
        const char* name;
        std::string rate;
        bool loads;
    };
    // The negative rate is -44100: 0xC00E is the sign bit with exponent 0x400E, which stands for 2
    // to the power 15, and the mantissa begins with 0xAC44, which is 44100. Ten zero bytes are the
    // number 0.
    const Case cases[] = {
        {"NaN", ExtendedSpecial(true), false},
        {"infinity", ExtendedSpecial(false), false},
        {"zero", std::string(10, '\0'), true},
        {"negative", Be().U16(0xC00E).U32(0xAC440000u).U32(0), true},
    };
    Fx::CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The COMM body is written by hand here so that the rate's ten bytes go in unchanged. Its
        // 4 frames of 16-bit mono match the 8 sample bytes, which leaves the rate as the only
        // unusual value.
        const std::string file =
            Fx::FormFile(Be().Chunk("COMM", Be().U16(1).U32(4).U16(16).Raw(c.rate)).Raw(ssnd));
        const CLoadResult result = LoadCounted(files, file);
        ASSERT_EQ(bool(result.wave), c.loads);
        if (result.wave) {
            EXPECT_TRUE(result.wave->IsValid());
            // Both rates that load end up as 0, so the negative one is replaced and neither its
            // sign nor its amount is kept.
            EXPECT_EQ(result.wave->GetSampleRate(), 0.0);
        }
    }
}

TEST(MalformedLoad, EveryCutOfAGoodFileLoadsCleanly)
{
    // Twenty stereo frames of 16 bits, 4 bytes each, and one loop from 2 to 9, which lies inside
    // them. Once the cut falls into the samples, fewer frames than the loop needs may be left.
    const std::string wave = Fx::RiffFile(Le()
                                              .Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16))
                                              .Chunk("data", std::string(4 * 20, '\x21'))
                                              .Chunk("smpl", Le().U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0)
                                                                 .U32(1).U32(0).U32(0).U32(0).U32(2).U32(9).U32(0)
                                                                 .U32(0)));
    // This has instrument, marker and name chunks after the samples, so late cuts leave the sound
    // whole and damage only the chunks that describe it.
    const std::string aiff = Fx::FormFile(Be()
                                              .Chunk("COMM", Fx::CommBody(1, 9, 8, 22050))
                                              .Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(9, '\x05')))
                                              .Chunk("INST", std::string(20, '\x01'))
                                              .Chunk("MARK", Be().U16(1).U16(1).U32(3).U8(3).Text("abc"))
                                              .Chunk("NAME", "x"));
    Fx::CFileFixture files;
    for (const std::string& whole : {wave, aiff}) {
        // The uncut file must load, or a loader that refused everything would pass the loop below.
        ASSERT_TRUE(LoadCounted(files, whole).wave);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(whole.substr(0, 4) + " cut at " + std::to_string(length));
            const CLoadResult result = LoadCounted(files, whole.substr(0, length));
            // A cut may give either result, depending on where it falls. What counts is that a
            // wave, if there is one, is valid, and that the memory bound holds even when nothing
            // was loaded.
            if (result.wave) {
                EXPECT_TRUE(result.wave->IsValid());
            }
            ExpectLoadBounded(result, length);
        }
    }
}

} // namespace
} // namespace SL
