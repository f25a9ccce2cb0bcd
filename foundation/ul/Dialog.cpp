/*
 * Runs dialogs on a Qt window. Build loads the template, creates the window, connects its buttons
 * and calls OnInitDialog; Create then shows the window if its template asks for it, while DoModal
 * runs it and returns the result EndDialog stored. DestroyWindow calls OnDestroy while the window
 * still exists, because saving the placement needs its rectangle. CResizableDialog hooks into the
 * same steps to add a minimum size, a template for layout and a size grip.
 */
#include "foundation/ul/Dialog.h"

#include "foundation/gt/Profile.h"
#include "foundation/gt/Text.h"
#include "foundation/ul/WindowServices.h"
#include "foundation/ul/internal/QtDialog.h"
#include "platform/QtWindow.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdint>
#include <memory>

namespace UL {

// Passes window events on to the owner's virtual handlers, so that overrides in derived dialogs
// receive them. It also owns the Qt window; a result of -1 means that no EndDialog has set one
// since Build.
struct CDialogA::SImpl final : Internal::IDialogEvents {
    explicit SImpl(CDialogA& owner) : owner(owner) {}

    void OnCommand(std::int32_t id) override { owner.OnCommand(id); }
    void OnAccept() override { owner.OnOK(); }
    void OnReject() override { owner.OnCancel(); }
    void OnResize(std::int32_t width, std::int32_t height) override { owner.OnSize(width, height); }

    CDialogA& owner;
    std::unique_ptr<Internal::CQtDialog> dialog;
    int result = -1;
};

namespace {

Platform::IWindowSystem& DialogWindows() { return Platform::GetWindowSystem(); }

}  // namespace

// Leaves the template id at 0; Build loads whichever id SetTemplateId has given by then.
CDialogA::CDialogA() : m_impl(std::make_unique<SImpl>(*this)) {}

CDialogA::CDialogA(std::int32_t templateId, Platform::WindowHandle parent)
    : m_impl(std::make_unique<SImpl>(*this)), m_templateId(templateId), m_parent(parent) {}

CDialogA::~CDialogA() {
    // A derived dialog is gone by now: its window goes without its OnDestroy.
    m_impl->dialog.reset();
}

bool CDialogA::Build(Platform::WindowHandle parent) {
    // A window that is already open is never replaced: Create returns false and DoModal -1.
    if (m_impl->dialog) {
        return false;
    }
    // A null parent, as DoModal passes, keeps the one given before.
    if (parent) {
        m_parent = parent;
    }
    CDialogTemplate dialogTemplate;
    if (!dialogTemplate.Load(m_templateId)) {
        return false;
    }
    m_impl->dialog.reset(Internal::BuildDialog(dialogTemplate, *m_impl, Platform::ToWidget(m_parent)));
    if (!m_impl->dialog) {
        return false;
    }
    // Must come before OnInitDialog: it clears the result of an earlier run, yet keeps one that
    // OnInitDialog sets through EndDialog.
    m_impl->result = -1;
    m_visibleOnCreate = dialogTemplate.GetStyle() & kWsVisible;
    // Buttons report their clicks as commands, by control id.
    for (const auto& item : dialogTemplate.GetItems()) {
        const auto id = static_cast<std::int32_t>(item.GetId());
        if (auto* button = qobject_cast<QAbstractButton*>(Platform::ToWidget(GetDlgItem(id)))) {
            // With the window as context object the connection ends when the window goes, so no
            // click reaches the dialog through it afterwards.
            QObject::connect(button, &QAbstractButton::clicked, m_impl->dialog.get(), [this, id] { OnCommand(id); });
        }
    }
    if (OnInitDialog()) {
        DialogWindows().FocusNext(GetSafeHwnd(), true);
    }
    return true;
}

bool CDialogA::Create(Platform::WindowHandle parent) {
    if (!Build(parent)) {
        return false;
    }
    // A modeless dialog shows at once when its template says so.
    if (m_visibleOnCreate) {
        m_impl->dialog->show();
    }
    return true;
}

int CDialogA::DoModal() {
    if (!Build(nullptr)) {
        return -1;
    }
    // EndDialog may already have been called from OnInitDialog.
    if (m_impl->result == -1) {
        m_impl->dialog->exec();
    }
    // A loop that ended without EndDialog counts as cancelled, which keeps -1 for a window that
    // could not be built. EndDialog(-1) therefore also comes back as kIdCancel.
    const int result = m_impl->result == -1 ? kIdCancel : m_impl->result;
    DestroyWindow();
    return result;
}

void CDialogA::DestroyWindow() {
    if (!m_impl->dialog) {
        return;
    }
    OnDestroy();
    m_impl->dialog.reset();
}

void CDialogA::EndDialog(int result) {
    // Stored before Finish, so DoModal finds it once the loop returns. Without a window only the
    // number is kept, and the next Build resets it.
    m_impl->result = result;
    if (m_impl->dialog) {
        m_impl->dialog->Finish(result);
    }
}

Platform::WindowHandle CDialogA::GetSafeHwnd() const { return Platform::ToHandle(m_impl->dialog.get()); }

bool CDialogA::HasModalChild() const {
    const QWidget* dialog = m_impl->dialog.get();
    if (!dialog) {
        return false;
    }
    // Climbs the parent chain of each visible modal window, so a message box owned by a child of
    // this dialog counts as well. The dialog itself is skipped, since under DoModal it may be
    // modal too.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == dialog || !window->isVisible() || !window->isModal()) {
            continue;
        }
        for (const QWidget* up = window->parentWidget(); up; up = up->parentWidget()) {
            if (up == dialog) {
                return true;
            }
        }
    }
    return false;
}

