/*
 * Converts byte vectors to integers and to or from strings, and moves them through streams as raw
 * bytes. Both integer conversions share Combine and differ only in how they narrow its 32 unsigned
 * bits.
 */
#include "foundation/gt/Bytes.h"

#include <istream>
#include <ostream>

namespace GT {

namespace {

// Unsigned accumulation: shifting out the high bytes is the intended wrap.
std::uint32_t Combine(const ByteVector& bytes, bool bigEndian) {
    std::uint32_t value = 0;
    // {0x12, 0x34} gives 0x1234 big-endian and 0x3412 otherwise; no bytes give 0.
    if (bigEndian) {
        for (std::uint8_t byte : bytes) {
            value = (value << 8) | byte;
        }
    } else {
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
            value = (value << 8) | *it;
        }
    }
    return value;
}

}  // namespace

std::int32_t BytesToLong(const ByteVector& bytes, bool bigEndian) {
    return static_cast<std::int32_t>(Combine(bytes, bigEndian));
}

std::int16_t BytesToShort(const ByteVector& bytes, bool bigEndian) {
    // Keeps the low 16 bits, so big-endian FF FE is -2 here but 65534 from BytesToLong.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Combine(bytes, bigEndian)));
}

std::string BytesToString(const ByteVector& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

ByteVector StringToBytes(const std::string& text) {
    return ByteVector(text.begin(), text.end());
}

bool ReadBytes(std::istream& stream, ByteVector& bytes) {
    // The vector's size on entry is the number of bytes wanted.
    if (bytes.empty()) {
        return true;
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read fails too, with the bytes that did arrive already stored.
    return !stream.fail();
}

bool WriteBytes(std::ostream& stream, const ByteVector& bytes) {
    if (bytes.empty()) {
        return true;
    }
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !stream.fail();
}

}  // namespace GT
