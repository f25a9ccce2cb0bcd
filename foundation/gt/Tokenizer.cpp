/*
 * Splits a private copy of the text in place: a zero is written over the start of a separator and
 * the token list holds pointers into that copy. The constructors set the separators first and then
 * tokenize, since the scan reads those settings. One pass steps over quoted sections and escape
 * pairs, asks for the separator length at the position reached, and cuts there when it is not
 * zero.
 */
#include "foundation/gt/Tokenizer.h"

#include <cstring>

namespace GT {

namespace {

std::vector<std::string> OneCharacterStrings(const std::vector<char>& separators)
{
    std::vector<std::string> strings;
    strings.reserve(separators.size());
    for (const char c : separators)
        strings.emplace_back(1, c);
    return strings;
}

// Reading at[1] is fine on the last character, because the terminating zero follows it.
bool IsEscapePair(const char* at) { return at[0] == '\\' && (at[1] == '"' || at[1] == '\\'); }

} // namespace

CTokenizer::CTokenizer(const char* text, char separator, bool merge)
{
    SetSeparator(separator, merge);
    Tokenize(text);
}

CTokenizer::CTokenizer(const std::string& text, char separator, bool merge)
    : CTokenizer(text.c_str(), separator, merge)
{
}

CTokenizer::CTokenizer(const char* text, const std::vector<std::string>& separators, bool merge)
{
    SetSeparators(separators, merge);
    Tokenize(text);
}

CTokenizer::CTokenizer(const std::string& text, const std::vector<std::string>& separators, bool merge)
    : CTokenizer(text.c_str(), separators, merge)
{
}

CTokenizer::CTokenizer(const char* text, const std::string& separator, bool merge)
    : CTokenizer(text, std::vector<std::string>{separator}, merge)
{
}

CTokenizer::CTokenizer(const std::string& text, const std::string& separator, bool merge)
    : CTokenizer(text.c_str(), std::vector<std::string>{separator}, merge)
{
}

// Each character becomes a string of length one, so a character list also runs in string mode.
CTokenizer::CTokenizer(const char* text, const std::vector<char>& separators, bool merge)
    : CTokenizer(text, OneCharacterStrings(separators), merge)
{
}

CTokenizer::CTokenizer(const std::string& text, const std::vector<char>& separators, bool merge)
    : CTokenizer(text.c_str(), OneCharacterStrings(separators), merge)
{
}

void CTokenizer::SetSeparator(char separator, bool merge)
{
    m_separator = separator;
    m_separators.clear();
    m_merge = merge;
}

void CTokenizer::SetSeparators(const std::vector<std::string>& separators, bool merge)
{
    m_separator = kStringMode;
    m_separators = separators;
    m_merge = merge;
}

std::size_t CTokenizer::SeparatorAt(std::size_t position) const
{
    // Needs a position no greater than the text length, otherwise the unsigned subtraction wraps.
    const std::size_t left = m_text.size() - 1 - position; // characters before the terminating zero
    if (m_separator != kStringMode)
        return left > 0 && m_text[position] == m_separator ? 1 : 0;
    // List order decides, not length: with "-" before "->", the text "a->b" gives "a" and ">b".
    // The size check keeps memcmp inside the text.
    for (const std::string& separator : m_separators) {
        if (!separator.empty() && separator.size() <= left &&
            std::memcmp(&m_text[position], separator.data(), separator.size()) == 0)
            return separator.size();
    }
    return 0;
}

void CTokenizer::Tokenize(const char* text)
{
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    // Copied aside first: the text may be one of our own tokens.
    std::vector<char> copy(text, text + length);
    copy.push_back('\0');
    m_text.swap(copy);
    char* const s = m_text.data();
    // The first token starts at the text's start whatever stands there, so ",a" gives an empty
    // token and then "a", with merge set too.
    m_tokens.assign(1, s);

    std::size_t p = 0;
    while (p < length) {
        if (s[p] == '"') {
            // Skip the quoted section, closing quote included; escaped quotes inside do not close it.
            ++p;
            while (p < length) {
                if (IsEscapePair(s + p)) {
                    // Cannot pass the end: a pair needs a nonzero second character, so p + 2 is at
                    // most length.
                    p += 2;
                } else if (s[p++] == '"') {
                    break;
                }
            }
            if (p >= length)
                break;
        } else if (IsEscapePair(s + p)) {
            // Step onto the escaped character: an escaped backslash still separates when the separator is a
            // backslash, which is how doubled backslashes in paths split.
            ++p;
        }

        std::size_t separatorLength = SeparatorAt(p);
        if (separatorLength == 0) {
            ++p;
            continue;
        }
        // Only the separator's first byte becomes zero. That ends the token before it, and the
        // next token starts behind the whole separator.
        s[p] = '\0';
        p += separatorLength;
        // For "a,,b" this moves p from 2 to 3, giving "a" and "b"; without merge the tokens are
        // "a", "" and "b".
        while (m_merge && p < length && (separatorLength = SeparatorAt(p)) != 0)
            p += separatorLength;
        m_tokens.push_back(s + p);
    }
}

const char* CTokenizer::GetToken(int index, const char* fallback) const
{
    if (index < 0 || index >= GetCount())
        return fallback;
    return m_tokens[static_cast<std::size_t>(index)];
}

} // namespace GT
