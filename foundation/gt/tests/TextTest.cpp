/*
 * Pins down the byte-level behaviour of the GT text and clamp helpers, mostly through tables of
 * inputs and expected results. The text streamed after an expectation identifies the failing row.
 * Several output objects start with old content, which shows whether a function overwrites it, as
 * trimming and replacing do, or appends to it, as the parsers and splitters do. Odd input such as
 * null pointers, INT_MIN and unclosed quotes has a fixed result here that callers can rely on.
 */
#include "foundation/gt/Clamp.h"
#include "foundation/gt/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The bytes from 0x80 up pass through unchanged, so UTF-8 text is not damaged. '@' and '[' are the
// direct neighbours of 'A' and 'Z' in ASCII and would expose a range that is one too wide.
TEST(Case, ConvertsAsciiLettersOnly)
{
    EXPECT_EQ(GT::ToUpper("abc XYZ 09 \xC3\xA4"), "ABC XYZ 09 \xC3\xA4");
    EXPECT_EQ(GT::ToLower("ABC xyz @[ \xC3\x84"), "abc xyz @[ \xC3\x84");
}

// Results are exactly -1, 0 or 1, not just a sign. Byte 0x80 must sort after 'a' (128 against 97),
// which a comparison of signed chars would turn round. In the "A_" row, folding gives '_' (95)
// against 'Z' (90), hence 1; folding to lower case would compare 95 with 122 and give -1.
TEST(Compare, OrdersBytesUnsignedAndNeverEqualsDistinctTexts)
{
    const struct
    {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    } cases[] = {
        {"a", "b", -1, -1},
        {"b", "a", 1, 1},
        {"same", "same", 0, 0},
        {"ab", "abc", -1, -1},
        {"\x80", "a", 1, 1},
        {"abc", "ABC", 1, 1}, // equal ignoring case: the plain order decides
        {"ABC", "abc", -1, -1},
        {"abd", "ABC", 1, 1},
        {"ABD", "abc", -1, 1},
        {"A_", "az", -1, 1}, // folded to upper case, since '_' lies between the two cases
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::Compare(c.a, c.b), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(GT::CompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
    }
}

// A carriage return is not in the trimmed set, so it stops the trimming: " \r\n" loses the space
// and the line feed and keeps "\r".
TEST(Trim, TakesOffSpacesTabsAndLineFeedsOnly)
{
    EXPECT_EQ(GT::Trim(" \r\n"), "\r");
    EXPECT_EQ(GT::Trim("\t a b \n"), "a b");
    EXPECT_EQ(GT::Trim("x"), "x");
    EXPECT_EQ(GT::TrimSz(" y "), "y");
    EXPECT_EQ(GT::TrimSz(nullptr), "");

    // The result tells whether any text is left. The output is overwritten even when it is false,
    // so no old content survives a blank input.
    std::string out = "old";
    EXPECT_FALSE(GT::TrimTo("\t \n", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(GT::TrimTo("", out));
    EXPECT_TRUE(GT::TrimTo(" z", out));
    EXPECT_EQ(out, "z");
}

// The end is start plus count, and both are then limited to the text: start -2 with count 4 ends
// at 2 and gives "ab". An end before the start means the rest of the text, so 4 with -2 gives
// "ef". The INT_MAX rows need a sum that does not overflow an int, as 1 + INT_MAX would.
TEST(Substrings, ClampStartAndEndIntoTheText)
{
    const struct
    {
        int start;
        int count;
        const char* text;
    } mid[] = {
        {4, -2, "ef"}, // end before start: the rest
        {1, 3, "bcd"},
        {-2, 4, "ab"},
        {10, 2, ""},
        {2, 100, "cdef"},
        {1, INT_MAX, "bcdef"},
        {INT_MIN, INT_MAX, ""},
        {INT_MAX, INT_MIN, ""},
    };
    for (const auto& c : mid)
        EXPECT_EQ(GT::Mid("abcdef", c.start, c.count), c.text) << c.start << " " << c.count;

    EXPECT_EQ(GT::Left("abc", -1), "");
    EXPECT_EQ(GT::Left("abc", 2), "ab");
    EXPECT_EQ(GT::Left("abc", 9), "abc");
    EXPECT_EQ(GT::Right("abc", 5), "abc");
    EXPECT_EQ(GT::Right("abc", 2), "bc");
    EXPECT_EQ(GT::Right("abc", -1), "");
    EXPECT_EQ(GT::Right("abc", INT_MIN), "");
    EXPECT_EQ(GT::Right("abc", INT_MAX), "abc");
}

// Inserted text is not searched again; otherwise replacing "a" by "aa" would never finish. Matches
// do not overlap, so "aaaa" holds "aa" twice. An empty search text matches nothing.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning)
{
    const struct
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
        bool replaced;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", true},
        {"abab", "ab", "", "", true},
        {"aaaa", "aa", "b", "bb", true},
        {"a~b~", "~", "", "ab", true},
        {"abc", "x", "y", "abc", false},
        {"abc", "", "y", "abc", false},
        {"", "a", "b", "", false},
    };
    for (const auto& c : cases) {
        // The output must receive the text even when nothing was replaced, so "stale" may not
        // survive in the rows that return false.
        std::string out = "stale";
        EXPECT_EQ(GT::ReplaceAll(c.text, c.search, c.replacement, out), c.replaced) << c.text;
        EXPECT_EQ(out, c.result) << c.text;
        EXPECT_EQ(GT::ReplaceAllCopy(c.text, c.search, c.replacement), c.result) << c.text;
    }
    // Source and output are the same string here, so the result must not be written over text that
    // is still to be read.
    std::string inPlace = "a.b.c";
    EXPECT_TRUE(GT::ReplaceAll(inPlace, ".", "--", inPlace));
    EXPECT_EQ(inPlace, "a--b--c");
}

// CR LF counts as one break, but LF CR as two, which is why "d\n\re" becomes "d||e". Existing CR
// LF pairs are not doubled when converting to CR LF.
TEST(LineBreaks, EveryKindBecomesTheReplacement)
{
    EXPECT_EQ(GT::ConvertLineBreaks("a\r\nb\rc\nd\n\re\r\n", "|"), "a|b|c|d||e|");
    EXPECT_EQ(GT::ToCrLfLineBreaks("a\nb\r\nc\r"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(GT::ToLfLineBreaks("a\r\n\r\nb"), "a\n\nb");
    EXPECT_EQ(GT::ToCrLineBreaks("a\nb"), "a\rb");
    EXPECT_EQ(GT::ConvertLineBreaks("plain", "|"), "plain");
}

// The order matters in both directions. Escaping '&' last would turn "<" into "&lt;" and then
// "&amp;lt;". Unescaping it first would turn "&amp;lt;" into "&lt;" and then "<". The result tells
// whether anything changed, and the output is filled either way.
TEST(XmlEntities, EscapeAmpersandFirstAndUnescapeItLast)
{
    std::string out;
    EXPECT_TRUE(GT::XmlUnescape("&quot;&apos;&lt;&gt;&amp;", out));
    EXPECT_EQ(out, "\"'<>&");
    EXPECT_EQ(GT::XmlUnescapeCopy("&amp;lt;"), "&lt;");
    EXPECT_TRUE(GT::XmlEscape("<a href=\"x\">&'</a>", out));
    EXPECT_EQ(out, "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
    EXPECT_FALSE(GT::XmlEscape("plain", out));
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(GT::XmlUnescape("a & b", out));
    EXPECT_EQ(out, "a & b");

    // Escaping and then unescaping must give back the same text, even if it already looks like an
    // entity.
    for (const char* text : {"&lt;", "a<b>&c", "&amp;quot;\"'", ""})
        EXPECT_EQ(GT::XmlUnescapeCopy(GT::XmlEscapeCopy(text)), text) << text;

    std::string inPlace = "1<2";
    // With false as the last argument the call escapes; source and output may be the same string.
    EXPECT_TRUE(GT::ConvertXmlEntities(inPlace, inPlace, false));
    EXPECT_EQ(inPlace, "1&lt;2");
}

// A backslash is an escape only before a quote or another backslash, so \n stays two characters.
// In the last case the first two backslashes give one and the following \" gives a quote.
TEST(Quoting, EscapesQuotesAndBackslashes)
{
    EXPECT_EQ(GT::EscapeQuotes(R"(a"b\c)"), R"(a\"b\\c)");
    EXPECT_EQ(GT::UnescapeQuotes(R"(a\"b\\c)"), R"(a"b\c)");
    EXPECT_EQ(GT::UnescapeQuotes(R"(a\nb\)"), R"(a\nb\)"); // lone backslashes stay
    EXPECT_EQ(GT::UnescapeQuotes(R"(\\\")"), R"(\")");
}

// A space, tab or carriage return makes quotes necessary; a quote inside the text alone does not,
// so x"y stays as it is unless quoting is forced.
TEST(Quoting, QuotesWhenNeededAndUnquotesEachEndOnItsOwn)
{
    const struct
    {
        const char* text;
        bool always;
        bool escape;
        const char* quoted;
    } quoteCases[] = {
        {"a b", false, false, "\"a b\""},
        {"ab", false, false, "ab"},
        {"ab", true, false, "\"ab\""},
        {"a\tb", false, false, "\"a\tb\""},
        {"a\rb", false, false, "\"a\rb\""},
        {"", true, false, "\"\""},
        {R"(say "hi")", false, true, R"("say \"hi\"")"},
        {R"(x"y)", false, false, R"(x"y)"},
    };
    for (const auto& c : quoteCases)
        EXPECT_EQ(GT::QuoteIfNeeded(c.text, c.always, c.escape), c.quoted) << c.text;
    EXPECT_EQ(GT::Quote("ab", false), "\"ab\"");

    // Each end loses at most one quote, whether or not the other end has one. A text that is a
    // single quote becomes empty, so the same character must not be removed twice. Escapes are
    // resolved only on request.
    const struct
    {
        const char* text;
        bool unescape;
        const char* unquoted;
    } unquoteCases[] = {
        {"\"", false, ""},
        {"\"ab\"", false, "ab"},
        {"ab\"", false, "ab"},
        {"\"ab", false, "ab"},
        {"", false, ""},
        {R"("a\"b")", true, R"(a"b)"},
        {R"("a\"b")", false, R"(a\"b)"},
    };
    for (const auto& c : unquoteCases)
        EXPECT_EQ(GT::Unquote(c.text, c.unescape), c.unquoted) << c.text;
    EXPECT_EQ(GT::UnquoteSz(nullptr, true), "");
    EXPECT_EQ(GT::UnquoteSz("\"q\"", false), "q");

    // Quoting with escapes must be reversible, including for texts that end in a quote or consist
    // of one backslash.
    for (const char* text : {R"(C:\dir\"x")", "plain", "with space", "\\"})
        EXPECT_EQ(GT::Unquote(GT::Quote(text, true), true), text) << text;
}

// A byte has one or two digits, and only spaces separate bytes. Two digits complete a byte at
// once, so "123" keeps 0x12 and fails at the 3. A single digit needs a space or the end behind it,
// so "7g" and "0x12" append nothing.
TEST(ParseHexBytes, ReadsSpaceSeparatedBytesAndKeepsThoseBeforeAFault)
{
    const struct
    {
        const char* text;
        bool ok;
        Bytes bytes;
    } cases[] = {
        {"7F 0 a", true, {0x7F, 0x00, 0x0A}},
        {"  ff   1  ", true, {0xFF, 0x01}},
        {"", true, {}},
        {"   ", true, {}},
        {"123", false, {0x12}},
        {"12 g", false, {0x12}},
        {"12,34", false, {0x12}},
        {"7g", false, {}},
        {"0x12", false, {}},
        {"\t12", false, {}},
    };
    for (const auto& c : cases) {
        Bytes bytes{0xEE}; // appended to, never cleared
        EXPECT_EQ(GT::ParseHexBytes(c.text, bytes), c.ok) << c.text;
        Bytes expected{0xEE};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(bytes, expected) << c.text;
    }
    Bytes bytes;
    // A null text is a failure, unlike an empty one, which is a valid list of no bytes.
    EXPECT_FALSE(GT::ParseHexBytes(static_cast<const char*>(nullptr), bytes));
    EXPECT_TRUE(bytes.empty());
}

// Numbers follow C prefixes: 0x10 is 16 and 010 is 8. Characters after the digits are ignored, so
// "4x" reads as 4, but an item without digits fails, including the empty one after a trailing
// comma. Values read before the failure stay appended. The last two rows mark the length limit: a
// first item of 1023 characters is read, one of 1024 is not.
TEST(ParseLongList, ReadsEveryItemOrFailsAtTheFirstBadOne)
{
    const struct
    {
        std::string text;
        bool ok;
        std::vector<std::int32_t> values;
    } cases[] = {
        {"1, 0x10,-3", true, {1, 16, -3}},
        {"4x,5", true, {4, 5}},
        {"010", true, {8}},
        {"1,2,", false, {1, 2}},
        {"1,,2", false, {1}},
        {"", false, {}},
        {",1", false, {}},
        {"1,a,2", false, {1}},
        {"1, ", false, {1}},
        {std::string(1019, ' ') + "1234", true, {1234}}, // 1023 characters
        {std::string(1020, ' ') + "1234,5", false, {}},  // 1024 characters
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> values{99};
        EXPECT_EQ(GT::ParseLongList(c.text, values), c.ok) << c.text;
        std::vector<std::int32_t> expected{99};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(values, expected) << c.text;
    }
}

// Only the ends of an item are trimmed, so the space in "x y" stays. Bytes from 0x80 up must be
// compared as unsigned, or they would count as controls below the space and be cut off.
TEST(SplitCommaList, TrimsControlsAndSpacesAndDropsEmptyItems)
{
    Strings items{"kept"};
    EXPECT_TRUE(GT::SplitCommaList(" a , ,b,", items));
    EXPECT_EQ(items, (Strings{"kept", "a", "b"}));

    items.clear();
    EXPECT_TRUE(GT::SplitCommaList("\x01x y\x1F,\x82\xA0\x82\xA2,\xE3\x80\x80", items));
    EXPECT_EQ(items, (Strings{"x y", "\x82\xA0\x82\xA2", "\xE3\x80\x80"})); // bytes from 0x80 up are text

    items.clear();
    EXPECT_TRUE(GT::SplitCommaList(std::string(""), items));
    EXPECT_TRUE(items.empty());
    // Null fails here, while SplitEscapedCommaList below accepts it as an empty list.
    EXPECT_FALSE(GT::SplitCommaList(static_cast<const char*>(nullptr), items));
}

// \c stands for a comma and \s for a space. Because trimming comes first, " \sx\s " keeps the two
// escaped spaces and gives " x ". Escapes are read left to right: in \\c the pair gives one
// backslash and the c is plain text, not a comma. Unknown escapes and a trailing backslash stay as
// written.
TEST(SplitEscapedCommaList, ResolvesEscapesAfterTrimming)
{
    Strings items;
    EXPECT_TRUE(GT::SplitEscapedCommaList(R"(a\cb, \sx\s ,c\\d,e\q,\\c, ,)", items));
    EXPECT_EQ(items, (Strings{"a,b", " x ", R"(c\d)", R"(e\q)", R"(\c)"}));

    items.clear();
    EXPECT_TRUE(GT::SplitEscapedCommaList(static_cast<const char*>(nullptr), items));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(GT::SplitEscapedCommaList(std::string("trailing\\"), items));
    EXPECT_EQ(items, (Strings{"trailing\\"}));
}

// ClampBetween takes its bounds in either order, so (5, 10, 0) stays 5. Clamp is called with the
// lower bound first and also works on floating-point values.
TEST(Clamp, BoundsInEitherOrder)
{
    EXPECT_EQ(GT::ClampBetween(5, 10, 0), 5);
    EXPECT_EQ(GT::ClampBetween(-1, 10, 0), 0);
    EXPECT_EQ(GT::ClampBetween(11, 0, 10), 10);
    EXPECT_EQ(GT::Clamp(-3, 0, 7), 0);
    EXPECT_EQ(GT::Clamp(9, 0, 7), 7);
    EXPECT_EQ(GT::Clamp(0.5, 0.0, 1.0), 0.5);
}

} // namespace
