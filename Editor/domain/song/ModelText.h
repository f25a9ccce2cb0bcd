#pragma once

#include <string>
#include <string_view>

// Text forms of the numbers the editors show and accept: time signatures,
// pattern numbers ("P001", "S100"), list positions and tempos; and names as the
// device shows them.

// Time-signature code c: numerator (c mod 8) + 1, denominator 1, 2, 4 or 8 from
// c div 8; any other code gives the denominator 255. Either output may be null.
void DecodeTimeSignature(int code, int* numerator, int* denominator);
std::string FormatTimeSignature(int code);

// "P7", "s012", or digits alone in the default bank. Bank 0 holds 327
// patterns, bank 1 holds 100; the number given is clamped into the bank and
// returned counted from 0.
bool ParsePatternText(std::string_view text, int& bank, int& number, int defaultBank);

// Tempo text in beats per minute to tenths, clamped to 25.0 .. 250.0.
bool ParseTempoText(std::string_view text, int& tempo);

std::string FormatPatternNumber(int bank, int number);
std::string FormatListNumber(int n);
std::string FormatTempo(int tempo);

// A name as the device gets it, one rule whether it is typed into a NAME field
// or taken from an imported file's title (UTF-8): every "~" is removed, and every
// other character outside " " .. "}" (a control character, DEL, any non-ASCII
// character, a byte that is no UTF-8) becomes one blank. Neither padded nor cut.
std::string DeviceNameText(std::string_view text);
