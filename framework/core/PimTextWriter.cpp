/*
 * Turns a script's text writer attributes into a font with colours and alignment, and draws one
 * line of text with it. Read gathers the attributes into a local set and hands them to Create,
 * which makes the font; Draw returns false until that has succeeded. Draw measures the text,
 * shortens it if needed, works out an origin for horizontal or upward-running text and leaves the
 * painting to the platform's text painter.
 */
#include "framework/core/PimTextWriter.h"

#include "framework/script/PimErrorOutput.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimText.h"

#include "foundation/ul/DrawInfo.h"
#include "platform/TextPainter.h"

namespace {

// The text must be written in lower case, because it is compared with lowered input.
struct CChoice {
    const char* text;
    std::int32_t value;
};

// The value of a choice written in any case and with blanks around it.
bool ReadChoice(const std::string& text, std::initializer_list<CChoice> choices, std::int32_t& value) {
    // The value is written only on a match, so a failure leaves the caller's default in place.
    std::string trimmed;
    if (!PimTrim(text, trimmed)) {
        return false;
    }
    const std::string lower = PimToLower(trimmed);
    for (const CChoice& choice : choices) {
        if (lower == choice.text) {
            value = choice.value;
            return true;
        }
    }
    return false;
}

// The format needs exactly two %s: the writer's name, then the text as written.
void Report(const char* format, const std::string& name, const std::string& text) {
    PimWriteErrorTo(PimGetResourceErrorTextOut(), format, name.c_str(), text.c_str());
}

// Colour channels are 16 bits wide here and 8 bits for the painter: 65280 becomes 255, and the low
// byte is dropped.
Platform::TextColor HighBytes(const CPimColor& color) {
    return {static_cast<std::uint8_t>(color.red >> 8), static_cast<std::uint8_t>(color.green >> 8),
            static_cast<std::uint8_t>(color.blue >> 8)};
}

// Start of the last whole UTF-8 character of a non-empty text.
std::size_t LastCharacterStart(std::string_view text) {
    // An empty text would wrap the index. Bytes of the form 10xxxxxx continue a character, so for
    // "aé" (61 C3 A9) the walk goes from index 2 to 1 and stops at C3.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

// Cuts characters off the end until the rest and "..." fit in `room` (at least one
// character stays) and appends "...".
std::string Truncate(std::string_view text, const Platform::IFont& font, std::int32_t room) {
    std::string_view rest = text;
    // With every character 10 wide and room for 65, "ABCDEFGH" shrinks until "ABC..." measures 60.
    // When only one character is left the loop ends even if the result is still too wide.
    while (!rest.empty()) {
        const std::size_t last = LastCharacterStart(rest);
        if (last == 0) {
            break;
        }
        rest = rest.substr(0, last);
        if (font.MeasureWidth(std::string(rest) + "...") < room) {
            break;
        }
    }
    return std::string(rest) + "...";
}

}  // namespace

std::unique_ptr<CPimTextWriter> PimCreateTextWriter() {
    CPimResourceManager* manager = CPimResourceManager::GetInstance();
    IPimResourceFactory* factory = manager ? manager->GetResourceFactory() : nullptr;
    return factory ? factory->CreateTextWriter() : nullptr;
}

bool CPimTextWriter::Read(CPimTags& tags) {
    if (!CPimResource::Read(tags)) {
        return false;
    }
    // Attributes the script omits keep the defaults of this local set. An error return below
    // happens before Create, so a font made earlier is untouched.
    CPimTextWriterAttributes attributes;
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        const std::string& name = tag->name;
        std::int32_t value = 0;
        if (name == "fontFaceName") {
            std::string face;
            // A face name that fails to trim is reported but does not end reading; the face
            // gathered so far stays.
            if (PimTrim(text, face)) {
                attributes.faceName = face;
            } else {
                Report("TextWriter %s fontFaceName is invalid. : %s\n", GetName(), text);
            }
        } else if (name == "verticalFont") {
            if (!ReadChoice(text, {{"true", 1}, {"false", 0}}, value)) {
                Report("TextWriter %s verticalFont is invalid. : %s\n", GetName(), text);
                return false;
            }
            attributes.vertical = value != 0;
        } else if (name == "textAlignmentHorizontal" || name == "textAlignment") {
            // Both spellings write the same field, so the later tag in the list wins. The numbers
            // here and in the other choice lists must match the enumerators of
            // CPimTextWriterAttributes, which Draw switches on.
            if (!ReadChoice(text, {{"left", 0}, {"center", 1}, {"right", 2}}, attributes.horizontalAlignment)) {
                Report("TextWriter %s textAlignmentHorizontal is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "textAlignmentVertical") {
            if (!ReadChoice(text, {{"top", 0}, {"center", 1}, {"bottom", 2}}, attributes.verticalAlignment)) {
                Report("TextWriter %s textAlignmentVertical is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "backgroundMode") {
            if (!ReadChoice(text, {{"opaque", 0}, {"transparent", 1}}, attributes.backgroundMode)) {
                Report("TextWriter %s backgroundMode is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "fontHeight") {
            if (!PimScanLong(text, attributes.height)) {
                Report("TextWriter %s fontHeight is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "fontColor") {
            if (!PimScanColor(text, attributes.fontColor)) {
                Report("TextWriter %s fontColor is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "backgroundColor") {
            if (!PimScanColor(text, attributes.backgroundColor)) {
                Report("TextWriter %s backgroundColor is invalid. : %s\n", GetName(), text);
                return false;
            }
        } else if (name == "truncate") {
            // Goes straight to the writer, not into the attributes. Text that is no number turns
            // truncating off without a message, and a nonzero number turns it on.
            m_truncate = PimScanLong(text, value) && value != 0;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return Create(attributes);
}

// Defined here because the header only declares Platform::IFont, and deleting the font through
// unique_ptr needs the complete type.
CTextWriter::CTextWriter() = default;
CTextWriter::~CTextWriter() = default;

bool CTextWriter::Create(const CPimTextWriterAttributes& attributes) {
    // The new font is made before anything is replaced, so a failure keeps the previous font and
    // its attributes together.
    std::unique_ptr<Platform::IFont> font = Platform::GetTextPainter().CreateFont(attributes.faceName, attributes.height);
    if (!font) {
        return false;
    }
    m_font = std::move(font);
    m_attributes = attributes;
    return true;
}

bool CTextWriter::GetAttributes(CPimTextWriterAttributes& attributes) const {
    if (!m_font) {
        return false;
    }
    attributes = m_attributes;
    // The face comes from the font itself, which may differ from the one asked for, as with
    // "DEFAULT".
    attributes.faceName = m_font->GetFaceName();
    return true;
}

bool CTextWriter::Draw(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::string_view text) {
    if (!m_font) {
        return false;
    }
    const Platform::IFont& font = *m_font;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    const std::int32_t lineHeight = font.GetLineHeight();
    // Truncation overrides alignment only along the reading direction. The switches below
    // therefore use the local copy for that axis and the stored attribute for the other.
    std::int32_t horizontal = m_attributes.horizontalAlignment;
    std::int32_t vertical = m_attributes.verticalAlignment;

    std::string shown(text);
    std::int32_t length = font.MeasureWidth(shown);
    const std::int32_t room = m_attributes.vertical ? height : width;
    if (IsTruncating() && length > room && !shown.empty()) {
        shown = Truncate(text, font, room);
        length = font.MeasureWidth(shown);
        // Cut text starts where reading begins: at the left, or for vertical text at the bottom.
        horizontal = CPimTextWriterAttributes::kLeft;
        vertical = CPimTextWriterAttributes::kBottom;
    }

    Platform::TextDrawing drawing;
    drawing.text = shown;
    drawing.vertical = m_attributes.vertical;
    drawing.color = HighBytes(m_attributes.fontColor);
    // The text can still exceed the rectangle here, when truncating is off or when one character
    // and "..." are too wide.
    drawing.clip = Platform::Rect{rect.left, rect.top, rect.right, rect.bottom};
    drawing.opaque = m_attributes.backgroundMode == CPimTextWriterAttributes::kOpaque;
    drawing.background = HighBytes(m_attributes.backgroundColor);
    if (!m_attributes.vertical) {
        switch (horizontal) {
            // With left 10, width 100 and length 40 the text starts at 10 + 30 = 40.
            case CPimTextWriterAttributes::kCenter: drawing.origin.x = rect.left + (width - length) / 2; break;
            case CPimTextWriterAttributes::kRight: drawing.origin.x = rect.right - length; break;
            default: drawing.origin.x = rect.left; break;
        }
        switch (m_attributes.verticalAlignment) {
            case CPimTextWriterAttributes::kTop: drawing.origin.y = rect.top; break;
            case CPimTextWriterAttributes::kBottom: drawing.origin.y = rect.bottom - lineHeight; break;
            default: drawing.origin.y = rect.top + (height - lineHeight) / 2; break;
        }
    } else {
        // The text runs upwards from the origin, the tops of its letters to the left.
        switch (m_attributes.horizontalAlignment) {
            // For upward text the line height is the extent across the rectangle, so it takes the
            // place of the length.
            case CPimTextWriterAttributes::kCenter: drawing.origin.x = rect.left + (width - lineHeight) / 2; break;
            case CPimTextWriterAttributes::kRight: drawing.origin.x = rect.right - lineHeight; break;
            default: drawing.origin.x = rect.left; break;
        }
        // The origin is the lower end of the text. With top 0, height 100 and length 40, top
        // alignment gives 40, the middle gives 70 (covering 70 up to 30) and bottom gives 100.
        switch (vertical) {
            case CPimTextWriterAttributes::kTop: drawing.origin.y = rect.top + length; break;
            case CPimTextWriterAttributes::kMiddle: drawing.origin.y = rect.top + (height + length) / 2; break;
            default: drawing.origin.y = rect.bottom; break;
        }
    }
    return Platform::GetTextPainter().DrawText(drawInfo.GetPainter(), font, drawing);
}
