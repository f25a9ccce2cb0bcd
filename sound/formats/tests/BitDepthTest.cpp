/*
 * Pins down the numeric codes, names, sizes and ordering of the sample formats, and the arithmetic
 * and dispatch built on them. Expected values are written out as literals in tables, so a changed
 * constant shows up as a failing row instead of moving along with the code under test. Conversions
 * are checked in both directions where there are two, and rejected input is checked along with the
 * limits its error reports. The tests share no state and can run in any order.
 */
#include "sound/formats/BitDepth.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/formats/SampleConversion.h"
#include "sound/formats/WaveFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using SL::CBitDepth;
using SL::CWaveFormat;
using CError = GT::IRangedNumber<int>::CError;

// Checks the silence level and the two extremes of an integer format. The floor mirrors the
// maximum around zero: INTEGER8 gives 2 * 128 - 255 = 1, and INTEGER16 gives -32767, not -32768.
// Widening to long long keeps 8-bit elements from being printed as characters.
template <SL::SampleFormatCode Code>
void ExpectLevels(long long zero, long long maximum)
{
    using Traits = SL::CSampleFormatTraits<Code>;
    EXPECT_EQ(static_cast<long long>(Traits::zero), zero) << Code;
    EXPECT_EQ(static_cast<long long>(Traits::maximum), maximum) << Code;
    EXPECT_EQ(static_cast<long long>(Traits::floor), 2 * zero - maximum) << Code;
}

TEST(BitDepth, CodeTableInCanonicalOrder)
{
    // Significant bits are the precision, not the storage size: FLOAT32 takes 4 bytes but counts
    // 24 bits, and a complex or point format counts the bits of one component.
    const struct {
        const CBitDepth& depth;
        SL::SampleFormatCode code;
        const char* name;
        int bytes;
        int significantBits;
        int kindOrder;
        const char* shortName;
    } table[] = {
        {CBitDepth::INTEGER8S, 0x00010008, "INTEGER8S", 1, 8, 0, "I8S"},
        {CBitDepth::INTEGER8, 0x80010008, "INTEGER8", 1, 8, 0, "I8"},
        {CBitDepth::INTEGER16, 0x00010010, "INTEGER16", 2, 16, 0, "I16"},
        {CBitDepth::INTEGER24, 0x00010018, "INTEGER24", 3, 24, 0, "I24"},
        {CBitDepth::INTEGER32, 0x00010020, "INTEGER32", 4, 32, 0, "I32"},
        {CBitDepth::FLOAT32, 0x00020020, "FLOAT32", 4, 24, 1, "F32"},
        {CBitDepth::FLOAT64, 0x00020040, "FLOAT64", 8, 53, 1, "F64"},
        {CBitDepth::COMPLEX32, 0x00040040, "COMPLEX32", 8, 24, 2, "C32"},
        {CBitDepth::COMPLEX64, 0x00040080, "COMPLEX64", 16, 53, 2, "C64"},
        {CBitDepth::POINT64, 0x00080080, "POINT64", 16, 53, 1, "P64"},
        {CBitDepth::NONE, 0, "NONE", 0, 0, 3, "N"},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(row.name);
        // NONE is not among the dispatched codes, so its row comes last and the guard keeps the
        // index inside the code list.
        if (i < std::size(SL::kSampleFormatCodes)) {
            EXPECT_EQ(SL::kSampleFormatCodes[i], row.code);
        }
        EXPECT_EQ(row.depth.GetCode(), row.code);
        EXPECT_EQ(row.depth.ToString(), row.name);
        EXPECT_EQ(CBitDepth(std::string(row.name)).GetCode(), row.code);
        EXPECT_EQ(row.depth.GetBytesPerSample(), row.bytes);
        EXPECT_EQ(row.depth.GetSignificantBits(), row.significantBits);
        EXPECT_EQ(row.depth.GetKindOrder(), row.kindOrder);
        EXPECT_EQ(row.depth.GetShortName(), row.shortName);
    }

    ExpectLevels<SL::INTEGER8S>(0, 127);
    ExpectLevels<SL::INTEGER8>(128, 255);
    ExpectLevels<SL::INTEGER16>(0, 32767);
    ExpectLevels<SL::INTEGER24>(0, 8388607);
    ExpectLevels<SL::INTEGER32>(0, 2147483647);
    // An INTEGER24 sample counts 3 bytes but is worked on as a 32-bit integer, so the size of the
    // element cannot replace GetBytesPerSample.
    static_assert(std::is_same_v<SL::SampleElement<SL::INTEGER24>, std::int32_t>);
    static_assert(std::is_same_v<SL::SampleElement<SL::INTEGER32>, std::int32_t>);
    static_assert(std::is_same_v<SL::SampleElement<SL::INTEGER8>, std::uint8_t>);
}

