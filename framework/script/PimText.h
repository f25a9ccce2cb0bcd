#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// Text helpers shared by every reader of script attributes.

// Removes blanks, tabs and line feeds at both ends (a carriage return is kept).
// False, with an empty result, when nothing else remains.
bool PimTrim(std::string_view text, std::string& trimmed);

// ASCII case conversion; bytes of multibyte characters pass unchanged.
std::string PimToLower(std::string_view text);
std::string PimToUpper(std::string_view text);

// Replaces every occurrence from left to right, continuing after each inserted
// replacement, so a replacement that contains the search text is not replaced again.
// True when at least one occurrence was replaced. An empty search text matches nothing.
bool PimReplaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                   std::string& result);

// Puts a backslash before every double quote; encloses the result in double quotes
// when it holds a blank, tab, carriage return or line feed, or when forced.
std::string PimQuote(std::string_view text, bool force);
// Backslash + double quote gives a double quote; every other double quote is dropped.
std::string PimUnquote(std::string_view text);

// Longest text the formatted writers produce; longer results are cut, never overrun.
inline constexpr std::size_t kPimFormatLimit = 511;

// printf into at most kPimFormatLimit bytes. A multibyte character that the limit
// would cut in half is left out whole.
std::string PimFormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PimFormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
