/*
 * Gives text a size that can be worked out by hand, so layout code can be tested without real
 * fonts. CreateFont hands out a font that carries its own copy of the cell width, and DrawText
 * stores the text with the face name of the font used.
 */
#pragma once

#include "platform/Installed.h"
#include "platform/TextPainter.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Fonts whose every byte is `cellWidth` pixels wide and whose lines are
// `pixelHeight` + 2 high; drawings are recorded instead of painted.
class CFakeTextPainter final : public ITextPainter {
public:
    class CFont final : public IFont {
    public:
        CFont(std::string face, std::int32_t height, std::int32_t cellWidth)
            : m_face(std::move(face)), m_height(height), m_cellWidth(cellWidth) {}
        std::string GetFaceName() const override { return m_face; }
        std::int32_t GetPixelHeight() const override { return m_height; }
        std::int32_t GetLineHeight() const override { return m_height + 2; }
        // Counts bytes, not characters: "abc" at 5 pixels is 15 wide, and a two-byte UTF-8 letter
        // takes two cells.
        std::int32_t MeasureWidth(std::string_view text) const override {
            return static_cast<std::int32_t>(text.size()) * m_cellWidth;
        }

    private:
        std::string m_face;
        std::int32_t m_height;
        std::int32_t m_cellWidth;
    };

    struct CDrawn {
        std::string text;
        TextDrawing drawing;
        std::string face;
    };

    std::unique_ptr<IFont> CreateFont(const std::string& faceName, std::int32_t pixelHeight) override {
        if (failFonts) {
            return nullptr;
        }
        // The sign of the height is dropped, so -12 and 12 both give a font 12 high with lines of
        // 14.
        return std::make_unique<CFont>(faceName, pixelHeight < 0 ? -pixelHeight : pixelHeight, cellWidth);
    }
    bool DrawText(QPainter* painter, const IFont& font, const TextDrawing& drawing) override {
        // A refused drawing leaves no entry in `drawn`.
        if (!painter && requirePainter) {
            return false;
        }
        drawn.push_back(CDrawn{std::string(drawing.text), drawing, font.GetFaceName()});
        return true;
    }

    std::int32_t cellWidth = 5;
    bool failFonts = false;
    bool requirePainter = false;
    std::vector<CDrawn> drawn;
};

using CTextPainterScope = CInstallScope<ITextPainter>;

}  // namespace Platform
