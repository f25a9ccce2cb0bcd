/*
 * Checks the scanners that turn attribute text into numbers, pairs, rectangles, colors, bytes and
 * lists. Nearly all tests walk a table of texts and fill the output with a known value first, so
 * that a changed, replaced or extended output can be told apart. Together they fix three habits:
 * numbers wrap instead of failing, text after a number is often ignored, and list scanners append
 * where the hex scanner replaces.
 */
#include "framework/script/PimScan.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

TEST(PimScanLong, ReadsTheScriptsIntegerSyntax) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // The prefix picks the base: 0x is hexadecimal, a leading 0 octal. So "017" is 8 + 7 = 15,
    // while "018" stops at the 8 and gives 1. "0x" without digits still counts as the number 0.
    // Blanks may precede the sign but not follow it, which is why "- 5" fails.
    const Case cases[] = {
        {"42", 42},
        {"  \t\n-17", -17},
        {"+5", 5},
        {"0x1F", 31},
        {"0X1f", 31},
        {"017", 15},
        {"018", 1},      // octal stops at 8
        {"09", 0},
        {"0", 0},
        {"0x", 0},
        {"12abc", 12},   // what follows the number is ignored
        {"7,8", 7},
        {"0xFFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"4294967297", 1},  // wraps modulo 2^32
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"x10", std::nullopt},
    };
    for (const auto& c : cases) {
        // A start value that no case expects, so a failed scan that wrote anything would show.
        std::int32_t value = 12345;
        const bool ok = PimScanLong(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, 12345) << "failed scan changed the value: " << c.text;
        }
    }
}

TEST(PimScanLong, WrapsLikeA32BitAccumulator) {
    // 10^23 mod 2^32, computed independently of the scanner.
    std::uint32_t expected = 1;
    for (int i = 0; i < 23; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the product stays correct in its
        // low 32 bits; a signed product would overflow.
        expected *= 10u;
    }
    std::int32_t value = 0;
    ASSERT_TRUE(PimScanLong("100000000000000000000000", value));
    EXPECT_EQ(static_cast<std::uint32_t>(value), expected);
}

TEST(PimScanPairs, CommaMustFollowTheFirstNumberDirectly) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t first, second;
    };
    // Leading white space belongs to the number scan, so "1, 2" passes, but a blank before the
    // comma does not. A third number is ignored.
    const Case cases[] = {
        {"1,2", true, 1, 2},
        {"1, 2", true, 1, 2},
        {" -3,\t0x10", true, -3, 16},
        {"1,2,3", true, 1, 2},
        {"1 ,2", false, 0, 0},
        {"1;2", false, 0, 0},
        {"1", false, 0, 0},
        {"1,", false, 0, 0},
        {",2", false, 0, 0},
    };
    for (const auto& c : cases) {
        CPimPoint point;
        CPimSize size;
        std::int32_t a = 0, b = 0;
        EXPECT_EQ(PimScanPoint(c.text, point), c.ok) << c.text;
        EXPECT_EQ(PimScanSize(c.text, size), c.ok) << c.text;
        EXPECT_EQ(PimScanLongPair(c.text, a, b), c.ok) << c.text;
        // After a failure the outputs are not compared, so this test makes no promise about their
        // content.
        if (c.ok) {
            EXPECT_EQ(point, (CPimPoint{c.first, c.second})) << c.text;
            EXPECT_EQ(size, (CPimSize{c.first, c.second})) << c.text;
            EXPECT_EQ(a, c.first);
            EXPECT_EQ(b, c.second);
        }
    }
}

TEST(PimScanRect, NeedsAllFourNumbers) {
    CPimRect rect;
    ASSERT_TRUE(PimScanRect("10, 20,0x1e,040", rect));
    // Each number chooses its own base: 0x1e is 30 and the octal 040 is 32.
    EXPECT_EQ(rect, (CPimRect{10, 20, 30, 32}));
    const CPimRect before = rect;
    // Three numbers fail with or without a final comma, and the rectangle from the successful scan
    // stays whole.
    EXPECT_FALSE(PimScanRect("1,2,3", rect));
    EXPECT_FALSE(PimScanRect("1,2,3,", rect));
    EXPECT_EQ(rect, before);
}

TEST(PimScanColor, ComponentsAreCutTo16Bits) {
    struct Case {
        const char* text;
        bool ok;
        CPimColor color;
    };
    // Only the low 16 bits of each component survive: -256 becomes 65536 - 256 = 65280, -1 becomes
    // 65535, and 65536 becomes 0.
    const Case cases[] = {
        {"65280,0,32768", true, {65280, 0, 32768}},
        {"-256,-1,65536", true, {65280, 65535, 0}},
        {"0xFF00, 0x8000, 1", true, {65280, 32768, 1}},
        {"1,2", false, {}},
        {"red,0,0", false, {}},
    };
    for (const auto& c : cases) {
        CPimColor color{7, 7, 7};
        EXPECT_EQ(PimScanColor(c.text, color), c.ok) << c.text;
        // A failed scan leaves all three components at 7, even for "1,2", where two numbers could
        // be read.
        EXPECT_EQ(color, (c.ok ? c.color : CPimColor{7, 7, 7})) << c.text;
    }
}

