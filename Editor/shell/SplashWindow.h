#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QWidget;

// The splash picture of that id: its stored pixels (resource kind "pixels":
// file, width, height), which need no decoding, else its picture file; a null
// image when there is neither.
QImage ReadSplashPicture(std::int32_t bitmapId);

// The picture shown while the program starts: a borderless window of the
// picture's size in the middle of the screen, kept above the windows start-up
// creates. Without its picture there is no splash and start-up goes on.
class CSplashWindow {
public:
    static CSplashWindow& GetInstance();
    ~CSplashWindow();

    // Shows the picture of that resource id (once); it stays at least `minimumMilliseconds`.
    void Show(std::int32_t bitmapId, std::int32_t iconId, std::int32_t minimumMilliseconds);
    void BringToTop();
    void Hide();

    QWidget* GetWindow() const;

private:
    CSplashWindow() = default;

    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

// Shows the splash for a scope.
class CSplashScope {
public:
    CSplashScope(std::int32_t bitmapId, std::int32_t iconId, std::int32_t minimumMilliseconds) {
        CSplashWindow::GetInstance().Show(bitmapId, iconId, minimumMilliseconds);
    }
    ~CSplashScope() { CSplashWindow::GetInstance().Hide(); }
    CSplashScope(const CSplashScope&) = delete;
    CSplashScope& operator=(const CSplashScope&) = delete;
};
