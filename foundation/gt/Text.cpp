/*
 * Handles byte-string text: folding case, comparing, cutting, replacing, escaping, quoting and
 * splitting lists. A few workers carry the rest: Mid serves Left, ReplaceAll serves the entity
 * conversion, ConvertLineBreaks serves the three fixed line-break forms, and SplitTrimmed serves
 * both comma-list splitters. The Copy forms and Trim call the flag-returning form and drop its
 * flag. No state is kept between calls; the entity table is constant. Inputs are views, so a
 * result is built in its own string before it is stored wherever input and output may be the same
 * text.
 */
#include "foundation/gt/Text.h"

#include "foundation/gt/Clamp.h"

#include <array>
#include <cstddef>
#include <utility>

namespace GT {

namespace {

// Plain range tests keep the result independent of the locale and leave bytes from 0x80 up alone,
// so UTF-8 sequences survive folding.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Building a string_view directly from a null pointer is undefined, hence the test.
std::string_view ViewOf(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// Bytes 1 to 32: control characters and the space. Bytes from 0x80 up are text (UTF-8 or Shift_JIS).
bool IsBlankOrControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// Cuts the text at every comma and hands each piece, trimmed of bytes 1 to 32, to add unless it is empty.
template <typename Add>
void SplitTrimmed(std::string_view text, Add add)
{
    // The last piece has no comma after it: find gives npos, substr(0, npos) takes all that
    // remains, and the loop ends after handing it over. "a, ,b" hands over "a" and "b"; the middle
    // piece trims to nothing.
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && IsBlankOrControl(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && IsBlankOrControl(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty())
            add(piece);
        if (comma == std::string_view::npos)
            return;
        text.remove_prefix(comma + 1);
    }
}

// Both views point at string literals, so a row stays valid for the whole run.
struct SXmlEntity
{
    std::string_view entity;
    std::string_view character;
};

// Unescaping walks the rows top down, escaping bottom up, so '&' is always handled on the right side.
constexpr std::array<SXmlEntity, 5> kXmlEntities{{
    {"&quot;", "\""},
    {"&apos;", "'"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&amp;", "&"},
}};

} // namespace

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = AsciiUpper(c);
    return result;
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = AsciiLower(c);
    return result;
}

int Compare(std::string_view a, std::string_view b)
{
    const int result = a.compare(b); // char_traits<char> compares bytes as unsigned
    // string_view::compare promises only the sign, so the result is brought to exactly -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    // Folding goes to upper case, which places '_' (95) after the letters (65 to 90); folding to
    // lower case would order such names differently. "abc" and "ABC" fold alike, and the byte
    // comparison then gives 1 because 'a' is 97 and 'A' is 65.
    const int folded = Compare(ToUpper(a), ToUpper(b));
    return folded != 0 ? folded : Compare(a, b);
}

bool TrimTo(std::string_view text, std::string& out)
{
    constexpr std::string_view kTrimmed = " \t\n";
    const std::size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) {
        out.clear();
        return false;
    }
    // A character outside the trimmed set is known to exist here, so last cannot be npos and is
    // never below first.
    const std::size_t last = text.find_last_not_of(kTrimmed);
    out.assign(text.substr(first, last - first + 1));
    return true;
}

std::string Trim(std::string_view text)
{
    std::string result;
    TrimTo(text, result);
    return result;
}

std::string TrimSz(const char* text) { return Trim(ViewOf(text)); }

std::string Mid(std::string_view text, int start, int count)
{
    const auto size = static_cast<std::int64_t>(text.size());
    const std::int64_t first = ClampBetween<std::int64_t>(start, 0, size);
    // The sum is made in 64 bits, since start + count can exceed an int. The end counts from the
    // unclamped start: on "abcdef", start -2 and count 5 give 0 to 3, "abc". Start 4 and count -1
    // put the end at 3, before the start, and give "ef".
    const std::int64_t end = ClampBetween<std::int64_t>(std::int64_t{start} + count, 0, size);
    if (end < first)
        return std::string(text.substr(static_cast<std::size_t>(first)));
    return std::string(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

std::string Left(std::string_view text, int count) { return Mid(text, 0, count); }

std::string Right(std::string_view text, int count)
{
    // Mid from the length minus count to the end, computed wide so that no count overflows.
    const auto size = static_cast<std::int64_t>(text.size());
    // A count above the length clamps to 0 and gives the whole text; a negative count clamps to
    // the length and gives an empty one.
    const std::int64_t first = ClampBetween<std::int64_t>(size - count, 0, size);
    return std::string(text.substr(static_cast<std::size_t>(first)));
}

bool ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement, std::string& out)
{
    // An empty search text would be found at every position without moving from forward, so the
    // loop below would never end.
    if (search.empty()) {
        out.assign(text);
        return false;
    }
    std::string result;
    bool replaced = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = text.find(search, from);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(from, found - from));
        result.append(replacement);
        // The search resumes behind the match in the source text, so matches never overlap: "aaa"
        // with "aa" replaced by "b" gives "ba".
        from = found + search.size();
        replaced = true;
    }
    result.append(text.substr(from));
    out = std::move(result); // text may be a view of out
    return replaced;
}

std::string ReplaceAllCopy(std::string_view text, std::string_view search, std::string_view replacement)
{
    std::string result;
    ReplaceAll(text, search, replacement, result);
    return result;
}