TEST(BitDepth, FromBitsPerSample)
{
    EXPECT_EQ(CBitDepth::FromBitsPerSample(8).GetCode(), 0x80010008u) << "8-bit is always unsigned";
    EXPECT_EQ(CBitDepth::FromBitsPerSample(16).GetCode(), SL::INTEGER16);
    EXPECT_EQ(CBitDepth::FromBitsPerSample(24).GetCode(), 0x10018u);
    EXPECT_EQ(CBitDepth::FromBitsPerSample(32).GetCode(), SL::INTEGER32);
    EXPECT_EQ(CBitDepth::FromFloatBitsPerSample(32).GetCode(), SL::FLOAT32);
    EXPECT_EQ(CBitDepth::FromFloatBitsPerSample(64).GetCode(), SL::FLOAT64);

    // 0x10008 and 0x10010 would otherwise or into the codes of INTEGER8S and
    // INTEGER16.
    for (int bits : {12, 0, 64, 20, -1, 0x10008, 0x10010, 0x40040}) {
        // A try block instead of EXPECT_THROW, because the limits carried by the error are checked
        // too.
        try {
            CBitDepth::FromBitsPerSample(bits);
            ADD_FAILURE() << bits << " bits did not throw";
        } catch (const CError& error) {
            EXPECT_EQ(error.GetMinimum(), 0);
            // 0x80080 is the code of POINT64, the largest one when read as a signed int. INTEGER8
            // has the top bit set and is negative as an int, yet is a valid value, so these limits
            // do not tell which values are accepted.
            EXPECT_EQ(error.GetMaximum(), 0x80080);
        }
    }
    // 8 and 16 are good integer sizes, but no floating-point code has them.
    for (int bits : {8, 16, 0, 128, 0x40040})
        EXPECT_THROW(CBitDepth::FromFloatBitsPerSample(bits), CError) << bits;
}

TEST(BitDepth, ValidationNamesAndAssignment)
{
    EXPECT_EQ(CBitDepth().GetCode(), SL::NONE);
    EXPECT_EQ(GT::CEnumeration<CBitDepth>().GetValue(), 0);
    EXPECT_NO_THROW(CBitDepth(0));
    EXPECT_THROW(CBitDepth(-1), CError);
    // This value lies between the reported limits; it is refused because no format has it.
    EXPECT_THROW(CBitDepth(0x10009), CError);
    EXPECT_THROW(CBitDepth(std::string("integer8")), CError) << "names match case";
    EXPECT_TRUE(CBitDepth::NONE.IsValid(0));
    EXPECT_FALSE(CBitDepth::NONE.IsValid(-1));

    // Clone takes only the type from the object it is called on; the value comes from the argument
    // and is validated like a constructor's.
    const auto clone = CBitDepth::FLOAT32.Clone(static_cast<int>(SL::INTEGER8));
    EXPECT_EQ(clone->GetValue(), static_cast<int>(SL::INTEGER8));
    EXPECT_THROW(CBitDepth::FLOAT32.Clone(7), CError);

    CBitDepth depth = CBitDepth::INTEGER16;
    depth.Assign(CWaveFormat::WAVE);
    EXPECT_EQ(depth.GetCode(), SL::INTEGER16) << "another enumeration is ignored";
    depth.Assign(CBitDepth::FLOAT64);
    EXPECT_EQ(depth.GetCode(), SL::FLOAT64);
}

TEST(BitDepth, OrderByPrecisionThenKind)
{
    // Both have 24 significant bits, so the kind decides: integer (0) sorts before float (1).
    EXPECT_TRUE(CBitDepth::INTEGER24 < CBitDepth::FLOAT32);
    EXPECT_FALSE(CBitDepth::FLOAT32 < CBitDepth::INTEGER24);
    EXPECT_TRUE(CBitDepth::FLOAT64 < CBitDepth::COMPLEX64);
    EXPECT_TRUE(CBitDepth::INTEGER8 < CBitDepth::INTEGER16);
    // The two 8-bit formats tie on precision and kind, so neither is less although their codes
    // differ. An ordered container using this operator would treat them as one key.
    EXPECT_FALSE(CBitDepth::INTEGER8 < CBitDepth::INTEGER8S);
    EXPECT_FALSE(CBitDepth::INTEGER8S < CBitDepth::INTEGER8);
    // Zero significant bits put NONE first; its kind order of 3 is not reached.
    EXPECT_TRUE(CBitDepth::NONE < CBitDepth::INTEGER8S);
}

TEST(WaveFormat, TableAndValidation)
{
    const struct { const CWaveFormat& format; int value; const char* name; } table[] = {
        {CWaveFormat::NONE, 0, "NONE"},
        {CWaveFormat::WAVE, 0x1000A, "WAVE"},
        {CWaveFormat::FFT, 0x10014, "FFT"},
        {CWaveFormat::PITCH, 0x10022, "PITCH"},
        {CWaveFormat::GENERAL, 0x10003, "GENERAL"},
        {CWaveFormat::AMPLITUDE_ENVELOPE, 0x2000A, "AMPLITUDE_ENVELOPE"},
        {CWaveFormat::PITCH_ENVELOPE, 0x20022, "PITCH_ENVELOPE"},
        {CWaveFormat::FILTER_ENVELOPE, 0x20014, "FILTER_ENVELOPE"},
        {CWaveFormat::PHASE_ENVELOPE, 0x20044, "PHASE_ENVELOPE"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.format.GetValue(), row.value);
        EXPECT_EQ(row.format.ToString(), row.name);
        EXPECT_EQ(CWaveFormat(std::string(row.name)).GetValue(), row.value);
    }
    EXPECT_EQ(CWaveFormat().GetValue(), 0);
    try {
        // Again a value inside the limits but absent from the table.
        CWaveFormat(0x10000);
        ADD_FAILURE() << "0x10000 accepted";
    } catch (const CError& error) {
        EXPECT_EQ(error.GetMinimum(), 0);
        EXPECT_EQ(error.GetMaximum(), 0x20044);
    }
}

