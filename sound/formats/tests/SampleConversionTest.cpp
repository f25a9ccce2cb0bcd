/*
 * Tests ConvertSample on the grid of format pairs, against lines printed by a Python script, and
 * then on single numbers worked out by hand. A grid line names two formats and gives an input and
 * the expected result; the names select a CheckPair instance from the map built by AllPairs, which
 * parses both texts, converts and compares. Parse, Same and ShowValue are overloaded for plain,
 * complex and point elements, so that one CheckPair template serves all the pairs. The closing
 * sweeps convert formats to themselves, and two small tests cover the clamping helpers.
 */
#include "sound/formats/SampleConversion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace SL;

// These names are the map keys, so they must be spelled as the script prints them. A code with no
// case here would become "?", and two such codes would share a key and leave the map short of its
// 100 entries.
const char* CodeName(SampleFormatCode code)
{
    switch (code) {
    case INTEGER8S: return "INTEGER8S";
    case INTEGER8: return "INTEGER8";
    case INTEGER16: return "INTEGER16";
    case INTEGER24: return "INTEGER24";
    case INTEGER32: return "INTEGER32";
    case FLOAT32: return "FLOAT32";
    case FLOAT64: return "FLOAT64";
    case COMPLEX32: return "COMPLEX32";
    case COMPLEX64: return "COMPLEX64";
    case POINT64: return "POINT64";
    default: return "?";
    }
}

// Text of the oracle to element values and back.

double ParseReal(const std::string& text)
{
    // strtod reads hexadecimal floats, inf and nan as well as decimals, so the text Show makes
    // with %a can be read back without loss.
    return std::strtod(text.c_str(), nullptr);
}

template <typename T>
void Parse(const std::string& text, T& out)
{
    // Going through long long gives byte types their numeric value; extracting them from a stream
    // would read a character instead.
    if constexpr (std::is_integral_v<T>)
        out = static_cast<T>(std::stoll(text));
    else
        out = static_cast<T>(ParseReal(text));
}

template <typename T>
void Parse(const std::string& text, std::complex<T>& out)
{
    // The two parts are joined by a comma without a space, since the grid loop splits its lines at
    // white space. Without a comma npos + 1 wraps to 0, and both parts would read the whole text.
    const auto comma = text.find(',');
    out = std::complex<T>(static_cast<T>(ParseReal(text.substr(0, comma))),
                          static_cast<T>(ParseReal(text.substr(comma + 1))));
}

void Parse(const std::string& text, GT::CPointT<double>& out)
{
    const auto comma = text.find(',');
    out = GT::CPointT<double>(ParseReal(text.substr(0, comma)), ParseReal(text.substr(comma + 1)));
}

// Same value, NaN matching NaN and the sign of zero counting.
bool SameReal(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // 0.0 == -0.0 holds, so the sign is compared separately.
    return a == b && std::signbit(a) == std::signbit(b);
}

template <typename T>
bool Same(const T& a, const T& b)
{
    if constexpr (std::is_integral_v<T>)
        return a == b;
    else
        return SameReal(a, b);
}

template <typename T>
bool Same(const std::complex<T>& a, const std::complex<T>& b)
{
    return SameReal(a.real(), b.real()) && SameReal(a.imag(), b.imag());
}

bool Same(const GT::CPointT<double>& a, const GT::CPointT<double>& b)
{
    return SameReal(a.x, b.x) && SameReal(a.y, b.y);
}

