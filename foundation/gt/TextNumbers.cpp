#include "foundation/gt/Text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace GT {

namespace {

// The "C" locale as an object, so that number text never follows the process locale.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the "C" locale for the life of the object.
class CCLocaleScope
{
public:
    CCLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CCLocaleScope() { uselocale(m_previous); }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipCSpace(const char* p)
{
    while (IsCSpace(*p))
        ++p;
    return p;
}

// Reads one integer the way "%li" (base 0), "%ld" (base 10) or "%lx" (base 16) does in the "C" locale, and
// keeps its value modulo 2^32: a 32-bit reader keeps the pattern, so "0xFFFFFFFF" is -1. Returns the
// character behind the number, or null when no digit was found.
const char* ReadInteger(const char* p, int base, std::uint32_t& value)
{
    p = SkipCSpace(p);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) < 16;
    if (base == 0)
        base = hexPrefix ? 16 : (p[0] == '0' ? 8 : 10);
    if (base == 16 && hexPrefix)
        p += 2;

    std::uint32_t result = 0;
    const char* start = p;
    for (;; ++p) {
        const unsigned digit = HexDigitValue(*p);
        if (digit >= static_cast<unsigned>(base))
            break;
        result = result * static_cast<std::uint32_t>(base) + digit;
    }
    if (p == start)
        return nullptr;
    value = negative ? 0u - result : result;
    return p;
}

bool ScanOne(const char* text, int base, std::int32_t& value)
{
    std::uint32_t bits = 0;
    if (text == nullptr || ReadInteger(text, base, bits) == nullptr)
        return false;
    value = static_cast<std::int32_t>(bits);
    return true;
}

// The sign rule of the Parse operations: one leading '-' is taken off before the number is read, so "- 5"
// is -5 and "--5" is 5.
bool ParseSigned(const char* text, std::int32_t& value)
{
    if (text == nullptr)
        return false;
    const char* p = SkipCSpace(text);
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::uint32_t bits = 0;
    if (ReadInteger(p, 0, bits) == nullptr)
        return false;
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

// "%li" (base 0) or "%ld" (base 10) numbers separated by single commas: "1,2" and "1, 2" read, "1 ,2" does not.
bool ScanList(const char* text, int base, std::int32_t* values, int count)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*p != ',')
                return false;
            ++p;
        }
        std::uint32_t bits = 0;
        p = ReadInteger(p, base, bits);
        if (p == nullptr)
            return false;
        values[i] = static_cast<std::int32_t>(bits);
    }
    return true;
}

template <typename T>
bool ParseSignedInto(const char* text, T* value)
{
    std::int32_t result = 0;
    if (!ParseSigned(text, result))
        return false;
    if (value != nullptr)
        *value = static_cast<T>(result);
    return true;
}

template <int Count, typename T, typename Make>
bool ParseListInto(const char* text, int base, T* out, Make make)
{
    std::int32_t values[Count];
    if (!ScanList(text, base, values, Count))
        return false;
    if (out != nullptr)
        *out = make(values);
    return true;
}

Platform::Rect RectFromList(const std::int32_t* v)
{
    return Platform::Rect{v[0], v[1], v[2], v[3]};
}

constexpr double kFractionUnit = 1.0 / 268435456.0; // 2^-28: seven hex digits of fraction
constexpr int kFractionDigits = 7;

// Reads what follows "0x": a hex integer taken as a signed 32-bit number, optionally with a fraction of up to
// seven hex digits.
bool ReadHexFixedPoint(const char* p, double& value)
{
    const char* dot = std::strchr(p, '.');
    std::uint32_t integer = 0;
    if (dot == nullptr) {
        if (ReadInteger(p, 16, integer) == nullptr)
            return false;
        value = static_cast<std::int32_t>(integer);
        return true;
    }
    // The integer part ends at the '.', whatever it holds.
    const std::string integerText(p, dot);
    if (ReadInteger(integerText.c_str(), 16, integer) == nullptr)
        return false;

    // The fraction's first seven characters, padded with '0' on the right. Digits stop at the first character
    // that is not a hex digit, which cuts the padding off too: "1g" reads as "1g00000", that is 1 unit.
    char fractionText[kFractionDigits + 1];
    std::size_t n = 0;
    for (const char* f = dot + 1; n < kFractionDigits && *f != '\0'; ++f)
        fractionText[n++] = *f;
    while (n < kFractionDigits)
        fractionText[n++] = '0';
    fractionText[kFractionDigits] = '\0';
    std::uint32_t fraction = 0;
    if (ReadInteger(fractionText, 16, fraction) == nullptr)
        return false;

    value = static_cast<std::int32_t>(integer) + fraction * kFractionUnit;
    return true;
}

// The 32-bit integer a hex mode writes: truncated toward zero, magnitudes of 2^31 and above clamped, NaN 0.
double ClampForHex(double value)
{
    if (std::isnan(value))
        return 0.0;
    if (value >= 2147483648.0)
        return 2147483647.0;
    if (value <= -2147483648.0)
        return -2147483647.0;
    return value;
}