TEST(SampleAttribute, DefaultsAndFrameArithmetic)
{
    const SL::CSampleAttribute none;
    EXPECT_EQ(none.GetByteOrder(), 1);
    EXPECT_EQ(none.GetBitDepth().GetCode(), SL::NONE);
    EXPECT_EQ(none.GetSampleRate(), 0.0);
    EXPECT_EQ(none.GetChannelCount(), 0);
    EXPECT_EQ(none.GetFrameCount(), 0);

    // A frame is one sample from each channel, and a partial frame is dropped: 4095 / (2 * 2)
    // gives 1023, and 4096 / (3 * 2) gives 682 with 4 bytes left over.
    const struct { const CBitDepth& depth; int channels; long long bytes; int frames; } cases[] = {
        {CBitDepth::INTEGER16, 2, 4096, 1024},
        {CBitDepth::INTEGER16, 2, 4095, 1023},
        {CBitDepth::INTEGER24, 2, 4096, 682},
        {CBitDepth::INTEGER16, 0, 4096, 0},
        {CBitDepth::INTEGER16, -2, 4096, 0},
        {CBitDepth::NONE, 2, 4096, 0},          // no size: no division by zero
        {CBitDepth::INTEGER16, 2, -4, 0},       // fewer than no bytes hold no frames
        {CBitDepth::INTEGER8, 1, 0x100000000LL, 2147483647}, // not wrapped to 0
    };
    for (const auto& c : cases) {
        const SL::CSampleAttribute attribute(c.depth, 44100.0, c.channels, 0, 0);
        EXPECT_EQ(attribute.GetFrameCount(c.bytes), c.frames) << c.depth.ToString() << " x" << c.channels;
    }
    // The opposite direction: 682 frames * 2 channels * 3 bytes = 4092. Counts that make no sense
    // give 0, and a product too large for the result stops at the maximum.
    const struct { const CBitDepth& depth; int channels; long long frames; long long bytes; } byteCases[] = {
        {CBitDepth::INTEGER24, 2, 682, 4092},
        {CBitDepth::INTEGER16, 2, 0, 0},
        {CBitDepth::INTEGER16, 2, -3, 0},
        {CBitDepth::INTEGER16, 0, 10, 0},
        {CBitDepth::INTEGER16, -2, 10, 0},
        {CBitDepth::NONE, 2, 10, 0},
        // 2^60 frames of 16 bytes: the product does not fit 64 bits.
        {CBitDepth::FLOAT64, 2, 0x1000000000000000LL, 0x7FFFFFFFFFFFFFFFLL},
        {CBitDepth::INTEGER32, 2, 0x7FFFFFFF, 0x3FFFFFFF8LL},
    };
    for (const auto& c : byteCases) {
        const SL::CSampleAttribute attribute(c.depth, 44100.0, c.channels, 0, 0);
        EXPECT_EQ(attribute.GetByteCount(c.frames), c.bytes) << c.depth.ToString() << " x" << c.channels << " "
                                                             << c.frames;
    }
    // The last two arguments are the frame count and the byte order, where 0 means big-endian; the
    // default object above has 1.
    const SL::CSampleAttribute stereo(CBitDepth::INTEGER24, 48000.0, 2, 10, 0);
    EXPECT_EQ(stereo.GetByteOrder(), 0);
    EXPECT_TRUE(stereo.IsBigEndian());

    SL::CSampleAttribute copy = stereo;
    EXPECT_EQ(copy.GetBitDepth().GetCode(), SL::INTEGER24);
    EXPECT_EQ(copy.GetSampleRate(), 48000.0);
    EXPECT_EQ(copy.GetFrameCount(), 10);
}

TEST(DispatchSampleFormat, ReachesEveryCodeAndNothingElse)
{
    // The callable receives the code as a compile-time value in c.value. The true in the pair
    // shows that it ran, since a code without a match is expected to yield a pair whose first is
    // false.
    const auto handedCode = [](auto c) { return std::pair<bool, SL::SampleFormatCode>(true, c.value); };
    for (SL::SampleFormatCode code : SL::kSampleFormatCodes)
        EXPECT_EQ(SL::DispatchSampleFormat(code, handedCode), std::make_pair(true, code));
    // The third value is INTEGER8S with one extra high bit, so the whole code has to match, not
    // just its low part.
    for (SL::SampleFormatCode code : {SL::NONE, 0x10009u, 0x00010008u | 0x40000000u, 0xFFFFFFFFu})
        EXPECT_FALSE(SL::DispatchSampleFormat(code, handedCode).first) << code;
}

} // namespace
