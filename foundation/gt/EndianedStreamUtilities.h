#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/gt/Endianed.h"

namespace GT {

// The 80-bit extended number (sign, 15-bit exponent biased by 16383, 64-bit
// significand with an explicit integer bit) in little-endian byte layout:
// bytes 0-7 the significand, bytes 8-9 sign and exponent.
void DoubleToExtended(double value, unsigned char bytes[10]);
double ExtendedToDouble(const unsigned char bytes[10]);

// Reads and writes numbers of a stream in the object's byte order. Failures
// show in the stream's state, which the caller tests.
class CEndianedStreamUtilities : public CEndianed {
public:
    explicit CEndianedStreamUtilities(int order) : CEndianed(order) {}

    void ReverseUnlessNative(void* buffer, std::size_t count) const {
        if (!IsNativeByteOrder()) {
            ReverseBytes(buffer, count);
        }
    }

    // 16- and 32-bit integers. A failed read leaves value as it was.
    template <std::integral T>
        requires(sizeof(T) == 2 || sizeof(T) == 4)
    void ReadInteger(std::istream& stream, T& value) const {
        unsigned char bytes[sizeof(T)];
        if (!stream.read(reinterpret_cast<char*>(bytes), sizeof(T))) {
            return;
        }
        ReverseUnlessNative(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
    }

    template <std::integral T>
        requires(sizeof(T) == 2 || sizeof(T) == 4)
    void WriteInteger(std::ostream& stream, T value) const {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        ReverseUnlessNative(bytes, sizeof(T));
        stream.write(reinterpret_cast<const char*>(bytes), sizeof(T));
    }

    // Extended numbers, as AIFF stores its sample rate. A failed read leaves
    // value as it was. Reading rounds to the nearest double; writing is exact.
    void ReadExtended(std::istream& stream, double& value) const;
    void WriteExtended(std::ostream& stream, double value) const;
};

}  // namespace GT
