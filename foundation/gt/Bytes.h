#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace GT {

using ByteVector = std::vector<std::uint8_t>;

// Combines the bytes into a number, most significant first when bigEndian,
// else last byte most significant. Of more than four (two) bytes only the
// last four (two) combined remain; no bytes give 0.
std::int32_t BytesToLong(const ByteVector& bytes, bool bigEndian);
std::int16_t BytesToShort(const ByteVector& bytes, bool bigEndian);

// Byte-for-byte copies, NUL bytes included.
std::string BytesToString(const ByteVector& bytes);
ByteVector StringToBytes(const std::string& text);

// Fill or write the whole vector; true when the stream is neither failed nor
// bad afterwards. An empty vector touches nothing and succeeds.
bool ReadBytes(std::istream& stream, ByteVector& bytes);
bool WriteBytes(std::ostream& stream, const ByteVector& bytes);

}  // namespace GT
