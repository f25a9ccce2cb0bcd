/*
 * Routes the main panel's keys and draws the frame around the focused view. A handler registered
 * in Create passes keys to HandleKey, which serves an open modal panel first, then Tab, Space, the
 * arrows among the pads and Return, and says whether it took the key. The paths read from the
 * attributes are resolved to views anew at each use, so closed controls drop out of the Tab order.
 * Focus calls FollowFocus at once, and the timer catches changes made elsewhere; FollowFocus also
 * remembers the last focused view, from which MoveFocus goes on when the panel has no focus.
 */
#include "Editor/shell/controls/EditorKeys.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "Editor/shell/controls/DrumPads.h"
#include "Editor/shell/controls/FreeRectsControl.h"
#include "audio/Previewers.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimScan.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimPopControl.h"
#include "framework/views/PimViewManager.h"

#include <algorithm>

namespace {

constexpr std::int32_t kTabKey = 9;
// Two pixels around the control, in the amber of the play line: seen on the dark panel,
// the light fields and the grid alike.
constexpr std::int32_t kFrameWidth = 2;
constexpr CPimColor kFrameColor{65280, 44000, 0};

bool IsArrowKey(std::int32_t code) {
    return code == kPimKeyLeft || code == kPimKeyRight || code == kPimKeyUp || code == kPimKeyDown;
}

}  // namespace

// Registered for exactly as long as it lives. It is the owner's last member and so is destroyed
// first, before the paths that HandleKey reads.
class CEditorKeys::CHandler final : public IPimKeyHandler {
public:
    explicit CHandler(CEditorKeys& owner) : m_owner(owner) { CPimKeyHandlers::GetInstance().Add(this); }
    ~CHandler() override { CPimKeyHandlers::GetInstance().Remove(this); }
    CHandler(const CHandler&) = delete;
    CHandler& operator=(const CHandler&) = delete;
    bool OnKey(const CPimKeyInfo& key) override { return m_owner.HandleKey(key); }

private:
    CEditorKeys& m_owner;
};

void ClickView(CPimView& view) {
    CPimView* root = view.GetRootPanel();
    if (!root) {
        return;
    }
    // A chooser opens its list from its button only.
    const auto* pop = dynamic_cast<const CPimPopControl*>(&view);
    // Stays empty for a view that is no chooser or has no button bitmap; the width test below then
    // takes the whole view.
    const CPimRect button = pop && pop->GetButtonBitmap() ? pop->GetButtonRect() : CPimRect{};
    const CPimRect& rect = button.Width() > 0 ? button : view.GetRect();
    const CPimPoint centre{rect.left + rect.Width() / 2, rect.top + (rect.bottom - rect.top) / 2};
    // Both halves go through the root panel at the same point, so the control sees a complete
    // click and is not left pressed.
    root->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, centre, 0});
    root->OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftUp, centre, 0});
}

CFocusFrame::CFocusFrame() = default;

CFocusFrame::~CFocusFrame() = default;

const std::string& CFocusFrame::GetTypeName() const {
    static const std::string name = "focusFrame";
    return name;
}

CEditorKeys::CEditorKeys() = default;

CEditorKeys::~CEditorKeys() = default;

const std::string& CEditorKeys::GetTypeName() const {
    static const std::string name = "editorKeys";
    return name;
}

