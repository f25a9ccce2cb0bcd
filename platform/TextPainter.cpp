/*
 * Makes fonts from a face name and a pixel height, measures text with them and draws single lines
 * through QPainter. Callers hold a font only as an IFont; drawing and ToQFont cast it back to the
 * Qt class, so a font of another implementation is refused. Measuring and drawing use the same
 * QFont, which keeps the measured widths in step with what is painted.
 */
#include "platform/TextPainter.h"

#include "platform/Installed.h"
#include "platform/QtFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace Platform {

namespace {

class CQtFont final : public IFont {
public:
    CQtFont(std::string faceName, const QFont& font) : m_faceName(std::move(faceName)), m_font(font), m_metrics(font) {}

    std::string GetFaceName() const override { return m_faceName; }
    std::int32_t GetPixelHeight() const override { return m_font.pixelSize(); }
    std::int32_t GetLineHeight() const override { return m_metrics.height(); }
    // A text's width is measured by shaping it, which costs far more than its drawing's other work:
    // the widths of the texts measured again and again (labels, names) are kept.
    std::int32_t MeasureWidth(std::string_view text) const override {
        // The map's std::less<> lets find compare the string_view directly, so a hit builds no
        // string.
        if (const auto kept = m_widths.find(text); kept != m_widths.end()) {
            return kept->second;
        }
        const std::int32_t width =
            m_metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // At 512 kept widths the whole map is dropped and the new width starts it again, which
        // bounds the memory without tracking use.
        if (m_widths.size() >= kMostKeptWidths) {
            m_widths.clear();
        }
        m_widths.emplace(std::string(text), width);
        return width;
    }
    const QFont& GetFont() const { return m_font; }
    std::int32_t GetAscent() const { return m_metrics.ascent(); }

private:
    std::string m_faceName;
    QFont m_font;
    QFontMetrics m_metrics;
    static constexpr std::size_t kMostKeptWidths = 512;
    mutable std::map<std::string, std::int32_t, std::less<>> m_widths;
};

QColor ToQColor(const TextColor& color) { return QColor(color.red, color.green, color.blue); }

}  // namespace

// Null comes back both for a null font and for one that CreateFont here did not make.
const QFont* ToQFont(const IFont* font) {
    const auto* qtFont = dynamic_cast<const CQtFont*>(font);
    return qtFont ? &qtFont->GetFont() : nullptr;
}

std::unique_ptr<IFont> CQtTextPainter::CreateFont(const std::string& faceName, std::int32_t pixelHeight) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    QFont font = QGuiApplication::font();
    if (faceName != "DEFAULT") {
        font.setFamilies({QString::fromUtf8(faceName)});
    }
    if (pixelHeight != 0) {
        // The magnitude of the most negative number does not fit: take the largest.
        const std::int64_t magnitude = std::llabs(static_cast<long long>(pixelHeight));
        // -12 becomes 12; -2147483648 becomes 2147483648 in 64 bits and is then cut to 32767.
        font.setPixelSize(static_cast<int>(std::min<std::int64_t>(magnitude, 0x7FFF)));
    } else if (font.pixelSize() <= 0) {
        // A font sized in points reports a pixelSize of -1, which GetPixelHeight would otherwise
        // return.
        font.setPixelSize(QFontMetrics(font).height());
    }
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return std::make_unique<CQtFont>(faceName, font);
}

bool CQtTextPainter::DrawText(QPainter* painter, const IFont& font, const TextDrawing& drawing) {
    const auto* qtFont = dynamic_cast<const CQtFont*>(&font);
    if (!painter || !qtFont || !painter->isActive()) {
        return false;
    }
    painter->save();
    const QRect clip(drawing.clip.left, drawing.clip.top, drawing.clip.Width(), drawing.clip.Height());
    // The clip and its fill are in the caller's coordinates, so both come before the translation
    // and rotation. Intersecting keeps a clip the caller has already set.
    painter->setClipRect(clip, Qt::IntersectClip);
    if (drawing.opaque) {
        painter->fillRect(clip, ToQColor(drawing.background));
    }
    painter->setFont(qtFont->GetFont());
    painter->setPen(ToQColor(drawing.color));
    painter->translate(drawing.origin.x, drawing.origin.y);
    if (drawing.vertical) {
        painter->rotate(-90.0);
    }
    // drawText takes the baseline, one ascent below the top of the box. Turned by -90 degrees,
    // that shift points right: with origin (20, 100) and ascent 12, vertical text starts on its
    // baseline at (32, 100) and runs towards smaller y.
    painter->drawText(QPoint(0, qtFont->GetAscent()),
                      QString::fromUtf8(drawing.text.data(), static_cast<qsizetype>(drawing.text.size())));
    painter->restore();
    return true;
}

ITextPainter& GetTextPainter() { return InstalledOr<ITextPainter, CQtTextPainter>(); }

void InstallTextPainter(ITextPainter* painter) { InstalledSlot<ITextPainter>() = painter; }

}  // namespace Platform
