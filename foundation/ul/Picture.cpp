#include "foundation/ul/Picture.h"

#include "foundation/ul/Resampler.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace UL {

// What tells one state of a file from another: a file changed (or made) after it
// was read ahead is read again.
struct SPictureFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const SPictureFileStamp&) const = default;
};

// A picture file read, and the file's stamp before the read.
struct SPictureRead {
    bool loaded = false;
    bool hasAlpha = false;
    bool opaque = false;
    QImage image;
    SPictureFileStamp stamp;
};

// One read of a file for a picture's next Load, done once by whoever comes
// first: the work handed out by ReadAhead, or the Load itself.
struct SPictureReadAhead {
    enum class EState { kWaiting, kReading, kDone };

    std::string path;
    std::mutex mutex;
    std::condition_variable done;
    EState state = EState::kWaiting;
    // Once done, the work's read; empty when the Load came first or the read threw.
    std::optional<SPictureRead> read;
};

struct CPicture::SImpl {
    bool resample;
    bool hasAlpha = false;
    // Every pixel has alpha 255: drawing copies, which gives what blending would.
    bool opaque = false;
    QImage image;
    std::shared_ptr<SPictureReadAhead> readAhead;
};

namespace {

QImage::Format kPixelFormat = QImage::Format_ARGB32_Premultiplied;

// The test hook. The flag keeps a program without one from taking the lock or
// copying the function at every step.
std::atomic<bool> g_stepHookInstalled{false};
std::mutex g_stepHookMutex;
std::function<void(EReadAheadStep)> g_stepHook;

void TakeReadAheadStep(EReadAheadStep step) {
    if (!g_stepHookInstalled.load(std::memory_order_acquire)) {
        return;
    }
    std::function<void(EReadAheadStep)> hook;
    {
        const std::lock_guard<std::mutex> lock(g_stepHookMutex);
        hook = g_stepHook;
    }
    if (hook) {
        hook(step);
    }
}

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

SPictureFileStamp StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// The file's pixels as Load keeps them; a worker thread may read them (QImage is
// reentrant), and the stamp taken first tells what state of the file they are.
SPictureRead ReadPicture(const std::string& path) {
    SPictureRead read;
    read.stamp = StampOf(path);
    QImage loaded;
    if (!loaded.load(QString::fromStdString(path))) {
        return read;
    }
    const bool hasAlpha = loaded.hasAlphaChannel();
    bool opaque = true;
    if (hasAlpha) {
        // Premultiply ourselves: Qt's conversion rounds, ours truncates.
        loaded = loaded.convertToFormat(QImage::Format_ARGB32);
        if (loaded.isNull()) {
            return read;
        }
        opaque = PremultiplyPixels(loaded.bits(), loaded.width(), loaded.height(),
                                   static_cast<std::int32_t>(loaded.bytesPerLine()));
        loaded.reinterpretAsFormat(kPixelFormat);
    } else {
        loaded = loaded.convertToFormat(kPixelFormat);
        if (loaded.isNull()) {
            return read;
        }
    }
    read.loaded = true;
    read.hasAlpha = hasAlpha;
    read.opaque = opaque;
    read.image = std::move(loaded);
    return read;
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
    if (m_impl->opaque) {
        // The same bytes told to be opaque: the painter copies whole rows instead
        // of blending pixel by pixel (the background fills the window).
        const QImage& image = m_impl->image;
        const QImage rows(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                          QImage::Format_RGB32);
        painter->drawImage(QPoint(destination.x, destination.y), rows, ToQRect(source, size));
    } else {
        painter->drawImage(QPoint(destination.x, destination.y), m_impl->image, ToQRect(source, size));
    }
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
    m_impl->opaque = picture->m_impl->opaque;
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
    m_impl->opaque = false;
    return true;
}

std::function<void()> CPicture::ReadAhead(const std::string& path) {
    auto ahead = std::make_shared<SPictureReadAhead>();
    ahead->path = path;
    m_impl->readAhead = ahead;
    return [ahead] {
        {
            const std::lock_guard<std::mutex> lock(ahead->mutex);
            if (ahead->state != SPictureReadAhead::EState::kWaiting) {
                return;  // the Load came first and reads for itself
            }
            ahead->state = SPictureReadAhead::EState::kReading;
        }
        std::optional<SPictureRead> read;
        try {
            read = ReadPicture(ahead->path);
            TakeReadAheadStep(EReadAheadStep::kWorkHasRead);
        } catch (...) {
            // Out of memory, most likely. Nobody waits for the work's outcome
            // but the Load, which then reads for itself and fails as its own
            // read does.
            read.reset();
        }
        {
            const std::lock_guard<std::mutex> lock(ahead->mutex);
            ahead->read = std::move(read);
            ahead->state = SPictureReadAhead::EState::kDone;
        }
        ahead->done.notify_all();
    };
}

bool CPicture::Load(const std::string& path) {
    SPictureRead read;
    bool taken = false;
    if (const std::shared_ptr<SPictureReadAhead> ahead = std::exchange(m_impl->readAhead, nullptr)) {
        std::unique_lock<std::mutex> lock(ahead->mutex);
        if (ahead->state == SPictureReadAhead::EState::kWaiting) {
            // Not begun: this Load reads, and the work finds nothing left to do.
            ahead->state = SPictureReadAhead::EState::kDone;
        } else if (ahead->path == path) {
            if (ahead->state == SPictureReadAhead::EState::kReading) {
                TakeReadAheadStep(EReadAheadStep::kLoadWaits);
                ahead->done.wait(lock, [&] { return ahead->state == SPictureReadAhead::EState::kDone; });
            }
            // Only the file as it is now: one changed since is read again.
            taken = ahead->read && ahead->read->stamp == StampOf(path);
            if (taken) {
                read = std::move(*ahead->read);
            }
        }
    }
    if (!taken) {
        read = ReadPicture(path);
    }
    if (!read.loaded) {
        return false;
    }
    m_impl->image = std::move(read.image);
    m_impl->hasAlpha = read.hasAlpha;
    m_impl->opaque = read.opaque;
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
    m_impl->opaque = false;
    return hadBitmap;
}

void SetReadAheadStepHook(std::function<void(EReadAheadStep)> hook) {
    const std::lock_guard<std::mutex> lock(g_stepHookMutex);
    g_stepHookInstalled.store(static_cast<bool>(hook), std::memory_order_release);
    g_stepHook = std::move(hook);
}

CPictureFactory& CPictureFactory::GetInstance() {
    static CPictureFactory factory;
    return factory;
}

std::unique_ptr<APicture> CPictureFactory::Create() { return std::make_unique<CPicture>(true); }

}  // namespace UL