Platform::WindowHandle CDialogA::GetDlgItem(std::int32_t id) const {
    return m_impl->dialog ? DialogWindows().FindChild(GetSafeHwnd(), id) : nullptr;
}

// Both names empty means that restoring and saving return early, so a dialog without an override
// keeps no placement.
void CDialogA::GetPlacementKey(std::string& section, std::string& entry) const {
    section.clear();
    entry.clear();
}

void CDialogA::RestorePlacement() { RestorePlacementAtLeast({0, 0}); }

void CDialogA::RestorePlacementAtLeast(Size minimum) {
    std::string section;
    std::string entry;
    GetPlacementKey(section, entry);
    if (section.empty() || entry.empty() || !m_impl->dialog) {
        return;
    }
    const std::string saved = GT::GetProfileString(section, entry, std::string());
    Rect rect;
    // "%d,%d,%d,%d" as it is written: fewer than four decimal numbers, or numbers not
    // parted by commas right behind them, is no placement and the dialog stays where it opened.
    if (saved.empty() || !GT::ParseDecimalRect(saved, &rect)) {
        return;
    }
    rect = ClampRect(rect, DialogWindows().GetPrimaryScreenRect());
    // Growth goes to the right and down, with the top left corner fixed: left 100 and right 300
    // under a minimum width of 250 become 100 and 350.
    if (rect.Width() < minimum.cx) {
        rect.right = rect.left + minimum.cx;
    }
    if (rect.Height() < minimum.cy) {
        rect.bottom = rect.top + minimum.cy;
    }
    DialogWindows().SetWindowRect(GetSafeHwnd(), rect);
}

void CDialogA::SavePlacement() {
    std::string section;
    std::string entry;
    GetPlacementKey(section, entry);
    if (section.empty() || entry.empty() || !m_impl->dialog) {
        return;
    }
    const Rect r = DialogWindows().GetWindowRect(GetSafeHwnd());
    // Saves corners, not a size, in the order the restore parses: a window of 400 by 300 at 100,50
    // becomes "100,50,500,350".
    GT::WriteProfileString(section, entry, GT::Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom));
}

bool CDialogA::OnInitDialog() {
    RestorePlacement();
    return true;
}

void CDialogA::OnDestroy() { SavePlacement(); }

void CDialogA::OnSize(std::int32_t, std::int32_t) {}

// Other ids are ignored here, so an override should pass on those it does not handle, or OK and
// Cancel stop ending the dialog.
void CDialogA::OnCommand(std::int32_t id) {
    if (id == kIdOk) {
        OnOK();
    } else if (id == kIdCancel) {
        OnCancel();
    }
}

void CDialogA::OnOK() { EndDialog(kIdOk); }

void CDialogA::OnCancel() { EndDialog(kIdCancel); }

CResizableDialog::CResizableDialog(bool withSizeGrip) : m_withSizeGrip(withSizeGrip) {}

CResizableDialog::CResizableDialog(std::int32_t templateId, Platform::WindowHandle parent, bool withSizeGrip)
    : CDialogA(templateId, parent), m_withSizeGrip(withSizeGrip) {}

// Reached through the base OnInitDialog, by which time m_initialSize must be set.
void CResizableDialog::RestorePlacement() { RestorePlacementAtLeast(m_initialSize); }

bool CResizableDialog::OnInitDialog() {
    // Measured before the base call restores the saved placement; afterwards, a window saved large
    // would make that size its minimum.
    const Rect window = DialogWindows().GetWindowRect(GetSafeHwnd());
    m_initialSize = {window.Width(), window.Height()};
    // The user may not drag it smaller than it opened.
    DialogWindows().SetMinimumSize(GetSafeHwnd(), m_initialSize);
    // Build's own template is gone once it returns, so this copy keeps the original places for
    // LayoutControls. It is loaded before the placement is restored, as OnSize skips the layout
    // without it.
    m_template.Load(GetTemplateId());
    if (m_withSizeGrip) {
        m_sizeGrip = DialogWindows().CreateSizeGrip(GetSafeHwnd(), kSizeGripId);
    }
    return CDialogA::OnInitDialog();
}

// Clearing first does no harm to the saved placement, which the base takes from the window itself.
// With the template and grip gone, a late OnSize does nothing.
void CResizableDialog::OnDestroy() {
    m_initialSize = {0, 0};
    m_template.Clear();
    m_sizeGrip = nullptr;
    CDialogA::OnDestroy();
}

void CResizableDialog::OnSize(std::int32_t clientWidth, std::int32_t clientHeight) {
    if (m_template.IsLoaded()) {
        LayoutControls(clientWidth, clientHeight);
    }
    if (m_sizeGrip) {
        const Rect grip = DialogWindows().GetWindowRect(m_sizeGrip);
        // The grip keeps its size and moves to the bottom right corner: 16 by 16 in a client area
        // of 400 by 300 is placed at 384,284,400,300.
        DialogWindows().SetWindowRect(m_sizeGrip, {clientWidth - grip.Width(), clientHeight - grip.Height(), clientWidth,
                                             clientHeight});
    }
}

void CResizableDialog::LayoutControls(std::int32_t, std::int32_t) {}

}  // namespace UL
