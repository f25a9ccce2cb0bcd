#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// The bytes of a 24-bit BMP file whose pixel (x, y), counted from the top-left,
// has the colour 0xRRGGBB that `pixel` gives. Tests write their pictures with it.
inline std::string BitmapFile(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
    const int stride = (width * 3 + 3) & ~3;
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    std::string file = "BM";
    le(file, 54 + stride * height, 4);
    le(file, 0, 4);
    le(file, 54, 4);
    le(file, 40, 4);
    le(file, width, 4);
    le(file, height, 4);
    le(file, 1, 2);
    le(file, 24, 2);
    le(file, 0, 4);
    le(file, stride * height, 4);
    le(file, 2835, 4);
    le(file, 2835, 4);
    le(file, 0, 4);
    le(file, 0, 4);
    for (int row = height - 1; row >= 0; --row) {  // bottom-up
        std::string line;
        for (int x = 0; x < width; ++x) {
            le(line, pixel(x, row), 3);  // blue, green, red
        }
        line.resize(stride, '\0');
        file += line;
    }
    return file;
}

}  // namespace Platform
