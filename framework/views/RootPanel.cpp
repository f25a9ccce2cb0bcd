#include "framework/views/RootPanel.h"

#include "framework/views/DrawInfo.h"
#include "framework/views/PimCursor.h"
#include "framework/views/PimHoverTip.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/WindowEnabler.h"

#include <vector>

namespace {

CPimPoint FromPlatform(Platform::Point point) { return {point.x, point.y}; }
Platform::Point ToPlatform(CPimPoint point) { return {point.x, point.y}; }
Platform::Rect ToPlatform(const CPimRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Open modal root panels, the latest last: each one's frame belongs to the one under it.
std::vector<const CRootPanel*>& OpenModalPanels() {
    static std::vector<const CRootPanel*> panels;
    return panels;
}

// The frame a modal panel opened now belongs to: the modal panel under it, else the main frame.
Platform::WindowHandle ModalOwner() {
    if (!OpenModalPanels().empty()) {
        return OpenModalPanels().back()->GetWindow();
    }
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    const auto* main = manager ? dynamic_cast<const CRootPanel*>(manager->FindRootPanel("main")) : nullptr;
    return main ? main->GetWindow() : nullptr;
}

}  // namespace

CRootPanel::~CRootPanel() { DestroyFrame(); }

void CRootPanel::DestroyFrame() {
    if (m_disabledOthers) {
        m_disabledOthers = false;
        CWindowEnabler::GetInstance().RestoreLevel();
    }
    std::erase(OpenModalPanels(), this);
    if (m_frame) {
        Platform::IWindowHost& host = Platform::GetWindowHost();
        m_windowPosition = FromPlatform(host.GetNormalTopLeft(m_frame));
        const Platform::WindowHandle frame = m_frame;
        m_frame = nullptr;
        host.DestroyFrame(frame);
    }
}

void CRootPanel::SetCapture(bool on) {
    CPimView::SetCapture(on);
    if (m_frame) {
        Platform::GetWindowHost().SetCapture(m_frame, on);
    }
}

CPimPoint CRootPanel::ClientToScreen(CPimPoint point) const {
    return m_frame ? FromPlatform(Platform::GetWindowHost().ClientToScreen(m_frame, ToPlatform(point))) : point;
}

CPimPoint CRootPanel::ScreenToClient(CPimPoint point) const {
    return m_frame ? FromPlatform(Platform::GetWindowHost().ScreenToClient(m_frame, ToPlatform(point))) : point;
}

void CRootPanel::Invalidate(const CPimRect* rect) {
    if (m_frame) {
        Platform::GetWindowHost().Invalidate(m_frame, ToPlatform(rect ? *rect : m_rect));
    }
}

void CRootPanel::Update(const CPimRect* rect) {
    if (m_frame) {
        Platform::GetWindowHost().Update(m_frame, ToPlatform(rect ? *rect : m_rect));
    }
}

bool CRootPanel::Open() {
    if (m_frame) {
        return CPimPanel::Open();
    }
    Platform::FrameSpec spec;
    spec.kind = m_name == "main" ? Platform::FrameSpec::kMain : Platform::FrameSpec::kSub;
    spec.title = m_name;
    spec.clientSize = {m_rect.Width(), m_rect.Height()};
    spec.position = ToPlatform(m_windowPosition);
    spec.modal = m_modal;
    spec.iconId = m_iconId;
    const bool modal = spec.kind == Platform::FrameSpec::kSub && m_modal;
    if (modal) {
        spec.owner = ModalOwner();
        CWindowEnabler::GetInstance().DisableOthers();
        m_disabledOthers = true;
    }
    m_frame = Platform::GetWindowHost().CreateFrame(spec, *this);
    if (!m_frame) {
        // Nothing is shown, so nothing may stay disabled for it.
        if (m_disabledOthers) {
            m_disabledOthers = false;
            CWindowEnabler::GetInstance().RestoreLevel();
        }
        return false;
    }
    if (modal) {
        OpenModalPanels().push_back(this);
        // Shown without activation, the frame is activated here: its keys work at once.
        CWindowEnabler::GetInstance().SetLevelFrame(m_frame, spec.owner);
    }
    return CPimPanel::Open();
}

bool CRootPanel::Close() {
    CPimHoverTip::GetInstance().Forget(this);
    DestroyFrame();
    return CPimPanel::Close();
}

void CRootPanel::SetRect(const CPimRect& rect) {
    const CPimRect old = m_rect;
    CPimPanel::SetRect(rect);
    if (m_frame) {
        Platform::GetWindowHost().ResizeFrame(
            m_frame, {CPimRect::PimWrapAdd(rect.right, CPimRect::PimWrapNegate(old.right)),
                      CPimRect::PimWrapAdd(rect.bottom, CPimRect::PimWrapNegate(old.bottom))});
    }
}

bool CRootPanel::HoldsInput() {
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager && manager->IsUpdating();
}

void CRootPanel::OnFramePaint(QPainter* painter, const std::vector<Platform::Rect>& updateRects) {
    std::vector<CPimRect> rects;
    rects.reserve(updateRects.size());
    for (const Platform::Rect& r : updateRects) {
        rects.push_back({r.left, r.top, r.right, r.bottom});
    }
    Draw(CDrawInfo(painter, &rects));
}

void CRootPanel::OnFrameMouse(std::int32_t kind, Platform::Point point, unsigned flags) {
    if (!HoldsInput()) {
        CPimHoverTip::GetInstance().OnMouse(*this, kind, FromPlatform(point));
        OnMouse(CPimMouseInfo{kind, FromPlatform(point), flags});
    }
}

void CRootPanel::OnFrameWheel(std::int32_t kind, Platform::Point point, unsigned flags, double delta) {
    if (!HoldsInput()) {
        CPimHoverTip::GetInstance().OnInput();
        OnWheel(CPimWheelInfo{kind, FromPlatform(point), flags, delta});
    }
}

void CRootPanel::OnFrameKey(std::int32_t kind, std::int32_t virtualKey, unsigned flags) {
    if (!HoldsInput()) {
        CPimHoverTip::GetInstance().OnInput();
        OnKey(CPimKeyInfo{kind, PimTranslateVirtualKey(virtualKey), flags});
    }
}

void CRootPanel::OnFrameTimer() {
    if (!HoldsInput()) {
        OnTimer(CPimTimerInfo{});
        CPimHoverTip::GetInstance().OnTimer(*this);
    }
}

bool CRootPanel::OnFrameDragDrop(std::int32_t kind, Platform::Point point, unsigned flags, const std::string& text,
                                 bool inside) {
    return !HoldsInput() && OnDragDrop(CPimDragDropInfo{kind, FromPlatform(point), flags, text, inside});
}

void CRootPanel::OnFrameActivate(bool active) {
    // The window manager activates a window under a modal panel too, on a click into it; it
    // takes no keys, and the modal panel gets them back. Under a level that keeps no frame in
    // front (a progress dialog's) the activation stays this window's: when that level goes,
    // the window it was over is activated again, and if that is this window, already active,
    // no report follows to give it the keys.
    if (active &&
        CWindowEnabler::GetInstance().PassOnFromDisabled(m_frame) == CWindowEnabler::EPassOn::kHandedOn) {
        return;
    }
    if (CPimViewManager* manager = CPimViewManager::GetInstance()) {
        manager->OnRootPanelActivate(this, active);
    }
}

void CRootPanel::OnFrameMoved() {
    if (CPimViewManager* manager = CPimViewManager::GetInstance()) {
        manager->KillFocus();
    }
}

void CRootPanel::OnFrameEnable(bool enabled) { CWindowEnabler::GetInstance().OnEnable(enabled); }

void CRootPanel::OnFramePositionChanging(bool& keepZOrder) {
    CWindowEnabler::GetInstance().OnWindowPosChanging(m_frame, keepZOrder);
}

bool CRootPanel::OnFrameSetCursor(Platform::Point screenPoint) {
    return CPimCursor::GetInstance().OnSetCursor(FromPlatform(screenPoint));
}

// A window under a modal panel closes nothing: its close box only hands the keys back.
void CRootPanel::OnFrameCloseRequest() {
    if (CWindowEnabler::GetInstance().PassOnFromDisabled(m_frame) == CWindowEnabler::EPassOn::kTaken) {
        RequestClose();
    }
}

// ---- CPanelFactory ----

CPanelFactory& CPanelFactory::GetInstance() {
    static CPanelFactory factory;
    return factory;
}

std::unique_ptr<CPimRootPanel> CPanelFactory::CreateRootPanel() { return std::make_unique<CRootPanel>(m_iconId); }

std::unique_ptr<CPimNodePanel> CPanelFactory::CreateNodePanel() { return std::make_unique<CNodePanel>(); }
