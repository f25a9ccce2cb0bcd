#pragma once

#include "framework/script/PimColor.h"
#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Readers of script attribute texts. Every integer in the script is read the same
// way: leading white space skipped, an optional sign, decimal digits, "0x" for
// hexadecimal or a leading "0" for octal, and whatever follows the number ignored.
// Numbers are 32-bit and wrap modulo 2^32, so "0xFFFFFFFF" reads as -1.

// True when a number was read.
bool PimScanLong(std::string_view text, std::int32_t& value);

// "x,y": the comma follows the first number directly; blanks may precede the second.
bool PimScanLongPair(std::string_view text, std::int32_t& first, std::int32_t& second);
bool PimScanPoint(std::string_view text, CPimPoint& point);
bool PimScanSize(std::string_view text, CPimSize& size);
// "left,top,right,bottom".
bool PimScanRect(std::string_view text, CPimRect& rect);
// "red,green,blue", each cut to 16 bits (65280 and -256 both give 0xFF00).
bool PimScanColor(std::string_view text, CPimColor& color);

// Hexadecimal bytes separated by white space; two adjacent digits make a byte and a
// third starts the next one. Characters are not checked: each is taken as a digit.
// Always true.
bool PimScanHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes);

// Comma-separated integers appended to `values`. Every item must hold a number and
// be at most 1023 characters long; an empty item (two commas in a row, a trailing
// comma) fails. A failure appends nothing.
bool PimScanLongList(std::string_view text, std::vector<std::int32_t>& values);

// Comma-separated texts appended to `texts`: blanks and control characters around
// each item are removed, empty items dropped, and "\\\\", "\\c" and "\\s" give a
// backslash, a comma and a blank. Always true.
bool PimScanStringList(std::string_view text, std::vector<std::string>& texts);
// Splits like PimScanStringList but keeps backslashes as written.
bool PimSplitList(std::string_view text, std::vector<std::string>& texts);
