#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A device address, offset or size. The device counts addresses in bytes of 7 bits,
// most significant first, so 00 00 01 00 is 128; the number itself is linear and
// offsets add as plain integers. Arithmetic wraps instead of overflowing.
class CPimAddress {
public:
    CPimAddress() = default;
    explicit CPimAddress(std::int32_t number) : m_number(number) {}

    // Combines the bytes with 7 bits each. A byte above 0x7F is not reduced: 01 80 is 256.
    void SetFromBytes(const std::vector<std::uint8_t>& bytes);
    // Combines the bytes with 8 bits each.
    void SetFromBytes8(const std::vector<std::uint8_t>& bytes);

    std::int32_t Add(std::int32_t offset) const;
    // `count` (1 to 4) bytes of 7 bits, most significant first; a smaller count keeps
    // the last bytes of the four.
    std::vector<std::uint8_t> ToBytes(int count) const;
    // The same with 8 bits per byte.
    std::vector<std::uint8_t> ToBytes8(int count) const;

    std::int32_t Get() const { return m_number; }
    void Set(std::int32_t number) { m_number = number; }

private:
    std::int32_t m_number = 0;
};

// Reads an address or size text of the script ("00 01 20 00"). At most four bytes
// are accepted: more would not fit a device address and could not be told apart
// from a wrapped number. False for longer texts; the empty text is 0.
bool PimReadAddressText(std::string_view text, std::int32_t& number);

// Half-open range of address numbers: begin inclusive, end exclusive.
class CPimAddressRange {
public:
    CPimAddressRange() = default;
    CPimAddressRange(std::int32_t begin, std::int32_t end) : m_begin(begin), m_end(end) {}

    void Set(std::int32_t begin, std::int32_t end) {
        m_begin = begin;
        m_end = end;
    }
    void Get(std::int32_t& begin, std::int32_t& end) const {
        begin = m_begin;
        end = m_end;
    }
    std::int32_t GetBegin() const { return m_begin; }
    std::int32_t GetEnd() const { return m_end; }
    std::int32_t GetSize() const;

    bool Contains(std::int32_t address) const { return m_begin <= address && address < m_end; }
    bool ContainsRange(const CPimAddressRange& other) const {
        return m_begin <= other.m_begin && other.m_end <= m_end;
    }
    bool Overlaps(const CPimAddressRange& other) const { return m_begin < other.m_end && other.m_begin < m_end; }
    // This range becomes the common part of a and b; true when it is not empty.
    bool Intersect(const CPimAddressRange& a, const CPimAddressRange& b);
    // This range becomes the hull of a and b; true when a and b neither overlap nor touch.
    bool Unite(const CPimAddressRange& a, const CPimAddressRange& b);

    friend bool operator==(const CPimAddressRange&, const CPimAddressRange&) = default;

private:
    std::int32_t m_begin = 0;
    std::int32_t m_end = 0;
};

// Wrapping 32-bit arithmetic for address numbers and integer values.
inline std::int32_t PimWrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t PimWrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