bool CEditorKeys::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // The list is emptied before the scan, so a new text replaces the old entries instead of
    // adding to them.
    const auto list = [](std::vector<std::string>& target) {
        return [&target](const std::string& text) {
            target.clear();
            return PimScanStringList(text, target);
        };
    };
    const auto path = [](std::string& target) {
        return [&target](const std::string& text) {
            target = text;
            return !text.empty();
        };
    };
    const auto pairs = [this](const std::string& text) {
        std::vector<std::string> items;
        m_reachedBy.clear();
        if (!PimScanStringList(text, items)) {
            return false;
        }
        for (const std::string& item : items) {
            const std::size_t equals = item.find('=');
            // Both sides of the first '=' must have text: "knob", "=field" and "knob=" are
            // refused, while "a=b=c" gives "a" and "b=c".
            if (equals == std::string::npos || equals == 0 || equals + 1 == item.size()) {
                return false;
            }
            m_reachedBy.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        }
        return true;
    };
    return TakeAttributes(tags, "focusOrder", *this, list(m_focusOrder)) &&
           TakeAttributes(tags, "padOrder", *this, list(m_padOrder)) &&
           TakeAttributes(tags, "reachedBy", *this, pairs) &&
           TakeAttributes(tags, "confirmControl", *this, path(m_confirmControl)) &&
           TakeAttributes(tags, "arrangeEditor", *this, path(m_arrangeEditor));
}

bool CEditorKeys::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        return false;
    }
    // Only after the base class has succeeded, so a control that failed to be created receives no
    // keys.
    m_handler = std::make_unique<CHandler>(*this);
    return true;
}

// The path is taken below the root panel: "a.b" in a root named "main" is looked up as "main.a.b".
// A control that is missing or closed gives null, so callers need no test of their own for open.
CPimView* CEditorKeys::FindView(const std::string& path) const {
    const auto* root = dynamic_cast<const CPimPanel*>(GetRootPanel());
    CPimControl* control = nullptr;
    if (!root || !root->FindControl(root->GetName() + "." + path, control) || !control || !control->IsOpen()) {
        return nullptr;
    }
    return control;
}

std::vector<CPimView*> CEditorKeys::OpenPads() const {
    std::vector<CPimView*> pads;
    for (const std::string& path : m_padOrder) {
        if (CPimView* pad = FindView(path)) {
            pads.push_back(pad);
        }
    }
    return pads;
}

bool CEditorKeys::IsPad(const CPimView* view) const {
    const std::vector<CPimView*> pads = OpenPads();
    return view && std::find(pads.begin(), pads.end(), view) != pads.end();
}

std::vector<CPimView*> CEditorKeys::GetFocusStops() const {
    std::vector<CPimView*> stops;
    for (const std::string& path : m_focusOrder) {
        // The whole group counts as one stop, its first open pad; with no pad open it adds no
        // stop.
        if (path == "pads") {
            const std::vector<CPimView*> pads = OpenPads();
            if (!pads.empty()) {
                stops.push_back(pads.front());
            }
        } else if (CPimView* view = FindView(path)) {
            stops.push_back(view);
        }
    }
    return stops;
}

CPimView* CEditorKeys::StopOf(CPimView* view) const {
    for (const auto& [beside, stop] : m_reachedBy) {
        // The test of `view` matters because FindView gives null for a closed control, which would
        // match a null view. The first matching pair wins, and a closed stop gives null.
        if (view && view == FindView(beside)) {
            return FindView(stop);
        }
    }
    return view;
}

CPimView* CFocusFrame::FocusedView() const {
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    CPimView* focus = manager ? manager->GetFocusView() : nullptr;
    // A focus in another root panel counts as none here.
    return focus && focus->GetRootPanel() == GetRootPanel() ? focus : nullptr;
}

CPimRootPanel* CEditorKeys::FindOpenModalPanel() const {
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    if (!manager) {
        return nullptr;
    }
    CPimRootPanel* active = manager->GetActiveRootPanel();
    if (active && active->IsOpen() && active->IsModal()) {
        return active;
    }
    // Without an active modal panel the last open one in the manager's list is taken, since the
    // loop runs on past earlier matches.
    CPimRootPanel* found = nullptr;
    for (const auto& panel : manager->GetRootPanels()) {
        if (panel->IsOpen() && panel->IsModal()) {
            found = panel.get();
        }
    }
    return found;
}

void CEditorKeys::Focus(CPimView* view) {
    if (view) {
        view->SetFocus(true);
        view->Invalidate();
    }
    // Moves the frame now instead of at the next timer tick.
    FollowFocus();
}