std::string FormatHexDouble(double value, int mode, int precision)
{
    value = ClampForHex(value);
    if (precision <= 0) {
        const auto integer = static_cast<std::int32_t>(value); // truncates toward zero
        return FormatInt(integer, mode == 1 ? kIntegerHexPattern : kIntegerSignedHex);
    }

    std::string text;
    if (mode == 1 && value < 0) {
        // Two's complement fixed point: integer part rounded down, fraction counted upward from it.
        const double integer = std::floor(value);
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(integer));
        const auto fraction = static_cast<std::uint32_t>((value - integer) / kFractionUnit);
        text = Format("0x%X.%0*X", bits, kFractionDigits, fraction);
    } else {
        double integer = 0.0;
        const double fraction = std::modf(value, &integer);
        if (value >= 0)
            text = Format("0x%X.%0*X", static_cast<std::uint32_t>(integer), kFractionDigits,
                          static_cast<std::uint32_t>(fraction / kFractionUnit));
        else
            text = Format("-0x%X.%0*X", static_cast<std::uint32_t>(-integer), kFractionDigits,
                          static_cast<std::uint32_t>(-fraction / kFractionUnit));
    }
    if (precision < kFractionDigits)
        text.resize(text.size() - static_cast<std::size_t>(kFractionDigits - precision));
    return text;
}

} // namespace

std::uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return 255;
}

bool ScanLongSz(const char* text, std::int32_t& value) { return ScanOne(text, 0, value); }

bool ScanLongPrefix(std::string_view text, std::int32_t& value, std::size_t& length)
{
    const std::string copy(text);
    std::uint32_t bits = 0;
    const char* end = ReadInteger(copy.c_str(), 0, bits);
    if (end == nullptr)
        return false;
    value = static_cast<std::int32_t>(bits);
    length = static_cast<std::size_t>(end - copy.c_str());
    return true;
}

bool ScanDecimalLongSz(const char* text, std::int32_t& value) { return ScanOne(text, 10, value); }

bool ParseSignedInt(const char* text, int* value) { return ParseSignedInto(text, value); }
bool ParseSignedLong(const char* text, std::int32_t* value) { return ParseSignedInto(text, value); }
// The low 16 bits, as the conversion to a 16-bit type keeps them.
bool ParseSignedShort(const char* text, std::int16_t* value) { return ParseSignedInto(text, value); }

bool ParseDouble(const char* text, double* value)
{
    if (text == nullptr)
        return false;
    const char* p = SkipCSpace(text);
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    double result = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (!ReadHexFixedPoint(p + 2, result))
            return false;
    } else {
        char* end = nullptr;
        result = strtod_l(p, &end, CLocale());
        if (end == p)
            return false;
    }
    if (value != nullptr)
        *value = result * sign;
    return true;
}

int ToInt(const char* text)
{
    int value = 0;
    return ParseSignedInt(text, &value) ? value : 0;
}

std::int32_t ToLong(const char* text)
{
    std::int32_t value = 0;
    return ParseSignedLong(text, &value) ? value : 0;
}

std::int16_t ToShort(const char* text)
{
    std::int16_t value = 0;
    return ParseSignedShort(text, &value) ? value : 0;
}

double ToDouble(const char* text)
{
    double value = 0.0;
    return ParseDouble(text, &value) ? value : 0.0;
}

bool ParseLongPair(const char* text, std::int32_t* first, std::int32_t* second)
{
    std::int32_t values[2];
    if (!ScanList(text, 0, values, 2))
        return false;
    if (first != nullptr)
        *first = values[0];
    if (second != nullptr)
        *second = values[1];
    return true;
}

bool ParsePoint(const char* text, Platform::Point* point)
{
    return ParseListInto<2>(text, 0, point, [](const std::int32_t* v) { return Platform::Point{v[0], v[1]}; });
}

bool ParseSize(const char* text, Platform::Size* size)
{
    return ParseListInto<2>(text, 0, size, [](const std::int32_t* v) { return Platform::Size{v[0], v[1]}; });
}

bool ParseRect(const char* text, Platform::Rect* rect)
{
    return ParseListInto<4>(text, 0, rect, RectFromList);
}

bool ParseDecimalRect(const char* text, Platform::Rect* rect)
{
    return ParseListInto<4>(text, 10, rect, RectFromList);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string FormatV(const char* format, va_list args)
{
    constexpr std::size_t kMaxLength = 509;
    if (format == nullptr)
        return {};
    char buffer[512];
    int length = 0;
    {
        const CCLocaleScope cLocale;
        length = std::vsnprintf(buffer, kMaxLength + 1, format, args);
    }
    if (length < 0)
        return {};
    return std::string(buffer, std::min(static_cast<std::size_t>(length), kMaxLength));
}

std::string FormatInt(int value, int mode)
{
    const auto bits = static_cast<std::uint32_t>(value);
    switch (mode) {
    case kIntegerDecimal:
        return Format("%d", value);
    case kIntegerHexPattern:
        return Format("0x%X", bits);
    case kIntegerSignedHex:
        return value < 0 ? Format("-0x%X", 0u - bits) : Format("0x%X", bits);
    default:
        return {};
    }
}

std::string FormatLong(std::int32_t value, int mode) { return FormatInt(value, mode); }

std::string FormatShort(std::int16_t value, int mode) { return FormatLong(value, mode); }

std::string FormatDouble(double value, int mode, int precision, unsigned flags)
{
    if (precision > 0 && (flags & kIntegralWithoutDecimals) != 0 && value == std::trunc(value))
        precision = (flags & kKeepOneDecimal) != 0 ? 1 : 0;

    std::string text;
    if (mode == 0)
        text = Format("%.*f", precision, value);
    else if (mode == 1 || mode == 2)
        text = FormatHexDouble(value, mode, precision);

    if (precision > 0 && (flags & kStripTrailingZeros) != 0 && !text.empty()) {
        const std::size_t last = text.find_last_not_of('0');
        text.erase(last == std::string::npos ? 0 : last + 1);
        if (!text.empty() && text.back() == '.') {
            if ((flags & kKeepOneDecimal) != 0)
                text += '0';
            else
                text.pop_back();
        }
    }
    return text;
}

} // namespace GT
