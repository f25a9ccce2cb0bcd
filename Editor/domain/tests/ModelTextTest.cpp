/*
 * Checks the conversions between the model's numbers and the text a user types or sees: time
 * signature codes, pattern numbers such as P007, tempos and device names. The numbers behind the
 * text start at 0 while the shown ones start at 1, and tempos are held in tenths. The two parsers
 * return whether the text was usable and write their outputs just in that case.
 */
#include "Editor/domain/song/ModelText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The low three bits of a code plus 1 are the numerator, and the rest picks the denominator 1, 2,
// 4 or 8. Code 19 is 2 * 8 + 3, so 4/4. Codes outside 0 to 31 still give a numerator, with 255 as
// the denominator.
TEST(TimeSignature, DecodesNumeratorAndDenominator)
{
    struct Case {
        int code, numerator, denominator;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 1, "1/1"}, {7, 8, 1, "8/1"}, {8, 1, 2, "1/2"}, {19, 4, 4, "4/4"},
        {24, 1, 8, "1/8"}, {31, 8, 8, "8/8"}, {32, 1, 255, "1/255"}, {-1, 8, 255, "8/255"},
    };
    for (const Case& c : cases) {
        int numerator = 0;
        int denominator = 0;
        DecodeTimeSignature(c.code, &numerator, &denominator);
        EXPECT_EQ(numerator, c.numerator) << c.code;
        EXPECT_EQ(denominator, c.denominator) << c.code;
        EXPECT_EQ(FormatTimeSignature(c.code), c.text);
    }
    int numerator = 0;
    // Either output may be of no interest; a null denominator is accepted and the numerator is
    // still written.
    DecodeTimeSignature(19, &numerator, nullptr);
    EXPECT_EQ(numerator, 4);
}

TEST(ParsePatternText, ReadsBankAndNumber)
{
    struct Case {
        const char* text;
        int defaultBank;
        bool ok;
        int bank, number;
    };
    const Case cases[] = {
        {"s0", 0, true, 1, 0},      // 0 is clamped up to 1
        {"P007", 1, true, 0, 6},
        {"p1", 1, true, 0, 0},
        {"P400", 1, true, 0, 326},  // clamped to the preset bank's 327
        {"S101", 0, true, 1, 99},   // clamped to the song bank's 100
        {"S100", 0, true, 1, 99},
        {"12", 1, true, 1, 11},     // digits keep the default bank
        {"12", 0, true, 0, 11},
        {"007", 0, true, 0, 6},
        {"P", 1, true, 0, 0},       // nothing readable counts as 0
        {"Pxyz", 1, true, 0, 0},
        {"P 5", 1, true, 0, 4},
        {"S-3", 0, false, 0, 0},
        {"x1", 0, false, 0, 0},
        {"", 0, false, 0, 0},
        {"-3", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 is a value no row expects, so a refused text that still writes an output is noticed.
        int bank = -7;
        int number = -7;
        ASSERT_EQ(ParsePatternText(c.text, bank, number, c.defaultBank), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bank, c.bank) << c.text;
            EXPECT_EQ(number, c.number) << c.text;
        } else {
            EXPECT_EQ(bank, -7) << c.text;
            EXPECT_EQ(number, -7) << c.text;
        }
    }
}

// The range is 25.0 to 250.0 in tenths. A negative tempo is clamped up like a low one, while zero
// and NaN are refused. "0x10" is read as hexadecimal 16 and so rises to 250; read as 0 it would be
// refused.
TEST(ParseTempoText, ClampsToTheDeviceRangeAndRefusesZeroAndNan)
{
    struct Case {
        const char* text;
        bool ok;
        int tempo;
    };
    const Case cases[] = {
        {"120", true, 1200}, {"120.5", true, 1205}, {" 98.7", true, 987}, {"300", true, 2500},
        {"10", true, 250},   {"-120", true, 250},   {"inf", true, 2500},  {"1e3", true, 2500},
        {"0x10", true, 250}, {"0", false, 0},       {"0.0", false, 0},    {"", false, 0},
        {"abc", false, 0},   {"nan", false, 0},     {"NAN", false, 0},    {"-nan", false, 0},
    };
    for (const Case& c : cases) {
        int tempo = -1;
        ASSERT_EQ(ParseTempoText(c.text, tempo), c.ok) << c.text;
        EXPECT_EQ(tempo, c.ok ? c.tempo : -1) << c.text;
    }
}

TEST(ModelTextFormat, FormatsNumbersAsShown)
{
    EXPECT_EQ(FormatTempo(1200), "120.0");
    EXPECT_EQ(FormatTempo(250), "25.0");
    EXPECT_EQ(FormatTempo(1), "0.1");
    // A tempo of 0 shows as nothing, as list number -1 does below.
    EXPECT_EQ(FormatTempo(0), "");
    EXPECT_EQ(FormatPatternNumber(0, 313), "P314");
    EXPECT_EQ(FormatPatternNumber(1, 0), "S001");
    EXPECT_EQ(FormatPatternNumber(1, 65535), "S000"); // taken as 16 bits
    EXPECT_EQ(FormatListNumber(0), "1");
    EXPECT_EQ(FormatListNumber(49), "50");
    EXPECT_EQ(FormatListNumber(-1), "");
}

// The device shows " " .. "}": "~" goes, anything else is one blank per
// character, however many bytes the character takes.
TEST(DeviceNameText, TildesGoAndEachOtherCharacterTheDeviceCannotShowIsOneBlank)
{
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    // The literal with \x7f is split because a hexadecimal escape would take the following c as
    // another digit. The row with \0 gives its length, or the text would end at that byte.
    const Case cases[] = {
        {"Kick 01!", "Kick 01!"},
        {" !AZaz09}", " !AZaz09}"},
        {"\u30c9\u30e9\u30e0", "   "},     // three characters of three bytes
        {"\u30c9\u30e9\u30e001", "   01"},
        {"caf\u00e9", "caf "},             // two bytes
        {"\U0001F941x", " x"},             // four bytes
        {"a~b\x7f" "c\td\ne", "ab c d e"}, // "~" goes; DEL and control characters
        {"~~~", ""},
        {std::string_view("a\0b", 3), "a b"},
        {"\x83h\xa9", " h "},             // Shift_JIS bytes are no UTF-8: one blank each
        {"\xe3\x83", " "},                // a character cut short
        {"\xe3\x83z", " z"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceNameText(c.text), c.shown) << c.text;
}

} // namespace
