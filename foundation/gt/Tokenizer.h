#pragma once

#include <string>
#include <vector>

namespace GT {

// Splits a text at a separator character or at any of several separator strings. Double-quoted sections and
// the escape pairs \" and \\ never split; quotes and backslashes stay in the tokens for the caller to remove.
// A separator at the very end gives a final empty token, and an empty text one empty token. With merge set, a
// run of adjacent separators counts as one.
//
// Tokens point into the tokenizer's own copy of the text: they stay valid until the next Tokenize or the
// tokenizer's end.
class CTokenizer
{
public:
    // The separator character that selects the separator strings instead; it can never be a separator itself.
    static constexpr char kStringMode = '\xFF';

    CTokenizer(const char* text, char separator, bool merge = false);
    CTokenizer(const std::string& text, char separator, bool merge = false);
    CTokenizer(const char* text, const std::vector<std::string>& separators, bool merge = false);
    CTokenizer(const std::string& text, const std::vector<std::string>& separators, bool merge = false);
    CTokenizer(const char* text, const std::string& separator, bool merge = false);
    CTokenizer(const std::string& text, const std::string& separator, bool merge = false);
    CTokenizer(const char* text, const std::vector<char>& separators, bool merge = false);
    CTokenizer(const std::string& text, const std::vector<char>& separators, bool merge = false);

    CTokenizer(const CTokenizer&) = delete;
    CTokenizer& operator=(const CTokenizer&) = delete;
    CTokenizer(CTokenizer&&) noexcept = default;
    CTokenizer& operator=(CTokenizer&&) noexcept = default;

    // Take effect at the next Tokenize. SetSeparator drops the separator strings; SetSeparators switches to
    // string mode, where the first matching string in list order wins and an empty string never matches.
    void SetSeparator(char separator, bool merge);
    void SetSeparators(const std::vector<std::string>& separators, bool merge);

    // A null text counts as empty.
    void Tokenize(const char* text);
    void Tokenize(const std::string& text) { Tokenize(text.c_str()); }

    int GetCount() const { return static_cast<int>(m_tokens.size()); }
    // The token at index, or fallback when there is none.
    const char* GetToken(int index, const char* fallback = "") const;

private:
    // Length of the separator that starts at position, 0 for none.
    std::size_t SeparatorAt(std::size_t position) const;

    std::vector<char> m_text;
    std::vector<const char*> m_tokens;
    char m_separator = ',';
    std::vector<std::string> m_separators;
    bool m_merge = false;
};

} // namespace GT
