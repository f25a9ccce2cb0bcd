/*
 * Shows a picture during start-up and takes it down once a minimum time is over. Show loads the
 * picture, preferring raw pixels mapped from a file to an image that must be decoded, opens the
 * window and starts the timer; Hide waits for the rest of that time and closes the window. All of
 * this state sits in one process-wide instance and is made at the first Show, so the other calls
 * do nothing before it. Hide blocks its thread while it waits.
 */
#include "Editor/shell/SplashWindow.h"

#include "Editor/shell/ShellResources.h"
#include "foundation/gt/TimeoutTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <string>

namespace {

class CSplashWidget final : public QWidget {
public:
    explicit CSplashWidget(const QPixmap& picture)
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture) {
        // The widget deletes itself after close(), so nobody else may delete it. The QPointer that
        // holds it turns null when that happens.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(picture.size());
        setWindowTitle(QApplication::applicationName());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // rect().center() is the middle of the window in its own coordinates; subtracting it
            // puts that point on the middle of the usable screen area.
            move(screen->availableGeometry().center() - rect().center());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

constexpr int kMinimumTimeId = 0;

// munmap needs the length as well as the address, so both travel through the single pointer a
// QImage cleanup function gets.
struct SMapping {
    void* address;
    std::size_t bytes;
};

void Unmap(void* info) {
    const auto* mapping = static_cast<SMapping*>(info);
    ::munmap(mapping->address, mapping->bytes);
    delete mapping;
}

// Far more than any screen the splash is shown on.
constexpr int kLargestSide = 4096;

// The whole text must be a number from 1 to 4096. The upper bound also keeps the later products
// small: 4096 x 4096 x 4 is 67108864 bytes, and width * 4 fits an int easily.
bool ReadSide(const std::string& text, int& side) {
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && rest == text.data() + text.size() && side > 0 && side <= kLargestSide;
}

// The file holds exactly width x height words 0xffRRGGBB in the machine's byte
// order, rows from the top: the layout of an RGB32 image, whose rows of 32-bit
// pixels need no padding. The image shows the file's pages mapped read-only, so
// they are neither copied nor faulted in one by one as a read into new memory
// would; anything that writes to the image gets a copy of its own.
QImage ReadStoredPixels(const SResourceEntry& entry) {
    int width = 0;
    int height = 0;
    if (entry.fields.size() != 2 || !ReadSide(entry.fields[0], width) || !ReadSide(entry.fields[1], height)) {
        return {};
    }
    const int file = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {};
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    struct stat status {};
    void* pixels = MAP_FAILED;
    // The size must match exactly, as touching mapped pages beyond the end of a file raises a
    // signal. For 640 x 480 the file must have 1228800 bytes.
    if (::fstat(file, &status) == 0 && static_cast<std::size_t>(status.st_size) == bytes) {
        pixels = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, file, 0);
    }
    ::close(file);
    // A mapping outlives the descriptor it was made from, so the file is already closed here on
    // both paths.
    if (pixels == MAP_FAILED) {
        return {};
    }
    // The image takes over this record: Unmap runs when the last copy that shares the pixels is
    // gone.
    auto* mapping = new SMapping{pixels, bytes};
    QImage picture(static_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32, &Unmap, mapping);
    // A null image has not taken the mapping over, so it is released here.
    if (picture.isNull()) {
        Unmap(mapping);
    }
    return picture;
}

}  // namespace

QImage ReadSplashPicture(std::int32_t bitmapId) {
    // An entry that is malformed or cannot be mapped only passes the turn to the next one, and
    // finally to the picture file.
    for (const SResourceEntry& entry : FindResources("pixels", bitmapId)) {
        QImage picture = ReadStoredPixels(entry);
        if (!picture.isNull()) {
            return picture;
        }
    }
    const std::string file = FindResourceImage(bitmapId);
    return file.empty() ? QImage() : QImage(QString::fromStdString(file));
}

struct CSplashWindow::SImpl {
    // Goes null by itself if the window is destroyed elsewhere, so the tests of it never meet a
    // dangling pointer.
    QPointer<QWidget> window;
    GT::CTimeoutTable timeouts;
};

CSplashWindow& CSplashWindow::GetInstance() {
    static CSplashWindow splash;
    return splash;
}

// Defined here because the unique_ptr needs the complete SImpl to delete it.
CSplashWindow::~CSplashWindow() = default;

QWidget* CSplashWindow::GetWindow() const { return m_impl ? m_impl->window.data() : nullptr; }

void CSplashWindow::Show(std::int32_t bitmapId, std::int32_t iconId, std::int32_t minimumMilliseconds) {
    if (!m_impl) {
        m_impl = std::make_unique<SImpl>();
    }
    // Widgets need a QApplication; a plain core or GUI application gets no splash. A window that
    // is already open is kept, whatever ids are passed.
    if (!m_impl->window && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QPixmap picture = QPixmap::fromImage(ReadSplashPicture(bitmapId));
        if (!picture.isNull()) {
            auto* window = new CSplashWidget(picture);
            const std::string icon = FindResourceImage(iconId);
            if (!icon.empty()) {
                window->setWindowIcon(QIcon(QString::fromStdString(icon)));
            }
            window->show();
            // Paints at once, since the event loop may not run until start-up is over.
            window->repaint();
            m_impl->window = window;
        }
    }
    m_impl->timeouts.Start(kMinimumTimeId, minimumMilliseconds);
}

void CSplashWindow::BringToTop() {
    if (m_impl && m_impl->window) {
        m_impl->window->raise();
        m_impl->window->repaint();
    }
}

void CSplashWindow::Hide() {
    if (!m_impl) {
        return;
    }
    const std::int32_t remaining = m_impl->timeouts.GetRemaining(kMinimumTimeId);
    if (remaining > 0) {
        GT::Sleep(static_cast<std::uint32_t>(remaining));
    }
    m_impl->timeouts.Remove(kMinimumTimeId);
    if (m_impl->window) {
        m_impl->window->close();
        // The closed widget is deleted later, from the event loop. Clearing the pointer now keeps
        // GetWindow and BringToTop from using it in between.
        m_impl->window = nullptr;
    }
}
