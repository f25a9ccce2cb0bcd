#include "framework/views/ProgressBar.h"

#include "framework/core/PimFramework.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"

#include "foundation/gt/LanguageStringTable.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int32_t kClosingDelay = 1000;
// How often a dialog kept open by a message box over it looks again.
constexpr std::int32_t kModalRecheck = 100;
// Showing progress costs a pump and a repaint; more than one a frame only slows
// the work it shows.
constexpr std::int32_t kShowInterval = 16;

std::vector<std::uint8_t> BuildProgressTemplate() {
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    t.Header(0x80C000C0, 3, {0, 0, 200, 58}, "Progress", 9, "Sans");  // popup, caption, modal frame, font
    t.Item(0x50000080, {7, 7, 186, 9}, kProgressTextId, Writer::kStatic, "");  // no prefix
    t.Item(0x50800000, {7, 20, 186, 11}, kProgressControlId, 0, "", "msctls_progress32");
    t.Item(0x50010000, {143, 37, 50, 14}, UL::kIdCancel, Writer::kButton, "Cancel");
    return t.Bytes();
}

// The caption and the button in the program's language; the template holds the English ones.
void ShowInLanguage(Platform::IWindowSystem& windows, Platform::WindowHandle dialog, Platform::WindowHandle cancel) {
    const bool japanese = PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese;
    windows.SetWindowText(dialog, japanese ? "進行状況" : "Progress");
    if (cancel) {
        windows.SetWindowText(cancel, japanese ? "キャンセル" : "Cancel");
    }
}

// The frame of the active root panel, else the main panel's.
Platform::WindowHandle FindOwner() {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    if (!manager) {
        return nullptr;
    }
    if (auto* active = dynamic_cast<CRootPanel*>(manager->GetActiveRootPanel()); active && active->GetWindow()) {
        return active->GetWindow();
    }
    auto* main = dynamic_cast<CRootPanel*>(manager->FindRootPanel("main"));
    return main ? main->GetWindow() : nullptr;
}

}  // namespace

void PimRegisterProgressDialog() {
    static const std::vector<std::uint8_t> bytes = BuildProgressTemplate();
    UL::RegisterDialogResource(kProgressDialogId, bytes);
}

CProgressBar::CProgressBar(std::int32_t templateId, std::int32_t textId, std::int32_t progressId)
    : UL::CDialogA(templateId), m_textId(textId), m_progressId(progressId) {}

CProgressBar::~CProgressBar() {
    if (m_open) {
        Close();
    }
}

void CProgressBar::GetPlacementKey(std::string& section, std::string& entry) const {
    section.clear();
    entry.clear();
}

void CProgressBar::Begin(std::int32_t steps, const std::string& text, bool cancelable) {
    if (m_depth++ > 0) {
        return;
    }
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    // A dialog still waiting to close is taken over.
    ++*m_closing;
    if (!m_open) {
        m_owner = FindOwner();
        if (m_owner && !windows.IsWindowEnabled(m_owner)) {
            m_owner = nullptr;  // someone else disabled it and will enable it again
        }
        if (m_owner) {
            windows.EnableWindow(m_owner, false);
        }
        if (!Create(m_owner)) {
            if (m_owner) {
                windows.EnableWindow(m_owner, true);
                m_owner = nullptr;
            }
            return;
        }
        m_open = true;
    }
    m_cancelRequest = false;
    m_cancelable = cancelable;
    m_text = text;
    m_range = steps;
    m_position = 0;
    m_shown = Shown(0);
    m_textPosition = 0;
    m_textShown = m_shown;
    const Platform::WindowHandle dialog = GetSafeHwnd();
    ShowInLanguage(windows, dialog, GetDlgItem(UL::kIdCancel));
    if (Platform::WindowHandle cancel = GetDlgItem(UL::kIdCancel)) {
        windows.ShowWindow(cancel, cancelable);
    }
    // Centred on its owner, else on the screen.
    const Platform::Rect area = m_owner ? windows.GetWindowRect(m_owner) : windows.GetPrimaryScreenRect();
    Platform::Rect box = windows.GetWindowRect(dialog);
    const std::int32_t width = box.Width(), height = box.Height();
    box.left = area.left + (area.Width() - width) / 2;
    box.top = area.top + (area.Height() - height) / 2;
    box.right = box.left + width;
    box.bottom = box.top + height;
    windows.SetWindowRect(dialog, box);
    windows.SetWindowText(GetDlgItem(m_textId), text);
    if (Platform::WindowHandle bar = GetDlgItem(m_progressId)) {
        windows.SetProgressRange(bar, 0, steps);
        windows.SetProgressPosition(bar, 0);
    }
    windows.ShowWindow(dialog, true);
    windows.RaiseWindow(dialog);
    Paint();
    m_lastShow = Platform::GetClock().GetTickCount();
}