std::string ConvertLineBreaks(std::string_view text, std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // The LF of a pair is skipped so that CR LF counts as one break. LF followed by CR is
            // two breaks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            result.append(replacement);
        } else {
            result += c;
        }
    }
    return result;
}

std::string ToCrLfLineBreaks(std::string_view text) { return ConvertLineBreaks(text, "\r\n"); }
std::string ToLfLineBreaks(std::string_view text) { return ConvertLineBreaks(text, "\n"); }
std::string ToCrLineBreaks(std::string_view text) { return ConvertLineBreaks(text, "\r"); }

bool ConvertXmlEntities(std::string_view text, std::string& out, bool unescape)
{
    std::string result(text);
    bool replaced = false;
    for (std::size_t row = 0; row < kXmlEntities.size(); ++row) {
        // Escaping must begin with '&', the last row: otherwise the "&lt;" made from '<' would
        // have its own '&' escaped and become "&amp;lt;".
        const SXmlEntity& entry = kXmlEntities[unescape ? row : kXmlEntities.size() - 1 - row];
        if (unescape)
            replaced |= ReplaceAll(result, entry.entity, entry.character, result);
        else
            replaced |= ReplaceAll(result, entry.character, entry.entity, result);
    }
    out = std::move(result);
    return replaced;
}

bool XmlUnescape(std::string_view text, std::string& out) { return ConvertXmlEntities(text, out, true); }
bool XmlEscape(std::string_view text, std::string& out) { return ConvertXmlEntities(text, out, false); }

std::string XmlUnescapeCopy(std::string_view text)
{
    std::string result;
    XmlUnescape(text, result);
    return result;
}

std::string XmlEscapeCopy(std::string_view text)
{
    std::string result;
    XmlEscape(text, result);
    return result;
}

std::string EscapeQuotes(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

std::string UnescapeQuotes(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character behind the backslash is consumed with it and cannot start another escape.
        // A backslash at the very end has nothing to pair with and is kept.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        result += text[i];
    }
    return result;
}

std::string QuoteIfNeeded(std::string_view text, bool always, bool escape)
{
    // Escaping comes before the outer quotes are added, so those stay bare. It adds no white space
    // and so does not affect the test below. An empty text gets quotes only when always is set.
    std::string result = escape ? EscapeQuotes(text) : std::string(text);
    if (always || result.find_first_of(" \t\r\n") != std::string::npos)
        result = '"' + result + '"';
    return result;
}

std::string Quote(std::string_view text, bool escape) { return QuoteIfNeeded(text, true, escape); }

std::string Unquote(std::string_view text, bool unescape)
{
    // The closing quote goes first; a text that is a single '"' is then empty, which the second
    // test has to allow for.
    if (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    return unescape ? UnescapeQuotes(text) : std::string(text);
}

std::string UnquoteSz(const char* text, bool unescape) { return Unquote(ViewOf(text), unescape); }

bool ParseHexBytes(const char* text, std::vector<std::uint8_t>& bytes)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    for (;;) {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            return true;
        const std::uint8_t high = HexDigitValue(*p++);
        if (high > 15)
            return false;
        // A digit followed by a space or the end is a whole byte. Testing for the end here also
        // keeps the pointer from moving past the terminator when the second digit is read.
        if (*p == ' ' || *p == '\0') {
            bytes.push_back(high);
            continue;
        }
        const std::uint8_t low = HexDigitValue(*p++);
        if (low > 15)
            return false;
        // The byte is stored before its follower is checked, so "7FA" fails with 0x7F already
        // appended.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        if (*p != ' ' && *p != '\0')
            return false;
    }
}

bool ParseLongList(std::string_view text, std::vector<std::int32_t>& values)
{
    constexpr std::size_t kMaxItem = 1023;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (item.empty() || item.size() > kMaxItem)
            return false;
        std::int32_t value = 0;
        // ScanLong reads up to a terminator, so the item is copied into a string of its own. Text
        // behind the digits is tolerated: "12abc" appends 12.
        if (!ScanLong(std::string(item), value))
            return false;
        values.push_back(value);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool SplitCommaList(const char* text, std::vector<std::string>& items)
{
    if (text == nullptr)
        return false;
    SplitTrimmed(text, [&items](std::string_view piece) { items.emplace_back(piece); });
    return true;
}

bool SplitEscapedCommaList(const char* text, std::vector<std::string>& items)
{
    // Cutting and trimming happen before the escapes are decoded, so a decoded comma does not
    // split and a decoded space is not trimmed: "a\cb, \sx" gives "a,b" and " x".
    SplitTrimmed(ViewOf(text), [&items](std::string_view piece) {
        std::string item;
        item.reserve(piece.size());
        for (std::size_t i = 0; i < piece.size(); ++i) {
            // At the last character next is '\0', which matches no escape, so a final backslash is
            // kept, as is one before any other letter.
            const char next = i + 1 < piece.size() ? piece[i + 1] : '\0';
            if (piece[i] == '\\' && (next == '\\' || next == 'c' || next == 's')) {
                item += next == 'c' ? ',' : (next == 's' ? ' ' : '\\');
                ++i;
            } else {
                item += piece[i];
            }
        }
        items.push_back(std::move(item));
    });
    return true;
}

} // namespace GT