std::string Show(double x)
{
    char text[64];
    // %a writes the exact value, so two results that differ in the last bit also look different in
    // the failure text.
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

template <typename T>
std::string ShowValue(const T& x)
{
    if constexpr (std::is_integral_v<T>)
        return std::to_string(static_cast<long long>(x));
    else
        return Show(x);
}

template <typename T>
std::string ShowValue(const std::complex<T>& x)
{
    return Show(x.real()) + "," + Show(x.imag());
}

std::string ShowValue(const GT::CPointT<double>& x)
{
    return Show(x.x) + "," + Show(x.y);
}

// Converts the input text by the pair's conversion; empty when it matches the
// expected text, else what came out.
using CCheck = std::string (*)(const std::string& input, const std::string& expected);

template <SampleFormatCode From, SampleFormatCode To>
std::string CheckPair(const std::string& input, const std::string& expected)
{
    // The expected text is parsed into the target's element type, so the comparison is between two
    // values of that type and not between texts.
    SampleElement<From> x{};
    SampleElement<To> want{};
    Parse(input, x);
    Parse(expected, want);
    const SampleElement<To> got = ConvertSample<From, To>(x);
    // ShowValue gives at least one character, so an empty string can stand for success without
    // hiding a failure.
    return Same(got, want) ? std::string() : ShowValue(got);
}

std::map<std::pair<std::string, std::string>, CCheck> AllPairs()
{
    std::map<std::pair<std::string, std::string>, CCheck> checks;
    for (SampleFormatCode from : kSampleFormatCodes) {
        for (SampleFormatCode to : kSampleFormatCodes) {
            // A template argument must be known at compile time, but the loop codes are run-time
            // values. Each dispatch hands its lambda an object whose type carries the code, so
            // f.value and t.value can name the CheckPair instance.
            DispatchSampleFormat(from, [&](auto f) {
                DispatchSampleFormat(to, [&](auto t) {
                    checks[{CodeName(f.value), CodeName(t.value)}] = &CheckPair<f.value, t.value>;
                });
            });
        }
    }
    return checks;
}

// Every ordered pair of formats against the independent model of the rules in
// conversion_oracle.py.
TEST(ConvertSample, WholeGridAgreesWithTheOracle)
{
    const std::string command =
        std::string("/usr/bin/python3 ") + ZTE_SOURCE_DIR + "/sound/formats/tests/conversion_oracle.py";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string all;
    char chunk[65536];
    // The pipe is read to its end before pclose waits for the script, which could otherwise block
    // on a full pipe.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        all.append(chunk, n);
    // A non-zero status stops the test here, so the output of a script that broke off halfway is
    // not taken for the full grid.
    ASSERT_EQ(pclose(pipe), 0) << "the oracle failed";

    const auto checks = AllPairs();
    // Ten codes in either position make 100 keys; fewer would mean that two codes share a name.
    ASSERT_EQ(checks.size(), 100u);
    std::map<std::pair<std::string, std::string>, int> casesPerPair;
    std::istringstream lines(all);
    std::string from, to, input, expected;
    int failures = 0;
    while (lines >> from >> to >> input >> expected) {
        const auto check = checks.find({from, to});
        ASSERT_NE(check, checks.end()) << from << " " << to;
        ++casesPerPair[{from, to}];
        const std::string got = check->second(input, expected);
        // The count goes on past 20 while the messages stop there, so a broad failure stays
        // readable and still shows its full number below.
        if (!got.empty() && ++failures <= 20)
            ADD_FAILURE() << from << " " << input << " -> " << to << ": expected " << expected << ", got " << got;
    }
    EXPECT_EQ(failures, 0);
    // The oracle must have covered every pair; a silent parse stop would not.
    EXPECT_EQ(casesPerPair.size(), 100u);
}

// The worked numbers, readable on their own (the grid covers them too).
TEST(ConvertSample, WorkedIntegerNumbers)
{
    // The exact quotient 4161407 * 2147483647 / 8388607 lies just under 1065320318.5, so this
    // expected value depends on how the floating-point steps round.
    EXPECT_EQ((ConvertSample<INTEGER24, INTEGER32>(4161407)), 1065320319);
    EXPECT_EQ((ConvertSample<INTEGER8, INTEGER16>(0)), -32767);
    EXPECT_EQ((ConvertSample<INTEGER8, INTEGER16>(128)), 0);
    EXPECT_EQ((ConvertSample<INTEGER8, INTEGER16>(255)), 32767);
    EXPECT_EQ((ConvertSample<INTEGER8, INTEGER16>(127)), -258);
    // The source's lowest value falls one below the symmetric range: -128 is held at -127, and the
    // byte offset of 128 makes that 1.
    EXPECT_EQ((ConvertSample<INTEGER8S, INTEGER8>(-128)), 1);
    EXPECT_EQ((ConvertSample<INTEGER8S, INTEGER8>(100)), 228);
    // -129 * 127 / 32767 is about -0.49998 and still lands on the centre 128, while -130 gives
    // about -0.504 and falls to 127.
    EXPECT_EQ((ConvertSample<INTEGER16, INTEGER8>(-129)), 128);
    EXPECT_EQ((ConvertSample<INTEGER16, INTEGER8>(-130)), 127);
    EXPECT_EQ((ConvertSample<INTEGER16, INTEGER8S>(130)), 1);
    EXPECT_EQ((ConvertSample<INTEGER16, INTEGER32>(-1)), -65538);
    EXPECT_EQ((ConvertSample<INTEGER24, INTEGER16>(-8388608)), -32767);
}

TEST(ConvertSample, WorkedRealNumbers)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ((ConvertSample<FLOAT64, INTEGER32>(0.44553842672404759)), 956786486);
    // Changes to 9 when the multiply and add are fused.
    EXPECT_EQ((ConvertSample<FLOAT64, INTEGER8>(-0.93307086614173229)), 10);
    // The quotient lies a hair below the midpoint between 1 and the next lower float. Rounded to
    // double first it falls on that midpoint, and the tie then goes to 1.0f; rounding straight to
    // float would give the lower neighbour.
    EXPECT_EQ((ConvertSample<INTEGER32, FLOAT32>(2147483583)), 1.0f);
    EXPECT_EQ((ConvertSample<FLOAT32, INTEGER8>(0.5f)), 192);
    // The byte offset goes in before the rounding: -0.5 * 127 + 128 is 64.5, which rounds to 65.
    // Rounding -63.5 first would give -64 and end at 64.
    EXPECT_EQ((ConvertSample<FLOAT32, INTEGER8>(-0.5f)), 65);
    EXPECT_EQ((ConvertSample<FLOAT32, INTEGER16>(-0.5f)), -16384);
    EXPECT_EQ((ConvertSample<FLOAT64, INTEGER16>(nan)), 32767);
    EXPECT_EQ((ConvertSample<FLOAT64, INTEGER16>(-inf)), -32767);
    EXPECT_EQ((ConvertSample<FLOAT64, INTEGER8>(nan)), 255);
    EXPECT_EQ((ConvertSample<FLOAT64, FLOAT32>(1e39)), FLT_MAX);
    EXPECT_EQ((ConvertSample<FLOAT64, FLOAT32>(-inf)), -FLT_MAX);
    EXPECT_EQ((ConvertSample<FLOAT64, FLOAT32>(nan)), FLT_MAX);
    // Between equal formats NaN passes through, unlike the narrowing from FLOAT64 above, which
    // turns it into FLT_MAX.
    EXPECT_TRUE(std::isnan(ConvertSample<FLOAT32, FLOAT32>(std::numeric_limits<float>::quiet_NaN())));
    // Integer to real does not clamp: the lowest value is divided by 2147483647 and comes out
    // slightly below -1.
    EXPECT_EQ((ConvertSample<INTEGER32, FLOAT64>(-2147483647 - 1)), -1.0000000004656613);
    EXPECT_EQ((ConvertSample<INTEGER8S, FLOAT32>(-128)), -1.00787401f);

    const auto narrowed = ConvertSample<COMPLEX64, COMPLEX32>({1e39, nan});
    EXPECT_EQ(narrowed, std::complex<float>(FLT_MAX, FLT_MAX));
    EXPECT_EQ((ConvertSample<COMPLEX32, INTEGER8>({0.5f, 0.5f})), 0) << "the byte 0, not the centre";
    EXPECT_EQ((ConvertSample<INTEGER16, POINT64>(1234)), GT::CPointT<double>(0.0, 0.0));
}

