#pragma once

#include <cstdint>
#include <string_view>

// How a value is packed into device bytes, most significant first. The integer
// types keep 7 or 4 bits per byte; int1x7 keeps the low 8 bits of the number.
enum class CPimValueType : int {
    Int1x7 = 0,
    Int2x7 = 1,
    Int3x7 = 2,
    Int5x7 = 3,
    Int2x4 = 4,
    Int3x4 = 5,
    Int4x4 = 6,
    String = 7,
    Data = 8, // a sequence of numbers handled by the value class itself
    Unknown = 9,
};

// "int1x7" (also the empty text) ... "string"; names are case-sensitive and any
// other name is Unknown.
CPimValueType PimValueTypeFromName(std::string_view name);
// Bytes of the integer types; 0 for string, data and unknown.
std::int32_t PimValueTypeSize(CPimValueType type);
bool PimIsIntegerType(CPimValueType type);
// 0 integer, 1 string, 2 data; any other type counts as integer.
int PimValueKind(CPimValueType type);

// Numbers written with the suffix "S" are signed numbers kept in offset form: 64 for
// int1x7, 128 for int2x4, 2048 for int3x4, 32768 for int4x4, nothing for the others.
std::int32_t PimSignedOffset(CPimValueType type);
void PimApplySignedOffset(CPimValueType type, std::int32_t& number);

// A number, optionally followed by "S" (anything after the "S" is ignored). Any other
// character after the number, a blank included, fails.
bool PimParseValueNumber(CPimValueType type, std::string_view text, std::int32_t& number);
// "min,max" where either number or both may carry "S". Nothing may stand between a
// number and its comma except the suffix.
bool PimParseValueRange(CPimValueType type, std::string_view text, std::int32_t& minimum, std::int32_t& maximum);

// Packs `number` into the type's bytes (PimValueTypeSize of them); bits beyond the
// type's width are lost. Does nothing for non-integer types.
void PimPackInteger(CPimValueType type, std::int32_t number, std::uint8_t* bytes);
// The number the bytes hold; int5x7 wraps to 32 bits so every number survives.
std::int32_t PimUnpackInteger(CPimValueType type, const std::uint8_t* bytes);
