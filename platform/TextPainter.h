#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QPainter;

namespace Platform {

struct TextColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const TextColor&, const TextColor&) = default;
};

// A font chosen by face name and character height in pixels.
class IFont {
public:
    virtual ~IFont() = default;
    virtual std::string GetFaceName() const = 0;
    virtual std::int32_t GetPixelHeight() const = 0;
    // Height of one line of text (ascent plus descent).
    virtual std::int32_t GetLineHeight() const = 0;
    // Advance width of a UTF-8 text drawn on one line.
    virtual std::int32_t MeasureWidth(std::string_view text) const = 0;
};

// One single-line text placed by the caller. Horizontal text has its box's top
// left corner at the origin. Vertical text is turned a quarter to the left and
// runs upwards from the origin, which is its box's bottom left corner; the tops
// of the letters face left.
struct TextDrawing {
    std::string_view text;
    Point origin;
    bool vertical = false;
    TextColor color;
    // Nothing is drawn outside the clip; opaque drawing fills it with the
    // background colour first.
    Rect clip;
    bool opaque = false;
    TextColor background;
};

class ITextPainter {
public:
    virtual ~ITextPainter() = default;
    // The face "DEFAULT" is the application's default user-interface font. A
    // height of 0 keeps that font's size; a negative one counts as its magnitude.
    // Null when no font can be made (no GUI application).
    virtual std::unique_ptr<IFont> CreateFont(const std::string& faceName, std::int32_t pixelHeight) = 0;
    // False, drawing nothing, without a painter or with a font of another painter.
    virtual bool DrawText(QPainter* painter, const IFont& font, const TextDrawing& drawing) = 0;
};

// Fonts and text drawing through QPainter.
class CQtTextPainter final : public ITextPainter {
public:
    std::unique_ptr<IFont> CreateFont(const std::string& faceName, std::int32_t pixelHeight) override;
    bool DrawText(QPainter* painter, const IFont& font, const TextDrawing& drawing) override;
};

// Passing null restores the Qt painter.
ITextPainter& GetTextPainter();
void InstallTextPainter(ITextPainter* painter);

}  // namespace Platform
