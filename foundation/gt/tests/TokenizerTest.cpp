/*
 * Checks how GT::CTokenizer cuts text at a character, at one of several characters or at separator
 * strings, with and without merging of neighbouring separators. Each construction or Tokenize call
 * produces the full token list, which TokensOf copies out for comparison. Changed separators are
 * followed by a new Tokenize call, which uses them.
 */
#include "foundation/gt/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Copies the tokens into strings of their own, so a comparison does not depend on the tokenizer's
// storage.
Strings TokensOf(const GT::CTokenizer& tokenizer)
{
    Strings tokens;
    for (int i = 0; i < tokenizer.GetCount(); ++i)
        tokens.emplace_back(tokenizer.GetToken(i));
    return tokens;
}

// Quotes and backslashes stay in the tokens; they only decide where a separator counts. Without
// merging, n separators give n + 1 tokens, so even an empty text gives one. Merging treats a run
// as one separator but does not drop the end: "a;;;b;;" gives "a", "b" and an empty token.
TEST(Tokenizer, SplitsAtACharacterHonouringQuotesAndEscapes)
{
    const struct
    {
        const char* text;
        char separator;
        bool merge;
        Strings tokens;
    } cases[] = {
        {"a,,b", ',', true, {"a", "b"}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"a,", ',', false, {"a", ""}},
        {"", ',', false, {""}},
        {",a", ',', false, {"", "a"}},
        {R"(x,"y,z")", ',', false, {"x", R"("y,z")"}},
        {R"("a\",b",c)", ',', false, {R"("a\",b")", "c"}}, // an escaped quote does not close the section
        {R"("a\\",b)", ',', false, {R"("a\\")", "b"}},   // an escaped backslash does not escape the quote
        {R"("a,b)", ',', false, {R"("a,b)"}},             // an open quote runs to the end
        {R"(a\",b)", ',', false, {R"(a\")", "b"}},        // an escaped quote opens no section
        {R"(a\,b)", ',', false, {R"(a\)", "b"}},          // a backslash escapes only quotes and backslashes
        {"a;;;b;;", ';', true, {"a", "b", ""}},
        {R"(dir\file)", '\\', false, {"dir", "file"}},
        {R"(a\\b)", '\\', false, {R"(a\)", "b"}}, // the second of a doubled backslash separates
        {"a b", GT::CTokenizer::kStringMode, false, {"a b"}}, // no strings given: nothing separates
    };
    for (const auto& c : cases) {
        const GT::CTokenizer tokenizer(c.text, c.separator, c.merge);
        EXPECT_EQ(TokensOf(tokenizer), c.tokens) << c.text;
        // The temporary string is gone before the tokens are read, so the tokenizer must hold the
        // text itself.
        const GT::CTokenizer fromString(std::string(c.text), c.separator, c.merge);
        EXPECT_EQ(TokensOf(fromString), c.tokens) << c.text;
    }
}

// At each position the first listed separator that matches wins, not the longest: with "<" ahead
// of "<>", the text "a<>b" leaves ">b". Merging also joins different separators, so "a;,;b" gives
// two tokens. An empty separator matches nothing.
TEST(Tokenizer, SeparatorStringsMatchInListOrder)
{
    const struct
    {
        const char* text;
        Strings separators;
        bool merge;
        Strings tokens;
    } cases[] = {
        {"a<>b<c", {"<>", "<"}, false, {"a", "b", "c"}},
        {"a<>b<c", {"<", "<>"}, false, {"a", ">b", "c"}},
        {"a;,;b", {";", ","}, true, {"a", "b"}},
        {"a;,;b", {";", ","}, false, {"a", "", "", "b"}},
        {"abc", {""}, false, {"abc"}},
        {"ab", {}, false, {"ab"}},
        {"a--", {"--"}, false, {"a", ""}},
        {"a-", {"--"}, false, {"a-"}}, // a separator cut off by the end does not match
        {R"("x<>y"<>z)", {"<>"}, false, {R"("x<>y")", "z"}},
    };
    for (const auto& c : cases) {
        const GT::CTokenizer tokenizer(c.text, c.separators, c.merge);
        EXPECT_EQ(TokensOf(tokenizer), c.tokens) << c.text;
    }

    // A string is one separator as a whole, so the single '-' stays in the token; a vector of
    // chars separates at each of its characters.
    EXPECT_EQ(TokensOf(GT::CTokenizer("a--b-c", std::string("--"))), (Strings{"a", "b-c"}));
    EXPECT_EQ(TokensOf(GT::CTokenizer(std::string("a;b,c"), std::vector<char>{';', ','})),
              (Strings{"a", "b", "c"}));
}

// Valid indexes run from 0 to the count minus 1. Outside them the caller's fallback comes back,
// even a null one, and an empty string if none is given.
TEST(Tokenizer, GivesTheFallbackOutsideTheTokens)
{
    const GT::CTokenizer tokenizer("a,b", ',');
    ASSERT_EQ(tokenizer.GetCount(), 2);
    EXPECT_STREQ(tokenizer.GetToken(1, "none"), "b");
    EXPECT_STREQ(tokenizer.GetToken(2, "none"), "none");
    EXPECT_STREQ(tokenizer.GetToken(-1, "none"), "none");
    EXPECT_EQ(tokenizer.GetToken(5, nullptr), nullptr);
    EXPECT_STREQ(tokenizer.GetToken(5), "");
}

// A null text counts as an empty one and gives one empty token. Setting a character replaces the
// separator strings set before, and the merge flag changes with each call.
TEST(Tokenizer, RetokenizesWithChangedSeparators)
{
    GT::CTokenizer tokenizer(static_cast<const char*>(nullptr), ',');
    EXPECT_EQ(TokensOf(tokenizer), (Strings{""}));

    tokenizer.SetSeparators({"::"}, true);
    tokenizer.Tokenize("a::::b,c");
    EXPECT_EQ(TokensOf(tokenizer), (Strings{"a", "b,c"}));

    tokenizer.SetSeparator(',', false);
    tokenizer.Tokenize(std::string("a::b,,c"));
    EXPECT_EQ(TokensOf(tokenizer), (Strings{"a::b", "", "c"}));

    // A token of its own as the new text.
    tokenizer.SetSeparator(':', true);
    // The new text may lie in the storage that this call replaces, so it has to be copied before
    // the old tokens are discarded.
    tokenizer.Tokenize(tokenizer.GetToken(0));
    EXPECT_EQ(TokensOf(tokenizer), (Strings{"a", "b"}));
}

// Text this short usually lies inside the std::string object itself, so pointers into it would not
// survive a move; the tokens must still read correctly from the new object.
TEST(Tokenizer, TokensSurviveAMove)
{
    GT::CTokenizer first("x|y", '|');
    const GT::CTokenizer second(std::move(first));
    EXPECT_EQ(TokensOf(second), (Strings{"x", "y"}));
}

} // namespace
