#pragma once

// Text and number conversion shared by the whole program.
//
// Texts are byte strings (UTF-8 inside the program); no operation here decodes multi-byte characters, and
// case conversion touches ASCII letters only. Numbers are read and written the same way whatever the process
// locale says: the Qt application object switches the C library to the user's locale, and a decimal comma
// must never reach the script, the profile or a device file.
//
// Forms on a character array treat a null pointer as the empty text where they return text, and as a failure
// where they return a success flag. Parsers leave their outputs untouched on failure; the Parse forms write
// only through outputs that are not null, so they double as validity tests. "long" is 32 bits: numbers are
// read modulo 2^32 as their 32-bit pattern, so "0xFFFFFFFF" reads as -1.

#include "platform/Geometry.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GT {

// ---- Reading numbers ----------------------------------------------------------------------------------------

// One integer: optional white space and sign, then decimal, "0x" hexadecimal or leading-zero octal digits.
// Text after the number is ignored; false when no digit is found.
bool ScanLongSz(const char* text, std::int32_t& value);
inline bool ScanLong(const std::string& text, std::int32_t& value) { return ScanLongSz(text.c_str(), value); }

// As ScanLong, and `length` receives how many characters the number took (white space and sign included),
// so that a caller can judge what follows it.
bool ScanLongPrefix(std::string_view text, std::int32_t& value, std::size_t& length);

// As ScanLong, decimal digits only ("0x10" reads as 0).
bool ScanDecimalLongSz(const char* text, std::int32_t& value);
inline bool ScanDecimalLong(const std::string& text, std::int32_t& value)
{
    return ScanDecimalLongSz(text.c_str(), value);
}

// Leading white space skipped; a '-' there is taken off and the rest read as by ScanLong, then negated.
bool ParseSignedInt(const char* text, int* value);
bool ParseSignedLong(const char* text, std::int32_t* value);
// ParseSignedLong's low 16 bits.
bool ParseSignedShort(const char* text, std::int16_t* value);

// A decimal real number ("1e3", "-2.5"), or hexadecimal fixed point: "0x" (any case), a 32-bit integer part
// and up to seven hex digits of fraction in units of 2^-28 ("0x1.8" is 1.5). Fraction digits stop at the first
// character that is not a hex digit, and the fraction text is padded to seven digits, so "0x1.1g" is
// 1 + 2^-28, not 1 + 1/16.
bool ParseDouble(const char* text, double* value);

inline bool ParseSignedInt(const std::string& text, int* value) { return ParseSignedInt(text.c_str(), value); }
inline bool ParseSignedLong(const std::string& text, std::int32_t* value)
{
    return ParseSignedLong(text.c_str(), value);
}
inline bool ParseSignedShort(const std::string& text, std::int16_t* value)
{
    return ParseSignedShort(text.c_str(), value);
}
inline bool ParseDouble(const std::string& text, double* value) { return ParseDouble(text.c_str(), value); }

// The matching Parse result, or 0 when the text does not parse.
int ToInt(const char* text);
std::int32_t ToLong(const char* text);
std::int16_t ToShort(const char* text);
double ToDouble(const char* text);
inline int ToInt(const std::string& text) { return ToInt(text.c_str()); }
inline std::int32_t ToLong(const std::string& text) { return ToLong(text.c_str()); }
inline std::int16_t ToShort(const std::string& text) { return ToShort(text.c_str()); }
inline double ToDouble(const std::string& text) { return ToDouble(text.c_str()); }

// "a,b" and "l,t,r,b" with ScanLong's numbers; white space may stand before a number, not before a comma.
bool ParseLongPair(const char* text, std::int32_t* first, std::int32_t* second);
bool ParsePoint(const char* text, Platform::Point* point);
bool ParseSize(const char* text, Platform::Size* size);
bool ParseRect(const char* text, Platform::Rect* rect);
inline bool ParseLongPair(const std::string& text, std::int32_t* first, std::int32_t* second)
{
    return ParseLongPair(text.c_str(), first, second);
}
inline bool ParsePoint(const std::string& text, Platform::Point* point) { return ParsePoint(text.c_str(), point); }
inline bool ParseSize(const std::string& text, Platform::Size* size) { return ParseSize(text.c_str(), size); }
inline bool ParseRect(const std::string& text, Platform::Rect* rect) { return ParseRect(text.c_str(), rect); }
// As ParseRect, with decimal digits only ("%d,%d,%d,%d"): "010" is 10, and "0x10" reads 0 and stops at the "x".
bool ParseDecimalRect(const char* text, Platform::Rect* rect);
inline bool ParseDecimalRect(const std::string& text, Platform::Rect* rect)
{
    return ParseDecimalRect(text.c_str(), rect);
}

// 0-15 for a hex digit of either case, 255 for anything else.
std::uint8_t HexDigitValue(char c);

// ---- Writing numbers ----------------------------------------------------------------------------------------

// printf-style formatting into a new string of at most 509 characters (longer output is cut);
// a null format gives the empty string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Integer modes: 0 decimal; 1 "0x" and the 32-bit pattern in upper-case hex (-10 is "0xFFFFFFF6");
// 2 signed hex ("-0xA"). Other modes give the empty string. FormatShort sign-extends first.
enum EIntegerTextMode
{
    kIntegerDecimal = 0,
    kIntegerHexPattern = 1,
    kIntegerSignedHex = 2,
};
std::string FormatInt(int value, int mode);
std::string FormatLong(std::int32_t value, int mode);
std::string FormatShort(std::int16_t value, int mode);

