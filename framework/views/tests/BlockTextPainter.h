#pragma once

// Text drawn as blocks: every byte but the blank is a cell of the font colour,
// so a picture of a control does not depend on the fonts of the machine. Used
// with golden pictures written as one letter per pixel.

#include "platform/TextPainter.h"
#include "platform/fakes/FakeTextPainter.h"
#include "platform/fakes/PaintSurface.h"

#include <QColor>
#include <QPainter>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBlockTextPainter final : public Platform::ITextPainter {
public:
    // Cells are `cellWidth` wide (the block one pixel narrower) and the font's
    // height high.
    std::unique_ptr<Platform::IFont> CreateFont(const std::string& faceName, std::int32_t pixelHeight) override {
        return std::make_unique<Platform::CFakeTextPainter::CFont>(faceName, pixelHeight < 0 ? -pixelHeight : pixelHeight,
                                                                   cellWidth);
    }
    bool DrawText(QPainter* painter, const Platform::IFont& font, const Platform::TextDrawing& drawing) override {
        drawn.push_back({std::string(drawing.text), drawing.clip});
        if (!painter) {
            return true;
        }
        const QRect clip(drawing.clip.left, drawing.clip.top, drawing.clip.Width(), drawing.clip.Height());
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        if (drawing.opaque) {
            painter->fillRect(clip, ToColor(drawing.background));
        }
        for (std::size_t i = 0; i < drawing.text.size(); ++i) {
            if (drawing.text[i] != ' ') {
                const int x = drawing.origin.x + static_cast<int>(i) * cellWidth;
                painter->fillRect(QRect(x, drawing.origin.y + 1, cellWidth - 1, font.GetPixelHeight()),
                                  ToColor(drawing.color));
            }
        }
        painter->restore();
        return true;
    }

    struct CDrawn {
        std::string text;
        Platform::Rect clip;
    };
    std::int32_t cellWidth = 2;
    std::vector<CDrawn> drawn;

private:
    static QColor ToColor(const Platform::TextColor& c) { return QColor(c.red, c.green, c.blue); }
};

// The pixels of a rectangle of the surface as letters, one row per string; a
// colour without a letter shows as '?'.
inline std::vector<std::string> PictureOf(Platform::CPaintSurface& surface, const Platform::Rect& rect,
                                          const std::map<std::uint32_t, char>& letters) {
    surface.Finish();
    std::vector<std::string> rows;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        std::string row;
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            const auto found = letters.find(surface.GetPixel(x, y) | 0xFF000000u);
            row += found == letters.end() ? '?' : found->second;
        }
        rows.push_back(row);
    }
    return rows;
}
