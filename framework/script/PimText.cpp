/*
 * Wraps the GT text helpers for script code and adds quoting, unquoting and length-limited printf
 * formatting. The variadic formatter passes its arguments to the va_list one, where the limit is
 * applied. A result that is too long is shortened once more when the cut falls inside a UTF-8
 * character.
 */
#include "framework/script/PimText.h"

#include "foundation/gt/Text.h"

#include <cstdio>

namespace {

// Length of `text` without a trailing UTF-8 sequence that is missing bytes.
std::size_t CompleteUtf8Length(const char* text, std::size_t length) {
    std::size_t lead = length;
    std::size_t continuation = 0;
    // Steps back over bytes of the form 10xxxxxx. A character has at most three of them, so
    // stopping at four bounds the search even in malformed text.
    while (lead > 0 && continuation < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0u) == 0x80u) {
        --lead;
        ++continuation;
    }
    if (lead == 0) {
        return length;
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    std::size_t expected = 1;
    if ((first & 0xE0u) == 0xC0u) {
        expected = 2;
    } else if ((first & 0xF0u) == 0xE0u) {
        expected = 3;
    } else if ((first & 0xF8u) == 0xF0u) {
        expected = 4;
    } else {
        return length;  // plain ASCII or stray continuation bytes: not ours to judge
    }
    // The lead byte tells how many bytes the character needs. With E3 81 at the end, one
    // continuation byte was counted but three bytes are expected, so 2 < 3 and both are dropped.
    return continuation + 1 < expected ? lead - 1 : length;
}

}  // namespace

bool PimTrim(std::string_view text, std::string& trimmed) { return GT::TrimTo(text, trimmed); }

std::string PimToLower(std::string_view text) { return GT::ToLower(text); }

std::string PimToUpper(std::string_view text) { return GT::ToUpper(text); }

bool PimReplaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                   std::string& result) {
    return GT::ReplaceAll(text, search, replacement, result);
}

std::string PimQuote(std::string_view text, bool force) {
    std::string result;
    result.reserve(text.size() + 2);
    bool needsQuotes = force;
    for (char c : text) {
        // A double quote is escaped but does not by itself cause enclosing: a"b becomes a\"b,
        // while a "b" becomes "a \"b\"".
        if (c == '"') {
            result.push_back('\\');
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            needsQuotes = true;
        }
        result.push_back(c);
    }
    if (needsQuotes) {
        result.insert(result.begin(), '"');
        result.push_back('"');
    }
    return result;
}

std::string PimUnquote(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            result.push_back('"');
            // Skips the quote just written; otherwise the next turn would look at it again. A
            // backslash before anything else is copied as it is.
            ++i;
        } else if (text[i] != '"') {
            result.push_back(text[i]);
        }
    }
    return result;
}

std::string PimFormatStringV(const char* format, va_list arguments) {
    char buffer[kPimFormatLimit + 1];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    if (written < 0) {
        return {};
    }
    std::size_t length = static_cast<std::size_t>(written);
    // vsnprintf returns the length the full text would have had, not what it stored. A 600-byte
    // result therefore arrives here as 600, with 511 bytes in the buffer.
    if (length > kPimFormatLimit) {
        length = CompleteUtf8Length(buffer, kPimFormatLimit);
    }
    return std::string(buffer, length);
}

std::string PimFormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string result = PimFormatStringV(format, arguments);
    va_end(arguments);
    return result;
}