void CProgressBar::End() {
    if (m_depth == 0 || --m_depth > 0 || !m_open) {
        return;
    }
    // What the work reached, in case the last steps came too quickly to be shown.
    if (Platform::WindowHandle bar = GetDlgItem(m_progressId)) {
        Platform::GetWindowSystem().SetProgressPosition(bar, m_position);
    }
    Platform::GetWindowSystem().SetWindowText(GetDlgItem(m_textId), m_text);
    Paint();
    // The dialog stays a moment so that a short operation does not only flicker.
    ++*m_closing;
    CloseLater(kClosingDelay);
}

void CProgressBar::CloseLater(std::int32_t delay) {
    const std::uint32_t ticket = *m_closing;
    std::weak_ptr<std::uint32_t> closing = m_closing;
    Platform::GetWindowSystem().CallLater(delay, [this, closing, ticket] {
        const auto current = closing.lock();
        if (!current || *current != ticket) {
            return;  // taken over by a later Begin, or the bar is gone
        }
        // A message about the work (a failure shown as it ended) may run its box
        // over the dialog, as the active window's child: the dialog goes once the
        // box is answered, never under it.
        if (HasModalChild()) {
            CloseLater(kModalRecheck);
            return;
        }
        Close();
    });
}

void CProgressBar::Close() {
    m_open = false;
    if (m_owner) {
        Platform::GetWindowSystem().EnableWindow(m_owner, true);
        m_owner = nullptr;
    }
    DestroyWindow();
}

std::int32_t CProgressBar::Shown(std::int32_t position) const {
    if (m_range <= 0) {
        return 0;
    }
    const std::int64_t clamped = std::clamp<std::int64_t>(position, 0, m_range);
    return static_cast<std::int32_t>(clamped * 1000 / m_range);
}

void CProgressBar::SetPos(std::int32_t position) {
    if (m_depth != 1) {
        return;
    }
    m_position = position;
    const std::int32_t shown = Shown(position);
    if (!m_open || shown == m_shown) {
        return;
    }
    m_shown = shown;
    if (!IsTimeToShow()) {
        return;
    }
    Pump();
    if (m_open) {
        if (Platform::WindowHandle bar = GetDlgItem(m_progressId)) {
            Platform::GetWindowSystem().SetProgressPosition(bar, position);
        }
        Paint();
    }
}

void CProgressBar::SetText(const std::string& text) {
    if (m_depth != 1) {
        return;
    }
    m_text = text;
    // A text that follows every step (a counter) is shown as often as the bar
    // moves; a text set without stepping is shown at once.
    const std::int32_t shown = Shown(m_position);
    const bool stepped = m_position != m_textPosition;
    m_textPosition = m_position;
    if (!m_open || (stepped && shown == m_textShown)) {
        return;
    }
    m_textShown = shown;
    if (stepped && !IsTimeToShow()) {
        return;
    }
    Pump();
    if (m_open) {
        Platform::GetWindowSystem().SetWindowText(GetDlgItem(m_textId), text);
        Paint();
    }
}

bool CProgressBar::IsCancelled() {
    if (m_open) {
        Pump();
    }
    return m_cancelRequest;
}

void CProgressBar::SetRange(std::int32_t count) {
    m_range = count;
    m_shown = Shown(m_position);
    if (m_open) {
        if (Platform::WindowHandle bar = GetDlgItem(m_progressId)) {
            Platform::GetWindowSystem().SetProgressRange(bar, 0, count);
        }
    }
}

void CProgressBar::OnOK() {}

void CProgressBar::OnCancel() {
    if (m_cancelable) {
        m_cancelRequest = true;
    }
}

bool CProgressBar::IsTimeToShow() {
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    if (Platform::TickDifference(now, m_lastShow) < kShowInterval) {
        return false;
    }
    m_lastShow = now;
    return true;
}

void CProgressBar::Pump() { Platform::GetWindowSystem().PumpEvents(); }

void CProgressBar::Paint() {
    if (Platform::WindowHandle dialog = GetSafeHwnd()) {
        Platform::GetWindowSystem().UpdateWindow(dialog);
    }
}
