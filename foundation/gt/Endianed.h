#pragma once

#include <algorithm>
#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace GT {

// Byte orders: 0 big-endian, 1 little-endian. Files and device data name their
// order with these numbers; the program itself runs little-endian.
constexpr int kBigEndian = 0;
constexpr int kLittleEndian = 1;
constexpr int kNativeByteOrder = kLittleEndian;

static_assert(std::endian::native == std::endian::little,
              "sample and file conversions assume a little-endian machine");

// Reverses count bytes in place.
inline void ReverseBytes(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::reverse(bytes, bytes + count);
}

// Byte reversal of whole values, as raw bit patterns (never through arithmetic,
// so that float NaNs and denormals keep their bits).
class CEndianness {
public:
    template <class T>
    static T Reversed(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        ReverseBytes(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
};

class IEndianed {
public:
    virtual ~IEndianed() = default;
    virtual void SetByteOrder(int order) = 0;
    virtual int GetByteOrder() const = 0;
    virtual bool IsBigEndian() const { return GetByteOrder() == kBigEndian; }
    virtual bool IsLittleEndian() const { return GetByteOrder() == kLittleEndian; }
};

// Holds a byte order and converts values between it and the native order.
// Sample attributes, chunks and sample buffers derive from it.
class CEndianed : public IEndianed, public CEndianness {
public:
    explicit CEndianed(int order) : m_byteOrder(order) {}

    void SetByteOrder(int order) override { m_byteOrder = order; }
    int GetByteOrder() const override { return m_byteOrder; }

    bool IsNativeByteOrder() const { return m_byteOrder == kNativeByteOrder; }

    float ConvertFloat(float value) const { return IsNativeByteOrder() ? value : Reversed(value); }
    void ConvertFloat(float value, float* out) const { *out = ConvertFloat(value); }

    // Each part reversed on its own; real and imaginary parts keep their places.
    std::complex<float> ConvertComplexFloat(const std::complex<float>& value) const {
        if (IsNativeByteOrder()) {
            return value;
        }
        return {Reversed(value.real()), Reversed(value.imag())};
    }

    // 24-bit samples: order 0 stores the high byte first, any other order the
    // low byte first. Reading extends the sign of bit 23 into the 32-bit value.
    void ReadInt24(const unsigned char* bytes, std::int32_t* out) const { *out = ReadInt24(bytes); }
    std::int32_t ReadInt24(const unsigned char* bytes) const {
        const bool bigEndian = m_byteOrder == kBigEndian;
        const std::uint32_t high = bigEndian ? bytes[0] : bytes[2];
        const std::uint32_t low = bigEndian ? bytes[2] : bytes[0];
        std::uint32_t value = (high << 16) | (std::uint32_t{bytes[1]} << 8) | low;
        if ((high & 0x80) != 0) {
            value |= 0xFF000000u;
        }
        return static_cast<std::int32_t>(value);
    }

    // Stores the low 24 bits of value; the top 8 bits are dropped.
    void WriteInt24(std::int32_t value, unsigned char* bytes) const {
        const auto bits = static_cast<std::uint32_t>(value);
        const auto high = static_cast<unsigned char>(bits >> 16);
        const auto middle = static_cast<unsigned char>(bits >> 8);
        const auto low = static_cast<unsigned char>(bits);
        const bool bigEndian = m_byteOrder == kBigEndian;
        bytes[0] = bigEndian ? high : low;
        bytes[1] = middle;
        bytes[2] = bigEndian ? low : high;
    }
    void WriteInt24(const std::int32_t* value, unsigned char* bytes) const { WriteInt24(*value, bytes); }

private:
    std::int32_t m_byteOrder;
};

}  // namespace GT
