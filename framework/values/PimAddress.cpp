/*
 * Converts between linear address numbers and their byte form, and does the range arithmetic on
 * such numbers. Script text passes through the hexadecimal scanner into bytes, which are then
 * combined with 7 bits each. Combine and Split carry both the 7-bit and the 8-bit variants, so the
 * two differ only in the width and mask handed in.
 */
#include "framework/values/PimAddress.h"

#include "framework/script/PimScan.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxAddressBytes = 4;

std::uint32_t Combine(const std::vector<std::uint8_t>& bytes, unsigned bitsPerByte) {
    std::uint32_t number = 0;
    for (const std::uint8_t byte : bytes) {
        // Adds instead of masking, so a byte above 0x7F carries into the next: 01 80 gives 128 +
        // 128 = 256.
        number = (number << bitsPerByte) + byte;
    }
    return number;
}

std::vector<std::uint8_t> Split(std::int32_t number, int count, unsigned bitsPerByte, unsigned mask) {
    // The limit of 4 also keeps the largest shift at 24, below the width of the number.
    count = std::clamp(count, 1, 4);
    const auto bits = static_cast<std::uint32_t>(number);
    std::vector<std::uint8_t> bytes;
    for (int i = count - 1; i >= 0; --i) {
        // With 7 bits, 128 becomes 01 00 for a count of 2 but just 00 for a count of 1.
        bytes.push_back(static_cast<std::uint8_t>((bits >> (bitsPerByte * static_cast<unsigned>(i))) & mask));
    }
    return bytes;
}

} // namespace

void CPimAddress::SetFromBytes(const std::vector<std::uint8_t>& bytes) {
    m_number = static_cast<std::int32_t>(Combine(bytes, 7));
}

void CPimAddress::SetFromBytes8(const std::vector<std::uint8_t>& bytes) {
    m_number = static_cast<std::int32_t>(Combine(bytes, 8));
}

std::int32_t CPimAddress::Add(std::int32_t offset) const { return PimWrapAdd(m_number, offset); }

std::vector<std::uint8_t> CPimAddress::ToBytes(int count) const { return Split(m_number, count, 7, 0x7F); }

std::vector<std::uint8_t> CPimAddress::ToBytes8(int count) const { return Split(m_number, count, 8, 0xFF); }

bool PimReadAddressText(std::string_view text, std::int32_t& number) {
    std::vector<std::uint8_t> bytes;
    PimScanHexBytes(text, bytes);
    if (bytes.size() > kMaxAddressBytes) {
        // number keeps its former value here.
        return false;
    }
    CPimAddress address;
    address.SetFromBytes(bytes);
    number = address.Get();
    return true;
}

std::int32_t CPimAddressRange::GetSize() const { return PimWrapSub(m_end, m_begin); }

bool CPimAddressRange::Intersect(const CPimAddressRange& a, const CPimAddressRange& b) {
    // Ranges that do not meet leave begin above end: 0..10 and 20..30 give 20..10 and false.
    m_begin = std::max(a.m_begin, b.m_begin);
    m_end = std::min(a.m_end, b.m_end);
    return m_begin < m_end;
}

bool CPimAddressRange::Unite(const CPimAddressRange& a, const CPimAddressRange& b) {
    // Must come before the assignments, as a or b may be this very range. Ranges 0..10 and 10..20
    // touch, so they are not apart.
    const bool apart = a.m_end < b.m_begin || b.m_end < a.m_begin;
    m_begin = std::min(a.m_begin, b.m_begin);
    m_end = std::max(a.m_end, b.m_end);
    return apart;
}
