#pragma once

#include "framework/views/PimPanel.h"

#include "platform/WindowHost.h"

#include <cstdint>
#include <memory>

// A root panel with a frame window of the window host while it is open: the main
// frame for the panel named "main", a sub frame for every other one. Capture,
// coordinates and invalidation go to the frame; without one (closed, or closed from
// inside its own handler) capture only sets flags, coordinates pass unchanged and
// nothing is resized or painted.
class CRootPanel final : public CPimRootPanel, private Platform::IFrameClient {
public:
    explicit CRootPanel(std::int32_t iconId) : m_iconId(iconId) {}
    ~CRootPanel() override;

    void SetCapture(bool on) override;
    CPimPoint ClientToScreen(CPimPoint point) const override;
    CPimPoint ScreenToClient(CPimPoint point) const override;
    void Invalidate(const CPimRect* rect = nullptr) override;
    void Update(const CPimRect* rect = nullptr) override;
    // Makes the frame (a modal panel first disables the other windows); false, the
    // panel staying closed, when the frame cannot be made.
    bool Open() override;
    // Restores the windows a modal panel disabled, stores the frame's position and
    // destroys it.
    bool Close() override;
    void SetRect(const CPimRect& rect) override;

    // The frame window; null while closed.
    Platform::WindowHandle GetWindow() const { return m_frame; }
    bool HasWindow() const override { return m_frame != nullptr; }
    std::int32_t GetIconId() const { return m_iconId; }
    // What the frame reports to: the tests deliver input through it.
    Platform::IFrameClient& GetFrameClient() { return *this; }

private:
    void OnFramePaint(QPainter* painter, const std::vector<Platform::Rect>& updateRects) override;
    void OnFrameMouse(std::int32_t kind, Platform::Point point, unsigned flags) override;
    void OnFrameWheel(std::int32_t kind, Platform::Point point, unsigned flags, double delta) override;
    void OnFrameKey(std::int32_t kind, std::int32_t virtualKey, unsigned flags) override;
    void OnFrameTimer() override;
    bool OnFrameDragDrop(std::int32_t kind, Platform::Point point, unsigned flags, const std::string& text,
                         bool inside) override;
    void OnFrameActivate(bool active) override;
    void OnFrameMoved() override;
    void OnFrameEnable(bool enabled) override;
    void OnFramePositionChanging(bool& keepZOrder) override;
    bool OnFrameSetCursor(Platform::Point screenPoint) override;
    void OnFrameCloseRequest() override;

    // Input and ticks wait while changed values reach the panels.
    static bool HoldsInput();
    void DestroyFrame();

    std::int32_t m_iconId;
    Platform::WindowHandle m_frame = nullptr;
    // The window enabler pushed a level for this panel's frame.
    bool m_disabledOthers = false;
};

class CNodePanel final : public CPimNodePanel {};

// Root panels get the icon resource id the application sets.
class CPanelFactory final : public CPimPanelFactory {
public:
    static CPanelFactory& GetInstance();

    std::unique_ptr<CPimRootPanel> CreateRootPanel() override;
    std::unique_ptr<CPimNodePanel> CreateNodePanel() override;

    void SetIconId(std::int32_t iconId) { m_iconId = iconId; }
    std::int32_t GetIconId() const { return m_iconId; }

private:
    std::int32_t m_iconId = 0;
};
