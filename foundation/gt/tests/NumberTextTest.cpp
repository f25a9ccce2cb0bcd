/*
 * Pins down how numbers are read from text and written to it, mostly with tables of input and
 * expected result. Reading tests preset the output to a value that no successful case gives, so
 * they also show that a failed read leaves it alone. Writing tests compare exact text, and the
 * round trips feed that text back to the readers to show that the two sides agree. The last part
 * repeats a selection under a locale with a decimal comma, which a scope object sets and later
 * restores.
 */
#include "foundation/gt/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Seven hex digits make 16^7 = 268435456 steps between two whole numbers. The step is a power of
// two, so adding a few of them to a small integer is exact in a double and can be compared with
// EXPECT_EQ.
constexpr double kUnit = 1.0 / 268435456.0; // one hex fraction digit step: 2^-28
// No case expects this number, so finding it after a call means that the output was not written.
constexpr std::int32_t kSentinel = 12345;

struct SIntegerCase
{
    const char* text;
    bool ok;
    // Counts only where ok is true; a failing case is checked against the preset output or against
    // 0.
    std::int32_t value;
};

TEST(ScanLong, ReadsDecimalHexAndOctalAsThirtyTwoBitValues)
{
    // Values beyond the signed range wrap modulo 2^32: 0xFFFFFFF6 is 4294967286, less 4294967296
    // gives -10, and 2147483648 becomes -2147483648. The lowest value is spelled -2147483647 - 1
    // because 2147483648 itself does not fit a 32-bit int.
    const SIntegerCase cases[] = {
        {"123", true, 123},
        {"  -42xyz", true, -42},
        {"+7", true, 7},
        {"\v\f\r\t\n 9", true, 9},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"010", true, 8},
        {"08", true, 0},  // the 8 is not octal: the number ends after the 0
        {"0x", true, 0},  // no hex digit behind the prefix: just the 0
        {"0xg", true, 0},
        {"0xFFFFFFFF", true, -1},
        {"0xFFFFFFF6", true, -10},
        {"2147483648", true, -2147483647 - 1},
        {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {",5", false, 0},
    };
    for (const SIntegerCase& c : cases) {
        // Preset anew for each case, or a result left by the case before could hide a missing
        // write.
        std::int32_t value = kSentinel;
        EXPECT_EQ(GT::ScanLongSz(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : kSentinel) << '"' << c.text << '"';
        std::int32_t fromString = kSentinel;
        EXPECT_EQ(GT::ScanLong(std::string(c.text), fromString), c.ok);
        // Holds for failing cases too, where both outputs must still be the sentinel.
        EXPECT_EQ(fromString, value);
    }
    std::int32_t value = kSentinel;
    EXPECT_FALSE(GT::ScanLongSz(nullptr, value));
    EXPECT_EQ(value, kSentinel);
}

TEST(ScanDecimalLong, ReadsDecimalDigitsOnly)
{
    // Neither prefix has a meaning here: "0x10" ends at the x after the 0, and the leading zero of
    // "010" does not make it octal, so it is 10 and not 8.
    const SIntegerCase cases[] = {
        {"0x10", true, 0},
        {"010", true, 10},
        {" -0012", true, -12},
        {"x1", false, 0},
    };
    for (const SIntegerCase& c : cases) {
        std::int32_t value = kSentinel;
        EXPECT_EQ(GT::ScanDecimalLongSz(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : kSentinel) << c.text;
    }
    std::int32_t value = kSentinel;
    EXPECT_FALSE(GT::ScanDecimalLongSz(nullptr, value));
}

TEST(ParseSigned, TakesOffOneLeadingMinusBeforeReading)
{
    // What follows the minus is read as a number with white space and a sign of its own, and the
    // result is then negated: "--5" leaves "-5" and gives 5, "- 5" leaves " 5" and gives -5. In
    // "-2147483648" the rest already wraps to the lowest value, whose negation modulo 2^32 is
    // itself.
    const SIntegerCase cases[] = {
        {"-0x10", true, -16},
        {" 010", true, 8},
        {"- 5", true, -5},
        {"--5", true, 5},
        {"-+5", true, -5},
        {"-2147483648", true, -2147483647 - 1},
        {"0xFFFFFFF6", true, -10},
        {"abc", false, 0},
        {"-", false, 0},
        {"", false, 0},
    };
    for (const SIntegerCase& c : cases) {
        std::int32_t value = kSentinel;
        EXPECT_EQ(GT::ParseSignedLong(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : kSentinel) << c.text;
        // Starts from the same sentinel, so the comparison with value below also holds when both
        // reads fail.
        int intValue = kSentinel;
        EXPECT_EQ(GT::ParseSignedInt(c.text, &intValue), c.ok) << c.text;
        EXPECT_EQ(intValue, value);
        // A null output makes it a validity test.
        EXPECT_EQ(GT::ParseSignedLong(c.text, nullptr), c.ok);
        // The To functions have no way to report a failure: text without a number gives 0, just as
        // "0" does. A caller that must tell the two apart needs the Parse functions.
        EXPECT_EQ(GT::ToLong(c.text), c.ok ? c.value : 0);
        EXPECT_EQ(GT::ToInt(std::string(c.text)), c.ok ? c.value : 0);
    }
    std::int32_t value = kSentinel;
    EXPECT_FALSE(GT::ParseSignedLong(static_cast<const char*>(nullptr), &value));
    EXPECT_FALSE(GT::ParseSignedInt(static_cast<const char*>(nullptr), nullptr));
    EXPECT_EQ(GT::ToLong(static_cast<const char*>(nullptr)), 0);
}

TEST(ParseSigned, ShortKeepsTheLowSixteenBits)
{
    // The number is read in full and then cut: 70000 - 65536 = 4464, and 32768 is 0x8000, which as
    // a signed 16-bit value is -32768.
    const struct
    {
        const char* text;
        std::int16_t value;
    } cases[] = {
        {"-1", -1},
        {"0xFFFF", -1},
        {"70000", 4464},
        {"32768", -32768},
        {"-0x7FFF", -32767},
    };
    for (const auto& c : cases) {
        std::int16_t value = 0;
        EXPECT_TRUE(GT::ParseSignedShort(c.text, &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(GT::ToShort(c.text), c.value) << c.text;
    }
    std::int16_t value = 7;
    EXPECT_FALSE(GT::ParseSignedShort("z", &value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(GT::ToShort("z"), 0);
}

TEST(ParseDouble, ReadsDecimalAndHexFixedPoint)
{
    // A hex text is a signed whole part plus a fraction counted in units of 2^-28. "0xFFFFFFFF.8"
    // is therefore -1 + 0.5 = -0.5, while "-0x2.4" is 2 + 4/16 with the minus applied to the sum.
    // A digit is needed before the point; behind it nothing at all will do, but a first character
    // that is no hex digit fails. The case 0x7FFFFFFF.FFFFFFF needs 59 bits, more than the 53 of a
    // double, so its expected sum rounds to 2147483648.0.
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1e3", true, 1000.0},
        {" 2.5", true, 2.5},
        {"-2.5", true, -2.5},
        {"+.5", true, 0.5},
        {"2,5", true, 2.0}, // a comma never is a decimal separator
        {"-0x2.4", true, -2.25},
        {"0x1.8", true, 1.5},
        {"0X10", true, 16.0},
        {" -0x10", true, -16.0},
        {"0x1.", true, 1.0},
        {"0x0.0000001", true, kUnit},
        {"0x1.123456789", true, 1.0 + 0x1234567 * kUnit}, // seven fraction digits at most
        {"0x1.1g", true, 1.0 + kUnit},                   // "1g00000": the digits stop at the g
        {"0xFFFFFFFF", true, -1.0},                      // the integer part is a signed 32-bit number
        {"0xFFFFFFFF.8", true, -0.5},
        {"0x7FFFFFFF.FFFFFFF", true, 2147483647.0 + 0xFFFFFFF * kUnit},
        {"0x", false, 0.0},
        {"0x.8", false, 0.0},
        {"0x1.g", false, 0.0},
        {"0xz", false, 0.0},
        {"abc", false, 0.0},
        {"", false, 0.0},
        {"-", false, 0.0},
        {".", false, 0.0},
    };
    for (const auto& c : cases) {
        // Minus seven is no case's result, so it reveals a write by a failed read.
        double value = -7.0;
        EXPECT_EQ(GT::ParseDouble(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7.0) << c.text;
        EXPECT_EQ(GT::ParseDouble(c.text, nullptr), c.ok) << c.text;
        EXPECT_EQ(GT::ToDouble(std::string(c.text)), c.ok ? c.value : 0.0) << c.text;
    }
    double value = -7.0;
    EXPECT_FALSE(GT::ParseDouble(static_cast<const char*>(nullptr), &value));
    EXPECT_EQ(value, -7.0);
    // A number too large for a double is not a failure, which would give 0.0, but infinity.
    EXPECT_TRUE(std::isinf(GT::ToDouble("1e999")));
    EXPECT_TRUE(std::isnan(GT::ToDouble("nan")));
}

TEST(ParsePairs, ReadPointsSizesAndRectangles)
{
    Platform::Point point{9, 9};
    // White space is allowed after the comma, and each number has its own sign and prefix: -0x20
    // is -32.
    EXPECT_TRUE(GT::ParsePoint("10, -0x20", &point));
    EXPECT_EQ(point, (Platform::Point{10, -32}));
    EXPECT_FALSE(GT::ParsePoint("10 ,20", &point)); // no white space before the comma
    EXPECT_FALSE(GT::ParsePoint("10", &point));
    EXPECT_FALSE(GT::ParsePoint("10,", &point));
    EXPECT_FALSE(GT::ParsePoint(static_cast<const char*>(nullptr), &point));
    EXPECT_EQ(point, (Platform::Point{10, -32}));
    EXPECT_TRUE(GT::ParsePoint("1,2", nullptr));

    Platform::Size size;
    EXPECT_TRUE(GT::ParseSize(std::string("640,480 trailing"), &size));
    EXPECT_EQ(size, (Platform::Size{640, 480}));

    std::int32_t first = 0;
    std::int32_t second = 0;
    // Each half picks its base by its own prefix: 010 is octal 8, 0x10 is hex 16.
    EXPECT_TRUE(GT::ParseLongPair("010,0x10", &first, &second));
    EXPECT_EQ(first, 8);
    EXPECT_EQ(second, 16);

    Platform::Rect rect{1, 1, 1, 1};
    EXPECT_TRUE(GT::ParseRect(" 1, 2, 3, 4", &rect));
    EXPECT_EQ(rect, (Platform::Rect{1, 2, 3, 4}));
    EXPECT_FALSE(GT::ParseRect("5,6,7", &rect));
    EXPECT_FALSE(GT::ParseRect("5,6,7,x", &rect));
    // Both failing texts begin with good numbers, so a 5, 6 or 7 would show here if the rectangle
    // were filled before the fourth number is known to be good.
    EXPECT_EQ(rect, (Platform::Rect{1, 2, 3, 4}));
}

TEST(ParseDecimalRect, ReadsFourDecimalNumbersPartedByCommas)
{
    struct SCase
    {
        const char* text;
        bool ok;
        Platform::Rect rect;
    };
    // Without octal, 010 is 10 here, where ParseLongPair reads 8. The large numbers wrap:
    // 4294967396 - 4294967296 = 100 and -4294967196 + 4294967296 = 100. A space may follow a comma
    // but not precede it.
    const SCase cases[] = {
        {"010, 020,0400,0300 and more", true, {10, 20, 400, 300}},
        {"-5,+6,7,8", true, {-5, 6, 7, 8}},
        {"4294967396,-4294967196,1,2", true, {100, 100, 1, 2}}, // modulo 2^32, as every reader here
        {"0x10,1,2,3", false, {}},                             // reads 0, then meets the "x"
        {"1 ,2,3,4", false, {}},
        {"1;2;3;4", false, {}},
        {"1 2 3 4", false, {}},
        {"1,2,3", false, {}},
    };
    for (const SCase& c : cases) {
        Platform::Rect rect{9, 9, 9, 9};
        EXPECT_EQ(GT::ParseDecimalRect(std::string(c.text), &rect), c.ok) << c.text;
        EXPECT_EQ(rect, c.ok ? c.rect : (Platform::Rect{9, 9, 9, 9})) << c.text;
    }
}

TEST(HexDigitValue, MapsBothCasesAndRejectsTheRest)
{
    const std::string digits = "0123456789abcdefABCDEF";
    // The first sixteen characters stand at their own value; the capitals start at index 16, so
    // 'A' is 16 - 6 = 10 and 'F' is 21 - 6 = 15.
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(GT::HexDigitValue(digits[i]), i < 16 ? i : i - 6) << digits[i];
    // Mostly the direct neighbours of the three valid ranges, where a bound that is off by one
    // would show. The last character is negative where char is signed, so it also tests how the
    // argument is widened.
    for (const char c : std::string("gG/:@`x \xFF"))
        EXPECT_EQ(GT::HexDigitValue(c), 255) << c;
}

TEST(Format, CutsLongOutputAfter509Characters)
{
    const std::string long600(600, 'x');
    const std::string text = GT::Format("%s!", long600.c_str());
    // The full text would have 601 characters, so the exclamation mark is lost with the tail.
    // Exactly 509 characters, as in the next check, still fit.
    EXPECT_EQ(text, long600.substr(0, 509));
    EXPECT_EQ(GT::Format("%s", std::string(509, 'y').c_str()).size(), 509u);
    EXPECT_EQ(GT::Format("%d-%s", 12, "ab"), "12-ab");
    const char* noFormat = nullptr;
    EXPECT_EQ(GT::Format(noFormat), "");
}

TEST(FormatInteger, WritesDecimalPatternAndSignedHex)
{
    // Mode 0 is decimal, mode 1 the 32-bit pattern in hex, mode 2 a minus and the magnitude in
    // hex; another mode gives empty text. So -10 is 0xFFFFFFF6 in mode 1 (2^32 - 10) and -0xA in
    // mode 2. The magnitude of the lowest value, 0x80000000, does not fit a signed 32-bit number.
    const struct
    {
        std::int32_t value;
        int mode;
        const char* text;
    } cases[] = {
        {-10, 0, "-10"},
        {-10, 1, "0xFFFFFFF6"},
        {-10, 2, "-0xA"},
        {-1, 1, "0xFFFFFFFF"},
        {255, 1, "0xFF"},
        {255, 2, "0xFF"},
        {0, 2, "0x0"},
        {std::numeric_limits<std::int32_t>::min(), 2, "-0x80000000"},
        {std::numeric_limits<std::int32_t>::min(), 0, "-2147483648"},
        {5, 3, ""},
        {5, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::FormatLong(c.value, c.mode), c.text) << c.value << " mode " << c.mode;
        EXPECT_EQ(GT::FormatInt(c.value, c.mode), c.text) << c.value << " mode " << c.mode;
    }
    // The short is widened with its sign before it is written, hence eight digits and not four.
    EXPECT_EQ(GT::FormatShort(-1, 1), "0xFFFFFFFF");
    EXPECT_EQ(GT::FormatShort(-32768, 2), "-0x8000");
}

TEST(FormatInteger, HexTextReadsBackToTheSameValue)
{
    for (const std::int32_t value : {0, 1, -1, -10, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        for (const int mode : {0, 1, 2}) {
            const std::string text = GT::FormatLong(value, mode);
            // Mode 1 text reads back because the reader wraps large hex values to negative ones,
            // mode 2 text because it takes the minus off before the prefix.
            EXPECT_EQ(GT::ToLong(text), value) << text;
        }
    }
}

TEST(FormatDouble, FollowsModePrecisionAndFlags)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        // The same numbering as for integers, but mode 1 with a fraction writes the next whole
        // number below plus a positive fraction: -2.25 is -3 + 0.75, so 0xFFFFFFFD.C. At precision
        // 0 it cuts towards zero instead, and -1.5 becomes -1, 0xFFFFFFFF.
        int mode;
        int precision;
        // Flag 1 strips trailing zeros of the fraction, flag 2 drops the fraction of a whole
        // number, and 4 added to either keeps one zero: 3.0 is "3" with 1 and "3.0" with 5.
        unsigned flags;
        const char* text;
    } cases[] = {
        // decimal
        {4.0, 0, 2, 2, "4"},
        {4.0, 0, 2, 6, "4.0"},
        {2.75, 0, 1, 2, "2.8"}, // flag 2 leaves values with a fraction alone
        {2.5, 0, 2, 1, "2.5"},
        {3.0, 0, 3, 1, "3"},
        {3.0, 0, 3, 5, "3.0"},
        {100.0, 0, 2, 1, "100"}, // zeros of the integer part stay
        {-1.25, 0, 3, 0, "-1.250"},
        // hexadecimal fixed point
        {2.5, 2, 3, 0, "0x2.800"},
        {-2.25, 2, 7, 1, "-0x2.4"},
        {1.5, 2, 10, 0, "0x1.8000000"}, // never more than seven digits
        {1.99999, 2, 1, 0, "0x1.F"},    // truncated, not rounded
        {kUnit, 2, 7, 0, "0x0.0000001"},
        {16.0, 2, 7, 1, "0x10"},
        {0.0, 2, 7, 1, "0x0"},
        {1.5, 1, 0, 0, "0x1"},
        {-1.5, 2, 0, 0, "-0x1"},
        {-1.5, 1, 0, 0, "0xFFFFFFFF"},
        {-2.25, 1, 7, 0, "0xFFFFFFFD.C000000"},
        {-2.25, 1, 2, 1, "0xFFFFFFFD.C"},
        // outside the 32-bit range: clamped; NaN as 0
        {3e9, 2, 0, 0, "0x7FFFFFFF"},
        {-3e9, 2, 0, 0, "-0x7FFFFFFF"},
        {-3e9, 1, 0, 0, "0x80000001"},
        {inf, 2, 3, 0, "0x7FFFFFFF.000"},
        {-inf, 2, 3, 0, "-0x7FFFFFFF.000"},
        {nan, 2, 0, 0, "0x0"},
        {nan, 1, 2, 0, "0x0.00"},
        // unknown modes
        {1.0, 3, 2, 0, ""},
        {1.0, -1, 0, 7, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::FormatDouble(c.value, c.mode, c.precision, c.flags), c.text)
            << c.value << " mode " << c.mode << " precision " << c.precision << " flags " << c.flags;
    }
}

TEST(FormatDouble, HexTextReadsBackToTheSameValue)
{
    // Chosen to be exact in a double: 2147483647 takes 31 bits, and 0xFFFFFC0 has its low six bits
    // clear and so adds only 22 more, 53 in total. A fraction of 0xFFFFFFF would be rounded before
    // it was even formatted.
    const double values[] = {0.0, 1.5, -2.25, -0.5, 1234.0 + 3 * kUnit, -1234.0 - 3 * kUnit,
                             2147483647.0 + 0xFFFFFC0 * kUnit, -2147483647.0, -2147483647.5};
    for (const double value : values) {
        for (const int mode : {1, 2}) {
            // Seven digits keep the whole fraction, and flag 1 removes only zeros that do not
            // change the value.
            const std::string text = GT::FormatDouble(value, mode, 7, 1);
            double back = 0.0;
            EXPECT_TRUE(GT::ParseDouble(text, &back)) << text;
            EXPECT_EQ(back, value) << text;
        }
    }
}

// The C library's locale set to one with a decimal comma while it lives, and put back to
// the one it found.
class CCommaLocaleScope
{
public:
    // A null locale only asks for the current one. The answer is copied at once, as the next
    // setlocale call may overwrite the C library's string.
    CCommaLocaleScope() : m_found(std::setlocale(LC_ALL, nullptr))
    {
        // A missing locale makes setlocale return null and change nothing, so the destructor's
        // restore is harmless then too.
        m_set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CCommaLocaleScope() { std::setlocale(LC_ALL, m_found.c_str()); }
    // A copy would restore the locale a second time, perhaps after someone else had changed it.
    CCommaLocaleScope(const CCommaLocaleScope&) = delete;
    CCommaLocaleScope& operator=(const CCommaLocaleScope&) = delete;

    bool IsSet() const { return m_set; }

private:
    const std::string m_found;
    bool m_set = false;
};

TEST(CommaLocaleScope, PutsBackTheLocaleItFound)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A locale of mixed categories, as a program that sets some of them runs in.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // With categories that differ, this string describes each of them, and setlocale takes it back
    // as a whole.
    const std::string found = std::setlocale(LC_ALL, nullptr);
    {
        const CCommaLocaleScope comma;
        EXPECT_TRUE(comma.IsSet());
    }
    const std::string after = std::setlocale(LC_ALL, nullptr);
    // Undoes this test's own LC_CTYPE change, so that later tests in the process start from the
    // locale they would have had without it.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(after, found);
}

// The program runs under the user's locale (the UI toolkit sets it): number text must not follow it.
class NumberTextInCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(locale.IsSet()) << "locale de_DE.UTF-8 missing: tools/setup.sh generates it with localedef";
        char probe[16];
        // Proves that the comma is really in force; otherwise the tests below could pass without
        // showing anything. A fatal failure in SetUp keeps the test body from running.
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale has no decimal comma";
    }

    // GoogleTest builds a new fixture for each test, so the locale is set before SetUp and put
    // back when the fixture is destroyed.
    const CCommaLocaleScope locale;
};

TEST_F(NumberTextInCommaLocale, ParsingIgnoresTheLocale)
{
    EXPECT_EQ(GT::ToDouble("2.5"), 2.5);
    // The comma is this locale's decimal separator, yet the number still ends before it: 2.0 and
    // not 2.5.
    EXPECT_EQ(GT::ToDouble("2,5"), 2.0);
    EXPECT_EQ(GT::ToDouble("-1.25e2"), -125.0);
    EXPECT_EQ(GT::ToDouble("-0x2.4"), -2.25);
    EXPECT_EQ(GT::ToLong(" -0x10"), -16);
    Platform::Point point;
    EXPECT_TRUE(GT::ParsePoint("1,2", &point));
    EXPECT_EQ(point, (Platform::Point{1, 2}));
}

TEST_F(NumberTextInCommaLocale, FormattingIgnoresTheLocaleAndLeavesItInPlace)
{
    EXPECT_EQ(GT::FormatDouble(2.5, 0, 2, 0), "2.50");
    EXPECT_EQ(GT::FormatDouble(3.0, 0, 3, 5), "3.0");
    EXPECT_EQ(GT::FormatDouble(2.5, 2, 3, 0), "0x2.800");
    EXPECT_EQ(GT::Format("%.1f|%g|%e", 1.5, 0.25, 1000.0), "1.5|0.25|1.000000e+03");
    EXPECT_EQ(GT::FormatLong(-10, 0), "-10");
    // The caller's own formatting still follows the locale afterwards.
    char after[16];
    // Would print a point if one of the calls above had switched the locale and not put it back.
    std::snprintf(after, sizeof after, "%.1f", 1.5);
    EXPECT_STREQ(after, "1,5");
}

} // namespace
