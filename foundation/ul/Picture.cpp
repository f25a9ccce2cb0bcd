#include "foundation/ul/Picture.h"

#include "foundation/ul/Resampler.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace UL {

struct CPicture::SImpl {
    bool resample;
    bool hasAlpha = false;
    QImage image;
};

namespace {

QImage::Format kPixelFormat = QImage::Format_ARGB32_Premultiplied;

QRect ToQRect(Point origin, Size size) { return QRect(origin.x, origin.y, size.cx, size.cy); }

Size WholeIfEmpty(Size size, const QImage& image) {
    return (size.cx == 0 && size.cy == 0) ? Size{image.width(), image.height()} : size;
}

// A copy of the source rectangle; pixels outside the picture come out as zero.
QImage CopySource(const QImage& image, Point source, Size size) {
    QImage copy = image.copy(ToQRect(source, size));
    return copy.format() == kPixelFormat ? copy : copy.convertToFormat(kPixelFormat);
}

// Nearest-neighbour stretch of a whole image into a new one of the given size.
QImage StretchImage(const QImage& source, Size size) {
    QImage result(size.cx, size.cy, kPixelFormat);
    if (result.isNull() || source.isNull()) {
        return {};
    }
    result.fill(0);
    ResamplePixels(reinterpret_cast<const std::uint32_t*>(source.constBits()), source.width(), source.height(),
                   static_cast<std::int32_t>(source.bytesPerLine() / 4), reinterpret_cast<std::uint32_t*>(result.bits()),
                   result.width(), result.height(), static_cast<std::int32_t>(result.bytesPerLine() / 4), false);
    return result;
}

const char* WriterFormat(int fileType) {
    switch (fileType) {
    case kPictureBmp:
        return "bmp";
    case kPictureJpeg:
        return "jpeg";
    case kPicturePng:
        return "png";
    case kPictureGif:
        return "gif";
    default:
        return nullptr;
    }
}

}  // namespace

CPicture::CPicture(bool resample) : m_impl(std::make_unique<SImpl>()) { m_impl->resample = resample; }

CPicture::~CPicture() = default;

Size CPicture::GetSize() const { return {m_impl->image.width(), m_impl->image.height()}; }

bool CPicture::HasAlphaChannel() const { return m_impl->hasAlpha; }

const QImage& CPicture::GetImage() const { return m_impl->image; }

bool CPicture::Draw(const ADrawInfo& drawInfo, Point destination, Size size, Point source) {
    QPainter* painter = drawInfo.GetPainter();
    if (!painter || m_impl->image.isNull()) {
        return false;
    }
    size = WholeIfEmpty(size, m_impl->image);
    painter->save();
    // Pictures with an alpha channel blend; the others are copied as they are.
    painter->setCompositionMode(m_impl->hasAlpha ? QPainter::CompositionMode_SourceOver
                                                 : QPainter::CompositionMode_Source);
    painter->drawImage(QPoint(destination.x, destination.y), m_impl->image, ToQRect(source, size));
    painter->restore();
    return true;
}

bool CPicture::StretchDraw(const ADrawInfo& drawInfo, Point destination, Size destinationSize, Point source,
                           Size sourceSize) {
    QPainter* painter = drawInfo.GetPainter();
    if (!painter || m_impl->image.isNull()) {
        return false;
    }
    sourceSize = WholeIfEmpty(sourceSize, m_impl->image);
    if (sourceSize.cx <= 0 || sourceSize.cy <= 0 || destinationSize.cx <= 0 || destinationSize.cy <= 0) {
        return false;
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    if (m_impl->resample) {
        const QImage stretched = StretchImage(CopySource(m_impl->image, source, sourceSize), destinationSize);
        if (stretched.isNull()) {
            painter->restore();
            return false;
        }
        painter->drawImage(QPoint(destination.x, destination.y), stretched);
    } else {
        painter->drawImage(ToQRect(destination, destinationSize), m_impl->image, ToQRect(source, sourceSize));
    }
    painter->restore();
    return true;
}

bool CPicture::DrawMasked(const ADrawInfo& drawInfo, Point destination, Size size, Point imageSource,
                          Point maskSource) {
    QPainter* painter = drawInfo.GetPainter();
    if (!painter || m_impl->image.isNull()) {
        return false;
    }
    size = WholeIfEmpty(size, m_impl->image);
    const QPoint at(destination.x, destination.y);
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter->drawImage(at, m_impl->image, ToQRect(maskSource, size));
    painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter->drawImage(at, m_impl->image, ToQRect(imageSource, size));
    painter->restore();
    return true;
}

bool CPicture::CopyFrom(const APicture& other) {
    const auto* picture = dynamic_cast<const CPicture*>(&other);
    if (!picture) {
        return false;
    }
    if (picture == this) {
        return true;
    }
    QImage copy = picture->m_impl->image.copy();
    if (copy.isNull() && !picture->m_impl->image.isNull()) {
        return false;
    }
    m_impl->image = std::move(copy);
    m_impl->hasAlpha = picture->m_impl->hasAlpha;
    return true;
}

bool CPicture::Resize(Size size, bool keepAspectRatio) {
    const QImage& current = m_impl->image;
    if (current.isNull() || size.cx <= 0 || size.cy <= 0) {
        return false;
    }
    if (keepAspectRatio) {
        // Fit into the requested size; integer products give exactly trunc(e * size).
        const std::int64_t w = current.width();
        const std::int64_t h = current.height();
        if (static_cast<std::int64_t>(size.cx) * h > static_cast<std::int64_t>(size.cy) * w) {
            size.cx = static_cast<std::int32_t>(size.cy * w / h);
        } else {
            size.cy = static_cast<std::int32_t>(size.cx * h / w);
        }
        if (size.cx <= 0 || size.cy <= 0) {
            return false;
        }
    }
    if (size == GetSize()) {
        return true;
    }
    QImage resized = StretchImage(current, size);
    if (resized.isNull()) {
        return false;
    }
    m_impl->image = std::move(resized);
    return true;
}

bool CPicture::Load(const std::string& path) {
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path))) {
        return false;
    }
    const bool hasAlpha = loaded.hasAlphaChannel();
    if (hasAlpha) {
        // Premultiply ourselves: Qt's conversion rounds, ours truncates.
        loaded = loaded.convertToFormat(QImage::Format_ARGB32);
        if (loaded.isNull()) {
            return false;
        }
        PremultiplyPixels(loaded.bits(), loaded.width(), loaded.height(), static_cast<std::int32_t>(loaded.bytesPerLine()));
        loaded.reinterpretAsFormat(kPixelFormat);
    } else {
        loaded = loaded.convertToFormat(kPixelFormat);
        if (loaded.isNull()) {
            return false;
        }
    }
    m_impl->image = std::move(loaded);
    m_impl->hasAlpha = hasAlpha;
    return true;
}

bool CPicture::Save(const std::string& path, int fileType) const {
    const char* format = WriterFormat(fileType);
    if (!format || m_impl->image.isNull() || !QImageWriter::supportedImageFormats().contains(format)) {
        return false;
    }
    // Written beside the old file and renamed over it, so a failed save keeps it.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(m_impl->image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CPicture::Release() {
    const bool hadBitmap = !m_impl->image.isNull();
    m_impl->image = QImage();
    m_impl->hasAlpha = false;
    return hadBitmap;
}

CPictureFactory& CPictureFactory::GetInstance() {
    static CPictureFactory factory;
    return factory;
}

std::unique_ptr<APicture> CPictureFactory::Create() { return std::make_unique<CPicture>(true); }

}  // namespace UL
