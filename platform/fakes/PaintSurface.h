#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>

class QPainter;

namespace Platform {

// An in-memory image with an active painter, for tests that draw without a
// display. Pixels read back as 0xAARRGGBB.
class CPaintSurface {
public:
    CPaintSurface(std::int32_t width, std::int32_t height, std::uint32_t fill = 0xFFFFFFFFu);
    ~CPaintSurface();
    CPaintSurface(const CPaintSurface&) = delete;
    CPaintSurface& operator=(const CPaintSurface&) = delete;

    QPainter* GetPainter();
    // Ends painting (further drawing is lost) so that the pixels are final.
    void Finish();
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y);
    // Smallest rectangle holding every pixel that differs from the fill colour;
    // empty (all zero) when there is none.
    Rect GetInkBounds();
    // Saves the image as PNG, to look at a failing test.
    bool Save(const char* path);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

}  // namespace Platform
