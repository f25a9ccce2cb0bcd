#pragma once

// Picture files generated for tests and benchmarks: no test framework here.

#include <cstdint>
#include <string>
#include <vector>

// A coloured rectangle of a generated picture: [left, right) x [top, bottom).
struct CPictureArea {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::uint32_t rgb;
};

// A 24-bit bitmap file, white where no area lies; later areas cover earlier ones.
inline std::string BitmapFile(int width, int height, const std::vector<CPictureArea>& areas) {
    const int stride = (width * 3 + 3) & ~3;
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    std::string file = "BM";
    le(file, static_cast<std::uint32_t>(54 + stride * height), 4);
    le(file, 0, 4);
    le(file, 54, 4);
    le(file, 40, 4);
    le(file, static_cast<std::uint32_t>(width), 4);
    le(file, static_cast<std::uint32_t>(height), 4);
    le(file, 1, 2);
    le(file, 24, 2);
    le(file, 0, 4);
    le(file, static_cast<std::uint32_t>(stride * height), 4);
    le(file, 2835, 4);
    le(file, 2835, 4);
    le(file, 0, 4);
    le(file, 0, 4);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up
        std::string line;
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb = 0xFFFFFF;
            for (const CPictureArea& area : areas) {
                if (area.left <= x && x < area.right && area.top <= y && y < area.bottom) {
                    rgb = area.rgb;
                }
            }
            le(line, rgb, 3);  // blue, green, red
        }
        line.resize(static_cast<std::size_t>(stride), '\0');
        file += line;
    }
    return file;
}