TEST(PimScanHexBytes, BlanksSeparateAndRunsSplitEveryTwoDigits) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    // An odd digit at the end of a run forms a byte of its own, so "123" gives 12 and 03, not 01
    // and 23.
    const Case cases[] = {
        {"00 01 20 00", {0x00, 0x01, 0x20, 0x00}},
        {"123", {0x12, 0x03}},
        {"  7F   80 f ", {0x7F, 0x80, 0x0F}},
        {"aB Cd", {0xAB, 0xCD}},
        {"", {}},
        {"   ", {}},
        // Nothing is checked: letters past F and bytes from 0x80 up still give a value.
        {"G", {0xF0}},       // above F, so read like a lower-case letter: 71 - 87
        {"zz", {0x53}},       // 35 * 16 + 35 = 595, low 8 bits
        {"\x80", {0x50}},     // -128 - 48 = -176, low 8 bits
        {"1\n2", {0xEA, 0x02}},  // only the blank separates: 1 * 16 + (10 - 48)
    };
    for (const auto& c : cases) {
        // The two nines must be gone afterwards: this scanner replaces the vector, and with empty
        // text it leaves it empty.
        std::vector<std::uint8_t> bytes{9, 9};
        EXPECT_TRUE(PimScanHexBytes(c.text, bytes));
        EXPECT_EQ(bytes, c.bytes) << '"' << c.text << '"';
    }
}

TEST(PimScanLongList, EveryItemMustHoldANumber) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::int32_t> values;
    };
    // Text after an item's number is ignored, as in "3 apples", but an item without a number fails
    // the whole list, including the empty one after a final comma.
    const Case cases[] = {
        {"1, 2,0x10,010", true, {1, 2, 16, 8}},
        {" -5", true, {-5}},
        {"3 apples,4", true, {3, 4}},
        {"1,,2", false, {}},
        {"1,2,", false, {}},
        {"", false, {}},
        {"1, ,2", false, {}},
        {"1,a", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> values{99};
        EXPECT_EQ(PimScanLongList(c.text, values), c.ok) << c.text;
        std::vector<std::int32_t> expected{99};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        // Good values are appended after 99. On failure nothing is added, so the 1 in "1,a" must
        // not show up.
        EXPECT_EQ(values, expected) << c.text;
    }
}

TEST(PimScanLongList, ItemsAreAtMost1023Characters) {
    std::vector<std::int32_t> values;
    // The first item is 1022 blanks plus the digit, exactly 1023 characters, and passes. Below,
    // 1023 blanks plus the digit make 1024, which fails and also keeps the leading 1 out of the
    // result.
    EXPECT_TRUE(PimScanLongList(std::string(1022, ' ') + "7,8", values));
    EXPECT_EQ(values, (std::vector<std::int32_t>{7, 8}));
    EXPECT_FALSE(PimScanLongList("1," + std::string(1023, ' ') + "7", values));
    EXPECT_EQ(values, (std::vector<std::int32_t>{7, 8}));
}

TEST(PimScanStringList, TrimsItemsDropsEmptyOnesAndDecodesEscapes) {
    struct Case {
        const char* text;
        std::vector<std::string> scanned;
        std::vector<std::string> split;
    };
    // In the scanned form, \c gives a comma, \s a blank and a double backslash a single one. The
    // results show decoding after splitting and trimming: the decoded comma does not divide "x,y",
    // and the blank of " Lead" is not trimmed. Unknown escapes and a final backslash stay as
    // written, and the split form decodes nothing.
    const Case cases[] = {
        {"a, b ,\tc\n", {"a", "b", "c"}, {"a", "b", "c"}},
        {",, a ,,", {"a"}, {"a"}},
        {"", {}, {}},
        {"x\\cy", {"x,y"}, {"x\\cy"}},
        {"\\sLead, tail\\s", {" Lead", "tail "}, {"\\sLead", "tail\\s"}},
        {"a\\\\b, a\\\\cb", {"a\\b", "a\\cb"}, {"a\\\\b", "a\\\\cb"}},
        {"a\\nb, end\\", {"a\\nb", "end\\"}, {"a\\nb", "end\\"}},
        {"&lt;&amp;, ドラム", {"&lt;&amp;", "ドラム"}, {"&lt;&amp;", "ドラム"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> scanned{"kept"};
        std::vector<std::string> split;
        EXPECT_TRUE(PimScanStringList(c.text, scanned));
        EXPECT_TRUE(PimSplitList(c.text, split));
        // The first entry was there before the scan, so the comparison also proves that items are
        // appended.
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.scanned.begin(), c.scanned.end());
        EXPECT_EQ(scanned, expected) << c.text;
        EXPECT_EQ(split, c.split) << c.text;
    }
}

}  // namespace
