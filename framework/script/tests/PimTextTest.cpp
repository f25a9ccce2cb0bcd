/*
 * Covers the text helpers for trimming, case change, replacing, quoting and bounded formatting.
 * The tests work on literal input and output, mostly in tables whose result string starts as
 * "old", so a result left untouched is noticed. Several cases hold UTF-8 text to show that bytes
 * of multi-byte characters are neither changed nor cut apart.
 */
#include "framework/script/PimText.h"

#include <gtest/gtest.h>

namespace {

TEST(PimTrim, RemovesBlanksTabsAndLineFeedsButKeepsCarriageReturns) {
    struct Case {
        const char* text;
        bool ok;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  a b \t\n", true, "a b"},
        {"\n\tx", true, "x"},
        {"x\r\n", true, "x\r"},
        {"\r", true, "\r"},
        {" \t\n ", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string trimmed = "old";
        // False means that nothing is left after trimming; the output is then empty and does not
        // keep its former text.
        EXPECT_EQ(PimTrim(c.text, trimmed), c.ok) << c.text;
        EXPECT_EQ(trimmed, c.trimmed);
    }
}

TEST(PimCase, ChangesAsciiLettersOnly) {
    EXPECT_EQ(PimToLower("TRUE Äpfel ドラムKIT"), "true Äpfel ドラムkit");
    EXPECT_EQ(PimToUpper("center é ｱz"), "CENTER é ｱZ");
}

TEST(PimReplaceAll, ReplacesLeftToRightWithoutRescanningInsertedText) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        bool replaced;
        const char* result;
    };
    // Inserted text is not searched again: "aa" with a replaced by aa gives "aaaa" and ends.
    // Matches do not overlap: in "aaa" the first two letters become b and the last one stays. An
    // empty search text matches nothing.
    const Case cases[] = {
        {"a-b-c", "-", "+", true, "a+b+c"},
        {"aa", "a", "aa", true, "aaaa"},
        {"aaa", "aa", "b", true, "ba"},
        {"abab", "ab", "", true, ""},
        {"abc", "x", "y", false, "abc"},
        {"abc", "", "y", false, "abc"},
        {"", "a", "b", false, ""},
    };
    for (const auto& c : cases) {
        std::string result = "old";
        EXPECT_EQ(PimReplaceAll(c.text, c.search, c.replacement, result), c.replaced) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
    // Source and result may be the same string.
    std::string self = "x.y";
    EXPECT_TRUE(PimReplaceAll(self, ".", "::", self));
    EXPECT_EQ(self, "x::y");
}

TEST(PimQuote, EscapesQuotesAndQuotesWhiteSpace) {
    EXPECT_EQ(PimQuote("plain", false), "plain");
    EXPECT_EQ(PimQuote("plain", true), "\"plain\"");
    EXPECT_EQ(PimQuote("say \"hi\"", false), "\"say \\\"hi\\\"\"");
    // A quote alone is escaped without enclosing the text; white space is what brings the outer
    // quotes.
    EXPECT_EQ(PimQuote("a\"b", false), "a\\\"b");
    EXPECT_EQ(PimQuote("line\r", false), "\"line\r\"");
    EXPECT_EQ(PimUnquote("\"say \\\"hi\\\"\""), "say \"hi\"");
    // Unquoting drops a bare quote and a backslash with nothing after it.
    EXPECT_EQ(PimUnquote("a\"b\\"), "ab\\");
    for (const char* text : {"", "x y", "q\"uote", "tab\there"}) {
        EXPECT_EQ(PimUnquote(PimQuote(text, false)), text);
    }
}

TEST(PimFormatString, StopsAt511BytesWithoutSplittingACharacter) {
    EXPECT_EQ(PimFormatString("%s %d:%02x", "value", -3, 10), "value -3:0a");
    const std::string ascii(600, 'x');
    EXPECT_EQ(PimFormatString("%s", ascii.c_str()), std::string(511, 'x'));
    // "あ" takes three bytes; at byte 510 only two of them would fit.
    const std::string cut = std::string(509, 'x') + "あ";
    EXPECT_EQ(PimFormatString("%s", cut.c_str()), std::string(509, 'x'));
    // 508 + 3 = 511 bytes fit exactly, so the character stays whole and only the y is lost.
    const std::string fits = std::string(508, 'x') + "あ" + "y";
    EXPECT_EQ(PimFormatString("%s", fits.c_str()), std::string(508, 'x') + "あ");
}

}  // namespace
