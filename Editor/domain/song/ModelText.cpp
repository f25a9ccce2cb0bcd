/*
 * Turns the model's integers into the text the editors show and reads typed text back into them.
 * The model counts patterns and list positions from 0 and keeps tempo in tenths, while the text
 * counts from 1 and shows whole beats with one decimal. Each parser writes its outputs only when
 * it returns true, so the caller's old values survive unreadable input.
 */
#include "Editor/domain/song/ModelText.h"

#include "foundation/gt/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

void DecodeTimeSignature(int code, int* numerator, int* denominator)
{
    // The low three bits are the numerator less one: code 19 gives 3 + 1 = 4 here and 19 / 8 = 2
    // below, so 4/4.
    if (numerator)
        *numerator = (code & 7) + 1;
    if (denominator) {
        // Division rounds toward zero, so codes -7 to -1 would land in case 0 without the test for
        // negatives.
        switch (code < 0 ? -1 : code / 8) {
        case 0: *denominator = 1; break;
        case 1: *denominator = 2; break;
        case 2: *denominator = 4; break;
        case 3: *denominator = 8; break;
        default: *denominator = 255; break;
        }
    }
}

std::string FormatTimeSignature(int code)
{
    int numerator = 0;
    int denominator = 0;
    DecodeTimeSignature(code, &numerator, &denominator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

bool ParsePatternText(std::string_view text, int& bank, int& number, int defaultBank)
{
    if (text.empty())
        return false;
    int parsedBank = defaultBank;
    const char first = text.front();
    if (first == 'P' || first == 'p') {
        parsedBank = 0;
        text.remove_prefix(1);
    } else if (first == 'S' || first == 's') {
        parsedBank = 1;
        text.remove_prefix(1);
    } else if (first < '0' || first > '9') {
        return false;
    }
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    std::int32_t value = 0;
    // Text that cannot be read counts as 0 and is raised to 1 below, so a bank letter followed by
    // such text selects the bank's first pattern.
    if (!GT::ParseSignedLong(std::string(text), &value))
        value = 0;
    // A minus sign can still follow the bank letter or the stripped zeros.
    if (value < 0)
        return false;
    // Out of range moves to the nearest pattern: "S120" becomes 100 and is returned as 99.
    value = std::clamp<std::int32_t>(value, 1, parsedBank == 1 ? 100 : 327);
    bank = parsedBank;
    number = value - 1;
    return true;
}

bool ParseTempoText(std::string_view text, int& tempo)
{
    const double value = GT::ToDouble(std::string(text));
    // NaN would pass the clamp and reach an undefined conversion: it is as
    // unreadable as 0.
    if (value == 0.0 || std::isnan(value))
        return false;
    // The cast drops what is finer than a tenth: 120.57 becomes 1205.
    tempo = static_cast<int>(std::clamp(value * 10.0, 250.0, 2500.0));
    return true;
}

std::string FormatPatternNumber(int bank, int number)
{
    char text[16];
    // The 16-bit cast limits the number to five digits, so the text fits the buffer.
    std::snprintf(text, sizeof text, "%c%03d", bank == 1 ? 'S' : 'P',
                  static_cast<int>(static_cast<std::uint16_t>(number + 1)));
    return text;
}

std::string FormatListNumber(int n)
{
    return n < 0 ? std::string() : std::to_string(n + 1);
}

std::string FormatTempo(int tempo)
{
    if (tempo == 0)
        return {};
    char text[32];
    // to_chars ignores the locale, so the decimal mark stays a point, and it writes no terminating
    // NUL; the string is therefore cut at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, tempo / 10.0, std::chars_format::fixed, 1);
    std::string formatted(text, result.ptr);
    if (formatted.size() < 3)
        formatted.insert(0, 3 - formatted.size(), ' ');
    return formatted;
}

std::string DeviceNameText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i++]);
        if (byte == '~')
            continue;
        if (byte >= ' ' && byte <= '}') {
            shown.push_back(static_cast<char>(byte));
            continue;
        }
        // A multibyte character is one character, shown as one blank.
        std::size_t following = byte >= 0xF0 && byte <= 0xF7 ? 3 : byte >= 0xE0 && byte <= 0xEF ? 2
                              : byte >= 0xC0 && byte <= 0xDF                   ? 1
                                                                               : 0;
        // Only real continuation bytes are taken, so a broken sequence cannot swallow the
        // character after it: E3 81 41 gives one blank and then "A".
        while (following > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            ++i;
            --following;
        }
        shown.push_back(' ');
    }
    return shown;
}