TEST(RoundClampToInt8, RoundsPlainValuesIntoTheSymmetricByteRange)
{
    // -127.6 rounds to -128 and is then raised to -127.
    const struct { double in; int out; } cases[] = {
        {0.5, 1}, {-0.5, -1}, {2.4999, 2}, {200.0, 127}, {-200.0, -127},
        {-127.6, -127}, {std::numeric_limits<double>::quiet_NaN(), 127},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundClampToInt8(c.in), c.out) << "input " << c.in;
}

TEST(ClampToInteger, AcceptsTheBoundsInEitherOrder)
{
    // The greater bound comes first in these calls, and NaN still goes to the greater one, not to
    // whichever is passed second.
    EXPECT_EQ(ClampToInteger<std::int8_t>(-300.0, 127, -127), -127);
    EXPECT_EQ(ClampToInteger<std::int8_t>(300.0, 127, -127), 127);
    EXPECT_EQ(ClampToInteger<std::int8_t>(std::nan(""), 127, -127), 127);
    EXPECT_EQ(ClampToInteger<std::int16_t>(-5.0, 32767, -32767), -5);
}

// A format converted to itself comes back unchanged, but for the lowest
// value of the element type, which becomes the floor.
template <SampleFormatCode Code, typename Wide>
void ExpectIdentity(Wide first, Wide last, Wide step)
{
    using Traits = CSampleFormatTraits<Code>;
    using T = SampleElement<Code>;
    int failures = 0;
    for (Wide v = first;; v += step) {
        const T x = static_cast<T>(v);
        // The comparison is made in Wide, which holds the lowest value and the floor without
        // wrapping. For INTEGER8S the value -128 is below the floor, so the floor is what must
        // come back.
        const T want = v < static_cast<Wide>(Traits::floor) ? Traits::floor : x;
        const T got = ConvertSample<Code, Code>(x);
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << CodeName(Code) << " " << v << " gave " << static_cast<long long>(got);
        // Testing the distance left before stepping keeps v from passing last, where the cast to T
        // would no longer hold it. A last value that is not a whole number of steps from first is
        // not visited.
        if (last - v < step)
            break;
    }
    EXPECT_EQ(failures, 0) << CodeName(Code);
}

TEST(ConvertSample, SameFormatIsTheIdentityButForTheLowestValue)
{
    ExpectIdentity<INTEGER8S, int>(-128, 127, 1);
    ExpectIdentity<INTEGER8, int>(0, 255, 1);
    ExpectIdentity<INTEGER16, int>(-32768, 32767, 1);
    // 24 and 32 bits: a sweep with a step prime to every power of two, plus
    // both ends.
    ExpectIdentity<INTEGER24, long long>(-8388608, 8388607, 251);
    // The sweep above starts on the lowest value but ends at 8388483, 124 short of the top, so the
    // upper end gets its own run in single steps.
    ExpectIdentity<INTEGER24, long long>(8388607 - 1000, 8388607, 1);
    ExpectIdentity<INTEGER32, long long>(-2147483648LL, 2147483647LL, 65521);
    ExpectIdentity<INTEGER32, long long>(-2147483648LL, -2147483648LL + 1000, 1);
    ExpectIdentity<INTEGER32, long long>(2147483647LL - 1000, 2147483647LL, 1);
}

} // namespace
