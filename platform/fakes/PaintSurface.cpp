/*
 * Draws into a memory image through a painter that is active from construction on. Reading pixels,
 * measuring ink and saving each go through Finish first, so the first of these calls ends drawing
 * for good.
 */
#include "platform/fakes/PaintSurface.h"

#include <QImage>
#include <QPainter>

namespace Platform {

struct CPaintSurface::SImpl {
    QImage image;
    // Declared after image so that it is destroyed first: a painter must not outlive the device it
    // paints on.
    QPainter painter;
    std::uint32_t fill = 0;
};

CPaintSurface::CPaintSurface(std::int32_t width, std::int32_t height, std::uint32_t fill)
    : m_impl(std::make_unique<SImpl>()) {
    m_impl->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_impl->image.fill(QColor::fromRgba(fill));
    m_impl->fill = fill;
    m_impl->painter.begin(&m_impl->image);
}

// Defined here because unique_ptr needs the complete SImpl to delete it.
CPaintSurface::~CPaintSurface() = default;

QPainter* CPaintSurface::GetPainter() { return &m_impl->painter; }

void CPaintSurface::Finish() {
    if (m_impl->painter.isActive()) {
        m_impl->painter.end();
    }
}

std::uint32_t CPaintSurface::GetPixel(std::int32_t x, std::int32_t y) {
    Finish();
    return m_impl->image.pixel(x, y);
}

Rect CPaintSurface::GetInkBounds() {
    Finish();
    Rect bounds{m_impl->image.width(), m_impl->image.height(), -1, -1};
    for (int y = 0; y < m_impl->image.height(); ++y) {
        for (int x = 0; x < m_impl->image.width(); ++x) {
            if (m_impl->image.pixel(x, y) != m_impl->fill) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                // Right and bottom are exclusive: a single differing pixel at (3, 5) gives left 3,
                // top 5, right 4, bottom 6.
                bounds.right = std::max(bounds.right, x + 1);
                bounds.bottom = std::max(bounds.bottom, y + 1);
            }
        }
    }
    // Right is still -1 only if no pixel differed.
    return bounds.right < 0 ? Rect{} : bounds;
}

bool CPaintSurface::Save(const char* path) {
    Finish();
    return m_impl->image.save(QString::fromUtf8(path), "PNG");
}

}  // namespace Platform