void CEditorKeys::MoveFocus(bool forward) {
    const std::vector<CPimView*> stops = GetFocusStops();
    if (stops.empty()) {
        return;
    }
    // After a window of its own took the keys (a chooser, a question), Tab goes on from where
    // the focus was.
    CPimView* focus = StopOf(FocusedView());
    // The remembered view counts only while the panel has no focus, and only if it is still among
    // the stops or the pads. Both lists hold open views, so a control closed since then is not
    // used as the starting point.
    if (CPimView* last = StopOf(LastFocus()); !focus && last) {
        const std::vector<CPimView*> pads = OpenPads();
        const auto remembered = [&](CPimView* view) { return view == last; };
        if (std::any_of(stops.begin(), stops.end(), remembered) || std::any_of(pads.begin(), pads.end(), remembered)) {
            focus = last;
        }
    }
    // Inside the pads the stop is the group's.
    if (IsPad(focus)) {
        // The list cannot be empty here, because IsPad has just found the view in it.
        focus = OpenPads().front();
    }
    const auto at = std::find(stops.begin(), stops.end(), focus);
    const std::size_t count = stops.size();
    std::size_t next = 0;
    if (at == stops.end()) {
        // With no known starting point Tab begins at the first stop and Shift+Tab at the last.
        next = forward ? 0 : count - 1;
    } else {
        const std::size_t here = static_cast<std::size_t>(at - stops.begin());
        // Wraps at both ends: of five stops, 4 goes forward to (4 + 1) % 5 = 0 and 0 goes back to
        // (0 + 5 - 1) % 5 = 4. Adding the count first keeps the unsigned value from falling below
        // zero.
        next = forward ? (here + 1) % count : (here + count - 1) % count;
    }
    CPimView* target = stops[next];
    if (IsPad(target)) {
        // The pads are entered at the current one.
        for (CPimView* pad : OpenPads()) {
            if (const auto* drum = dynamic_cast<const CDrumPadControl*>(pad); drum && drum->IsCurrentNote()) {
                target = pad;
                break;
            }
        }
    }
    Focus(target);
}

void CEditorKeys::MoveAmongPads(CPimView& pad, bool forward) {
    const std::vector<CPimView*> pads = OpenPads();
    const auto at = std::find(pads.begin(), pads.end(), &pad);
    if (at == pads.end()) {
        return;
    }
    const std::size_t here = static_cast<std::size_t>(at - pads.begin());
    // The ends do not wrap; HandleKey still takes the arrow key there, so it goes no further.
    if ((!forward && here == 0) || (forward && here + 1 == pads.size())) {
        return;
    }
    CPimView* next = pads[forward ? here + 1 : here - 1];
    if (auto* drum = dynamic_cast<CDrumPadControl*>(next)) {
        drum->Choose();
    }
    Focus(next);
}

