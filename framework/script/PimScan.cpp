#include "framework/script/PimScan.h"

#include "foundation/gt/Text.h"

// The script's number and list syntax is the general tools' one; these readers
// only add the framework's shapes and the hex-byte rule of address texts.

bool PimScanLong(std::string_view text, std::int32_t& value) { return GT::ScanLong(std::string(text), value); }

bool PimScanLongPair(std::string_view text, std::int32_t& first, std::int32_t& second) {
    return GT::ParseLongPair(std::string(text), &first, &second);
}

bool PimScanPoint(std::string_view text, CPimPoint& point) { return PimScanLongPair(text, point.x, point.y); }

bool PimScanSize(std::string_view text, CPimSize& size) { return PimScanLongPair(text, size.cx, size.cy); }

bool PimScanRect(std::string_view text, CPimRect& rect) {
    Platform::Rect read;
    if (!GT::ParseRect(std::string(text), &read)) {
        return false;
    }
    rect = {read.left, read.top, read.right, read.bottom};
    return true;
}

bool PimScanColor(std::string_view text, CPimColor& color) {
    // A number holds no comma, so when the first pair reads, its comma is the
    // text's first one and the second and third numbers form the pair after it.
    std::int32_t red = 0, green = 0, blue = 0;
    if (!PimScanLongPair(text, red, green) || !PimScanLongPair(text.substr(text.find(',') + 1), green, blue)) {
        return false;
    }
    color = {static_cast<std::uint16_t>(red), static_cast<std::uint16_t>(green), static_cast<std::uint16_t>(blue)};
    return true;
}

bool PimScanHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Bytes from 0x80 up rank below '9', as they do in a signed char.
    const auto digit = [](char c) -> unsigned {
        const int code = static_cast<signed char>(c);
        const int value = code <= '9' ? code - 48 : code > 'F' ? code - 87 : code - 55;
        return static_cast<unsigned>(value);
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        unsigned value = digit(text[at++]);
        if (at < text.size() && text[at] != ' ') {
            value = value * 16u + digit(text[at++]);
        }
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    }
    return true;
}

bool PimScanLongList(std::string_view text, std::vector<std::int32_t>& values) {
    std::vector<std::int32_t> read;
    if (!GT::ParseLongList(text, read)) {
        return false;
    }
    values.insert(values.end(), read.begin(), read.end());
    return true;
}

bool PimScanStringList(std::string_view text, std::vector<std::string>& texts) {
    return GT::SplitEscapedCommaList(std::string(text), texts);
}

bool PimSplitList(std::string_view text, std::vector<std::string>& texts) {
    return GT::SplitCommaList(std::string(text), texts);
}
