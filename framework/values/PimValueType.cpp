/*
 * Turns script text into 32-bit numbers and numbers into packed device bytes and back, steered by
 * one constant table with a row for each type code from int1x7 to data. A parsed number that
 * carries the suffix gets its row's offset added before it is handed out, so packing never has to
 * know how it was written. Packing cuts the number into pieces of the row's bit width and
 * unpacking joins them again. No state is kept between calls, and no number is compared with a
 * range here.
 */
#include "framework/values/PimValueType.h"

#include "foundation/gt/Text.h"

#include <array>

namespace {

struct CTypeInfo {
    std::string_view name;
    std::int32_t size;
    unsigned bitsPerByte;
    std::int32_t signedOffset;
};

// Indexed by type code.
constexpr std::array<CTypeInfo, 9> kTypes = {{
    {"int1x7", 1, 8, 64},
    {"int2x7", 2, 7, 0},
    {"int3x7", 3, 7, 0},
    {"int5x7", 5, 7, 0},
    {"int2x4", 2, 4, 128},
    {"int3x4", 3, 4, 2048},
    {"int4x4", 4, 4, 32768},
    {"string", 0, 0, 0},
    {"", 0, 0, 0}, // data has no script name
}};

// Null for a code beyond the table, such as Unknown; a negative code becomes a huge unsigned index
// and is refused as well.
const CTypeInfo* Info(CPimValueType type) {
    const auto code = static_cast<std::size_t>(type);
    return code < kTypes.size() ? &kTypes[code] : nullptr;
}

// Reads one number at the front of `text`; `rest` is what follows it.
bool ScanNumber(std::string_view text, std::int32_t& number, std::string_view& rest) {
    std::size_t length = 0;
    if (!GT::ScanLongPrefix(text, number, length)) {
        return false;
    }
    // `text` is the function's own copy of the view, so a caller may pass the same variable as
    // input and as `rest`.
    rest = text.substr(length);
    return true;
}

} // namespace

CPimValueType PimValueTypeFromName(std::string_view name) {
    if (name.empty()) {
        return CPimValueType::Int1x7;
    }
    // The search ends at String, so Data can't be reached by name.
    for (std::size_t code = 0; code <= static_cast<std::size_t>(CPimValueType::String); ++code) {
        if (kTypes[code].name == name) {
            return static_cast<CPimValueType>(code);
        }
    }
    return CPimValueType::Unknown;
}

std::int32_t PimValueTypeSize(CPimValueType type) {
    const CTypeInfo* info = Info(type);
    return info ? info->size : 0;
}

bool PimIsIntegerType(CPimValueType type) {
    return type >= CPimValueType::Int1x7 && type <= CPimValueType::Int4x4;
}

int PimValueKind(CPimValueType type) {
    switch (type) {
    case CPimValueType::String:
        return 1;
    case CPimValueType::Data:
        return 2;
    default:
        return 0;
    }
}

std::int32_t PimSignedOffset(CPimValueType type) {
    const CTypeInfo* info = Info(type);
    return info ? info->signedOffset : 0;
}

void PimApplySignedOffset(CPimValueType type, std::int32_t& number) {
    // Added as unsigned, because signed overflow would be undefined; the sum wraps instead. For
    // int2x4, -1 becomes 127.
    number = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) +
                                       static_cast<std::uint32_t>(PimSignedOffset(type)));
}

bool PimParseValueNumber(CPimValueType type, std::string_view text, std::int32_t& number) {
    std::int32_t read = 0;
    std::string_view rest;
    if (!ScanNumber(text, read, rest)) {
        return false;
    }
    if (!rest.empty()) {
        if (rest.front() != 'S') {
            return false;
        }
        PimApplySignedOffset(type, read);
    }
    number = read;
    return true;
}

bool PimParseValueRange(CPimValueType type, std::string_view text, std::int32_t& minimum, std::int32_t& maximum) {
    std::int32_t low = 0, high = 0;
    std::string_view rest;
    if (!ScanNumber(text, low, rest) || rest.empty()) {
        return false;
    }
    bool lowSigned = false;
    if (rest.front() == 'S') {
        lowSigned = true;
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.front() != ',') {
        return false;
    }
    rest.remove_prefix(1);
    if (!ScanNumber(rest, high, rest)) {
        return false;
    }
    bool highSigned = false;
    if (!rest.empty()) {
        if (rest.front() != 'S') {
            return false;
        }
        highSigned = true;
    }
    // The offsets wait until the whole text has been accepted. With int1x7, "-64S,63S" becomes 0
    // to 127, and a failed parse leaves both outputs as they were.
    if (lowSigned) {
        PimApplySignedOffset(type, low);
    }
    if (highSigned) {
        PimApplySignedOffset(type, high);
    }
    minimum = low;
    maximum = high;
    return true;
}

void PimPackInteger(CPimValueType type, std::int32_t number, std::uint8_t* bytes) {
    if (!PimIsIntegerType(type)) {
        return;
    }
    const CTypeInfo& info = *Info(type);
    if (type == CPimValueType::Int1x7) {
        bytes[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(number) & 0xFFu);
        return;
    }
    // Arithmetic shifts of the sign-extended number; int5x7's top byte holds bits 34-28.
    const auto wide = static_cast<std::int64_t>(number);
    const std::uint32_t mask = (1u << info.bitsPerByte) - 1u;
    // The highest piece goes first. For int2x7 and 201, the first shift is 7 and gives 1, the
    // second is 0 and leaves 73, so the bytes are 01 49.
    for (std::int32_t i = 0; i < info.size; ++i) {
        const auto shift = info.bitsPerByte * static_cast<unsigned>(info.size - 1 - i);
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(wide >> shift) & mask);
    }
}

std::int32_t PimUnpackInteger(CPimValueType type, const std::uint8_t* bytes) {
    if (!PimIsIntegerType(type)) {
        return 0;
    }
    const CTypeInfo& info = *Info(type);
    if (type == CPimValueType::Int1x7) {
        return bytes[0];
    }
    const std::uint32_t mask = (1u << info.bitsPerByte) - 1u;
    std::uint32_t number = 0;
    for (std::int32_t i = 0; i < info.size; ++i) {
        // The bytes 01 49 give 1 * 128 + 73 = 201. Types narrower than 32 bits come back without a
        // sign: -1 packed as int2x7 reads as 16383.
        number = (number << info.bitsPerByte) | (bytes[i] & mask);
    }
    return static_cast<std::int32_t>(number);
}