bool CEditorKeys::HandleKey(const CPimKeyInfo& key) {
    if (key.kind != CPimKeyInfo::kDown || !IsOpen()) {
        return false;
    }
    const bool shift = (key.flags & kPimShiftFlag) != 0;
    const bool control = (key.flags & kPimControlFlag) != 0;
    // This comes before the other keys, so that Tab, Space and the arrows do not work the main
    // panel behind an open modal one; they are left untaken.
    if (CPimRootPanel* modal = FindOpenModalPanel()) {
        if (shift || control) {
            return false;
        }
        if (key.code == kPimKeyEscape) {
            modal->RequestClose();
            return true;
        }
        if (key.code == kPimKeyEnter && !m_confirmControl.empty()) {
            CPimControl* confirm = nullptr;
            if (modal->FindControl(modal->GetName() + "." + m_confirmControl, confirm) && confirm &&
                confirm->IsOpen()) {
                ClickView(*confirm);
            }
            // Return is taken even when the confirm control is not found or closed, so it does not
            // reach another control.
            return true;
        }
        return false;
    }
    CPimView* focus = FocusedView();
    // Must stand before the test for modifiers below, which would turn Shift+Tab away. Control+Tab
    // falls through to that test and is not taken.
    if (key.code == kTabKey && !control) {
        MoveFocus(!shift);
        return true;
    }
    if (shift || control) {
        return false;
    }
    if (key.code == kPimKeySpace) {
        CAudioAccess& audio = CAudioAccess::GetInstance();
        // Needs no focus: without one the pattern's preview is switched. A previewer that does not
        // exist counts as not running, so the key asks for play.
        if (focus && !m_arrangeEditor.empty() && focus == FindView(m_arrangeEditor)) {
            const CArrangePreviewer* arrange = audio.GetArrangePreviewer();
            RunPlayFunction(arrange && arrange->IsRunning() ? "StopArrange" : "PlayArrange");
        } else {
            const CPatternPreviewer* pattern = audio.GetPatternPreviewer();
            RunPlayFunction(pattern && pattern->IsRunning() ? "StopPattern" : "PlayPattern");
        }
        return true;
    }
    if (!focus) {
        return false;
    }
    if (IsPad(focus) && IsArrowKey(key.code)) {
        // Right and Down both mean the next pad in "padOrder", Left and Up the one before,
        // wherever the pads lie on the screen.
        MoveAmongPads(*focus, key.code == kPimKeyRight || key.code == kPimKeyDown);
        return true;
    }
    if (key.code == kPimKeyEnter) {
        // The editors give Return a meaning of their own; a click into one would move its cursor.
        if (focus->OnKey(key) || dynamic_cast<AFreeRectsControl*>(focus)) {
            return true;
        }
        ClickView(*focus);
        // A button or a chooser's list leaves the focus with nobody: the frame stays where the keys
        // were, unless a modal panel opened and took them.
        if (!FocusedView() && !FindOpenModalPanel() && focus->IsOpen()) {
            Focus(focus);
        }
        return true;
    }
    return false;
}

CPimRect CFocusFrame::FrameRectOf(const CPimRect& rect) {
    return {rect.left - kFrameWidth, rect.top - kFrameWidth, rect.right + kFrameWidth, rect.bottom + kFrameWidth};
}

// Compares the rectangle as well as the view, so the frame also follows a focused view that moves
// or changes size. The old place is invalidated before m_framedRect is overwritten, otherwise the
// old frame would stay on the screen. Losing the focus clears m_framed but keeps m_lastFocus for
// MoveFocus.
void CFocusFrame::FollowFocus() {
    CPimView* focus = FocusedView();
    const CPimRect rect = focus ? FrameRectOf(focus->GetRect()) : CPimRect{};
    if (focus == m_framed && (!focus || rect == m_framedRect)) {
        return;
    }
    if (m_framed) {
        Invalidate(&m_framedRect);
    }
    m_framed = focus;
    m_framedRect = rect;
    if (focus) {
        m_lastFocus = focus;
    }
    if (focus) {
        Invalidate(&m_framedRect);
    }
}

bool CFocusFrame::OnTimer(const CPimTimerInfo& timer) {
    FollowFocus();
    return CPimControl::OnTimer(timer);
}

void CFocusFrame::Draw(const CDrawInfo& drawInfo) {
    const CPimView* focus = FocusedView();
    if (!IsOpen() || !focus || !focus->IsOpen()) {
        return;
    }
    const CPimRect outer = FrameRectOf(focus->GetRect());
    if (!drawInfo.IsVisible(outer)) {
        return;
    }
    std::unique_ptr<CPimGraphDrawer> drawer = PimCreateGraphDrawer();
    if (!drawer) {
        return;
    }
    CPimRect ring = outer;
    // Two outlines, one inside the other: for a view at 10,10 to 50,30 the rings are 8,8 to 52,32
    // and 9,9 to 51,31, so the frame ends where the view begins.
    for (std::int32_t i = 0; i < kFrameWidth; ++i) {
        DrawFrameClipped(*drawer, drawInfo, ring, kFrameColor, nullptr);
        ring = {ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
    }
}