// Real modes: 0 decimal with precision digits; 1 and 2 the hexadecimal fixed point that ParseDouble reads,
// with up to seven fraction digits (truncated, never rounded). Mode 2 writes a negative value as "-0x" and
// its magnitude; mode 1 writes its 32-bit two's complement pattern with a positive fraction (-2.25 is
// "0xFFFFFFFD.C"), which reads back as the same value. The hex modes clamp magnitudes of 2^31 and above to
// 2147483647 and write NaN as 0. Other modes give the empty string.
enum EDoubleTextFlags : unsigned
{
    kStripTrailingZeros = 1,     // "2.50" -> "2.5", "3.000" -> "3"
    kIntegralWithoutDecimals = 2, // a value without fraction gets precision 0 ...
    kKeepOneDecimal = 4,          // ... or 1 with this flag; stripping keeps "3.0"
};
std::string FormatDouble(double value, int mode, int precision, unsigned flags);

// ---- Case and comparison ------------------------------------------------------------------------------------

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
// -1, 0 or 1 by unsigned byte order.
int Compare(std::string_view a, std::string_view b);
// Ignores ASCII case, but texts that differ only in case still order by Compare: only equal texts give 0.
int CompareNoCase(std::string_view a, std::string_view b);

// ---- Trimming and substrings --------------------------------------------------------------------------------

// Takes off spaces, tabs and line feeds at both ends (not carriage returns); false, out empty, when nothing is left.
bool TrimTo(std::string_view text, std::string& out);
std::string Trim(std::string_view text);
std::string TrimSz(const char* text);

// The characters from start up to start + count, both clamped into the text; when the end lies before the
// start, the rest of the text from start.
std::string Mid(std::string_view text, int start, int count);
std::string Left(std::string_view text, int count);
std::string Right(std::string_view text, int count);

// ---- Replacement and line breaks ----------------------------------------------------------------------------

// Replaces every occurrence from left to right; inserted text is never searched again. True when at least one
// was replaced. An empty search text replaces nothing. out may be the text itself.
bool ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement, std::string& out);
std::string ReplaceAllCopy(std::string_view text, std::string_view search, std::string_view replacement);

// Every CR LF pair, lone CR and lone LF becomes the replacement.
std::string ConvertLineBreaks(std::string_view text, std::string_view replacement);
std::string ToCrLfLineBreaks(std::string_view text);
std::string ToLfLineBreaks(std::string_view text);
std::string ToCrLineBreaks(std::string_view text);

// ---- XML entities -------------------------------------------------------------------------------------------

// The five predefined entities. Unescaping resolves "&amp;" last, so "&amp;lt;" becomes "&lt;".
// True when anything was replaced. out may be the text itself.
bool ConvertXmlEntities(std::string_view text, std::string& out, bool unescape);
bool XmlUnescape(std::string_view text, std::string& out);
bool XmlEscape(std::string_view text, std::string& out);
std::string XmlUnescapeCopy(std::string_view text);
std::string XmlEscapeCopy(std::string_view text);

// ---- Quoting ------------------------------------------------------------------------------------------------

// '"' becomes '\"' and '\' becomes '\\'.
std::string EscapeQuotes(std::string_view text);
// '\"' becomes '"' and '\\' becomes '\'; any other backslash stays.
std::string UnescapeQuotes(std::string_view text);
// Escapes first when asked; then double quotes around the text when always is set or it holds a space, tab,
// CR or LF.
std::string QuoteIfNeeded(std::string_view text, bool always, bool escape);
std::string Quote(std::string_view text, bool escape);
// Takes off a final and a leading double quote (each on its own), then unescapes when asked.
std::string Unquote(std::string_view text, bool unescape);
std::string UnquoteSz(const char* text, bool unescape);

// ---- Lists --------------------------------------------------------------------------------------------------

// Space-separated bytes of one or two hex digits ("7F 0 a"). Fails at anything else, keeping what was read.
bool ParseHexBytes(const char* text, std::vector<std::uint8_t>& bytes);
inline bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    return ParseHexBytes(text.c_str(), bytes);
}

// Comma-separated ScanLong numbers, appended. An empty item (also a trailing comma or an empty text), an item
// that does not read or one longer than 1023 characters fails; values read before it stay appended.
bool ParseLongList(std::string_view text, std::vector<std::int32_t>& values);

// Appends the comma-separated items, each trimmed of control characters and spaces (bytes 1 to 32) at both
// ends; empty items are dropped. False only for a null text.
bool SplitCommaList(const char* text, std::vector<std::string>& items);
inline bool SplitCommaList(const std::string& text, std::vector<std::string>& items)
{
    return SplitCommaList(text.c_str(), items);
}
// As SplitCommaList, then within each item "\\" is '\', "\c" is ',' and "\s" is a space, so an item can hold a
// comma or keep a space at its ends. Always succeeds (a null text is empty).
bool SplitEscapedCommaList(const char* text, std::vector<std::string>& items);
inline bool SplitEscapedCommaList(const std::string& text, std::vector<std::string>& items)
{
    return SplitEscapedCommaList(text.c_str(), items);
}

} // namespace GT
