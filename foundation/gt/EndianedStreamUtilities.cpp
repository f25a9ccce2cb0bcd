/*
 * Converts between doubles and 80-bit extended numbers purely on bit patterns, and moves the ten
 * bytes through streams. The two conversion functions work in little-endian layout; the stream
 * methods reverse the whole ten-byte block when the object's order is not native, after reading
 * and before writing. Widening is exact, while narrowing rounds once, to nearest with ties to
 * even.
 */
#include "foundation/gt/EndianedStreamUtilities.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace GT {

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;

// 1.0 arrives as exponent 16383 and significand 2^63, giving seven zero bytes, then 80 FF 3F in
// hex.
void StoreExtended(bool negative, std::uint32_t exponent, std::uint64_t significand, unsigned char bytes[10]) {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(significand >> (8 * i));
    }
    const std::uint32_t top = (negative ? 0x8000u : 0u) | (exponent & 0x7FFFu);
    bytes[8] = static_cast<unsigned char>(top);
    bytes[9] = static_cast<unsigned char>(top >> 8);
}

// significand >> shift, rounded to nearest with ties to even; shift in 1..64.
std::uint64_t ShiftRounded(std::uint64_t significand, int shift) {
    // Shifting a 64-bit value by 64 is undefined, so that case is split by hand: nothing is kept
    // and all bits count as dropped.
    const std::uint64_t kept = shift == 64 ? 0 : significand >> shift;
    const std::uint64_t dropped = shift == 64 ? significand : significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    // With shift 1, 3 is a tie with an odd kept part and rounds up to 2, while 5 is a tie with an
    // even one and stays 2.
    if (dropped > half || (dropped == half && (kept & 1) != 0)) {
        return kept + 1;
    }
    return kept;
}

// Expects bit 63 of bits to be clear, since the sign is only ORed in.
double FromBits(bool negative, std::uint64_t bits) {
    return std::bit_cast<double>(bits | (negative ? std::uint64_t{1} << 63 : 0));
}

}  // namespace

void DoubleToExtended(double value, unsigned char bytes[10]) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kFractionMask;

    if (exponent == 0x7FF) {
        // Infinity keeps just the integer bit; a NaN stays a quiet NaN with its payload.
        const std::uint64_t significand = fraction == 0 ? kIntegerBit : kIntegerBit | kQuietBit | (fraction << 11);
        StoreExtended(negative, 0x7FFF, significand, bytes);
    } else if (exponent == 0 && fraction == 0) {
        StoreExtended(negative, 0, 0, bytes);
    } else if (exponent == 0) {
        // Subnormal: fraction × 2^-1074, normalised so that the integer bit is set.
        const int top = 63 - std::countl_zero(fraction);
        // The smallest subnormal has fraction 1, so top is 0: it is stored with exponent 15309 and
        // significand 2^63.
        StoreExtended(negative, static_cast<std::uint32_t>(top - 1074 + kExtendedBias), fraction << (63 - top), bytes);
    } else {
        // The exponent is rebiased and the implicit leading 1 becomes the explicit integer bit;
        // the 52 fraction bits move up by 11 to sit right below it.
        StoreExtended(negative, static_cast<std::uint32_t>(exponent - kDoubleBias + kExtendedBias),
                      kIntegerBit | (fraction << 11), bytes);
    }
}

double ExtendedToDouble(const unsigned char bytes[10]) {
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) {
        significand = (significand << 8) | bytes[i];
    }
    const std::uint32_t top = bytes[8] | (std::uint32_t{bytes[9]} << 8);
    const bool negative = (top & 0x8000u) != 0;
    const auto exponent = static_cast<int>(top & 0x7FFFu);
    constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;

    if (exponent == 0x7FFF) {
        const std::uint64_t payload = significand & ~kIntegerBit;
        if (payload == 0) {
            return FromBits(negative, kInfinity);
        }
        // Bit 51 is forced on so that a payload held only in the 11 lost low bits still gives a
        // NaN instead of turning into infinity.
        return FromBits(negative, kInfinity | (std::uint64_t{1} << 51) | ((payload >> 11) & kFractionMask));
    }
    // Zero must leave here: it has 64 leading zeros, and the normalising shift below would then be
    // undefined. The sign is kept.
    if (significand == 0) {
        return FromBits(negative, 0);
    }

    // value = significand × 2^power; extended denormals share exponent 1's scale.
    int power = (exponent == 0 ? 1 : exponent) - kExtendedBias - 63;
    const int leading = std::countl_zero(significand);
    significand <<= leading;
    power -= leading;
    const int unbiased = power + 63;  // value = 1.f × 2^unbiased

    if (unbiased > kDoubleBias) {
        return FromBits(negative, kInfinity);
    }
    if (unbiased >= 1 - kDoubleBias) {
        // Cuts the 64-bit significand to the 53 bits of a double, bit 52 being the leading 1 that
        // the mask removes further down.
        std::uint64_t mantissa = ShiftRounded(significand, 11);
        int biased = unbiased + kDoubleBias;
        // Rounding up a run of ones carries into bit 53; halving the mantissa and raising the
        // exponent keeps the same value.
        if (mantissa == (std::uint64_t{1} << 53)) {
            mantissa >>= 1;
            ++biased;
        }
        // That carry can lift the largest exponent, 2046, to 2047, which is the pattern for
        // infinity.
        if (biased >= 0x7FF) {
            return FromBits(negative, kInfinity);
        }
        return FromBits(negative, (static_cast<std::uint64_t>(biased) << 52) | (mantissa & kFractionMask));
    }
    // Below the normal range: a multiple of 2^-1074. A carry into bit 52 gives
    // the smallest normal number, whose bit pattern is exactly that.
    const int shift = -(power + 1074);
    // The shift is at least 12 here. Above 64 the value is less than half of 2^-1074 and rounds to
    // zero; at exactly 64 it can still round up to 1.
    if (shift > 64) {
        return FromBits(negative, 0);
    }
    return FromBits(negative, ShiftRounded(significand, shift));
}

void CEndianedStreamUtilities::ReadExtended(std::istream& stream, double& value) const {
    unsigned char bytes[10];
    if (!stream.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        return;
    }
    // In big-endian order the sign and exponent come first: 44100 is 40 0E AC 44 in hex, followed
    // by six zero bytes.
    ReverseUnlessNative(bytes, sizeof bytes);
    value = ExtendedToDouble(bytes);
}

void CEndianedStreamUtilities::WriteExtended(std::ostream& stream, double value) const {
    unsigned char bytes[10];
    DoubleToExtended(value, bytes);
    ReverseUnlessNative(bytes, sizeof bytes);
    stream.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace GT
