/*
 * Runs a tree of panels: reads their attributes, creates the children, paints them, hands them
 * input and opens or closes them by a condition. A change of buffers enters at OnBuffersChanged,
 * which combines the parent's open state with the stored condition result and passes the outcome
 * down through SetOpenWithChildren. Input takes the other path, through Route, where the first
 * child that handles an event stops the search. Root panels end the parent chain and hold the
 * close value, while node panels pass capture, coordinates and repaint requests upwards. Read must
 * come before Create, since creation uses what the attributes set.
 */
#include "framework/views/PimPanel.h"

#include "framework/values/PimBufferManager.h"
#include "framework/values/PimExpression.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimScan.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/PimViewResources.h"
#include "framework/views/RootPanel.h"

// ---- CPimPanel ----

CPimPanel::CPimPanel() = default;

// The bitmap comes from the resource manager and is not owned; just the acquisition is given back.
// Close clears the flag, so a panel closed earlier does not release twice.
CPimPanel::~CPimPanel() {
    if (m_bitmapAcquired) {
        m_bitmap->Release();
    }
}

// Takes its own attributes out of the list and leaves the rest, so a derived Read such as the root
// panel's can go on with what remains. On failure the attributes handled so far are already gone
// from the list.
bool CPimPanel::Read(CPimTags& tags) {
    if (!CPimView::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "bitmapRef") {
            CPimResourceManager* resources = PimGetViewResources();
            m_bitmap = resources ? resources->GetBitmaps().Find(tag->content) : nullptr;
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for panel. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
        } else if (tag->name == "openCondition") {
            m_condition = tag->content;
            // Gives a first result at once and fills m_references, which Refresh later passes in
            // instead of collecting them again.
            if (!PimEvaluateExpressionAddRefs(m_condition, m_conditionResult, m_references)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to interpret open condition for panel. : %s : %s\n",
                                  GetFullName().c_str(), tag->content.c_str());
                return false;
            }
        } else if (tag->name == "reverseHandleMouse") {
            std::int32_t reverse = 0;
            if (!PimScanLong(tag->content, reverse)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Panel %s reverseHandleMouse is invalid. : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
            m_reverseMouse = reverse != 0;
        } else {
            // Advance by hand just for a foreign attribute; for a consumed one, erase already
            // returns the next position.
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return true;
}

// The first child that fails ends the walk; children created before it are not undone here.
bool CPimPanel::CreateChildren() {
    for (const auto& panel : m_childPanels) {
        if (!panel->Create(this)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create child panel %s.\n", panel->GetName().c_str());
            return false;
        }
    }
    for (const auto& control : m_controls) {
        if (!control->Create(this)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create child control %s.\n", control->GetName().c_str());
            return false;
        }
    }
    return true;
}

void CPimPanel::Draw(const CDrawInfo& drawInfo) {
    if (!m_open || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    if (m_bitmap) {
        m_bitmap->Draw(drawInfo, {m_rect.left, m_rect.top}, 0);
    }
    for (const auto& panel : m_childPanels) {
        panel->Draw(drawInfo);
    }
    for (const auto& control : m_controls) {
        control->Draw(drawInfo);
    }
}

// Offers the event to the child panels and the controls in the order asked; the
// first that handles it ends the search. A handler may close this very panel, but
// children live as long as the panel, so the walk stays valid.
template <typename Event>
bool CPimPanel::Route(const Event& event, bool panelsFirst, bool reverse,
                      bool (CPimView::*handler)(const Event&)) {
    // The handler is a pointer to a virtual member, so the call reaches the child's own override.
    // With three children, reverse visits 2, 1, 0 and forward visits 0, 1, 2.
    const auto offer = [&](const auto& children) {
        const std::size_t count = children.size();
        for (std::size_t i = 0; i < count; ++i) {
            CPimView& child = *children[reverse ? count - 1 - i : i];
            if ((child.*handler)(event)) {
                return true;
            }
        }
        return false;
    };
    // The second group is asked only when nothing in the first handled the event.
    if (panelsFirst) {
        return offer(m_childPanels) || offer(m_controls);
    }
    return offer(m_controls) || offer(m_childPanels);
}

// With capture the point test is skipped, so a drag that leaves the rectangle still arrives. With
// controls A, B and child panels P, Q the normal order is B, A, Q, P; with reverseHandleMouse set
// it is P, Q, A, B. The panel's own handling comes last.
bool CPimPanel::OnMouse(const CPimMouseInfo& mouse) {
    if (!m_open || (!m_capture && !m_rect.Contains(mouse.point))) {
        return false;
    }
    // Topmost first: later children paint over earlier ones.
    const bool handled = m_reverseMouse ? Route(mouse, true, false, &CPimView::OnMouse)
                                        : Route(mouse, false, true, &CPimView::OnMouse);
    return handled || CPimView::OnMouse(mouse);
}

// Wheel and drop events go to child panels first, in forward order; reverseHandleMouse has no
// effect on them.
bool CPimPanel::OnWheel(const CPimWheelInfo& wheel) {
    if (!m_open || (!m_capture && !m_rect.Contains(wheel.point))) {
        return false;
    }
    return Route(wheel, true, false, &CPimView::OnWheel) || CPimView::OnWheel(wheel);
}

bool CPimPanel::OnDragDrop(const CPimDragDropInfo& drop) {
    if (!m_open || (!m_capture && !m_rect.Contains(drop.point))) {
        return false;
    }
    return Route(drop, true, false, &CPimView::OnDragDrop) || CPimView::OnDragDrop(drop);
}

// A timer has no point to test, so being open is enough. A child that returns true keeps this tick
// from the children after it.
bool CPimPanel::OnTimer(const CPimTimerInfo& timer) {
    if (!m_open) {
        return false;
    }
    return Route(timer, true, false, &CPimView::OnTimer) || CPimView::OnTimer(timer);
}

// The condition result is read after the base call, so a change made during that call already
// counts. A closed parent forces this panel closed whatever its condition says. An empty change
// set still updates the open state but is not passed to the children.
bool CPimPanel::OnBuffersChanged(const CPimChangedBuffers& changed) {
    const bool own = CPimView::OnBuffersChanged(changed);
    const CPimView* parent = GetParent();
    const bool wanted = (!parent || parent->IsOpen()) && m_conditionResult != 0;
    bool childChanged = SetOpenWithChildren(wanted);
    if (m_open && !changed.empty()) {
        for (const auto& panel : m_childPanels) {
            // The |= form calls the child even when an earlier one has reported a change; a
            // short-circuit || would leave later children stale.
            childChanged |= panel->OnBuffersChanged(changed);
        }
        for (const auto& control : m_controls) {
            childChanged |= control->OnBuffersChanged(changed);
        }
    }
    return own || childChanged;
}

// False does not mean the panel stayed as it was: it may have opened or closed without a child
// reporting a change.
bool CPimPanel::SetOpenWithChildren(bool wanted) {
    if (!SetOpen(wanted)) {
        return false;
    }
    bool childChanged = false;
    for (const auto& panel : m_childPanels) {
        childChanged |= panel->Reassociate();
    }
    for (const auto& control : m_controls) {
        childChanged |= control->Reassociate();
    }
    return childChanged;
}

// The flag stores what Acquire returned, so after a failure the next Open tries again, and a
// repeated Open does not acquire twice. A failed acquisition does not make Open fail.
bool CPimPanel::Open() {
    CPimView::Open();
    if (m_bitmap && !m_bitmapAcquired) {
        m_bitmapAcquired = m_bitmap->Acquire();
    }
    return true;
}

bool CPimPanel::Close() {
    CPimView::Close();
    if (m_bitmapAcquired) {
        m_bitmap->Release();
        // Without this reset the destructor would release the bitmap a second time.
        m_bitmapAcquired = false;
    }
    return true;
}

// When the evaluation fails the last good result stays. The panel does not open or close here;
// OnBuffersChanged acts on the stored result.
void CPimPanel::Refresh() {
    std::int32_t result = 0;
    if (PimEvaluateExpressionKnownRefs(m_condition, result, m_references)) {
        m_conditionResult = result;
    }
}

// The shift is taken from the old rectangle, so it must be computed before the base call. Moving
// the left edge from 10 to 25 gives dx 15, and a child at 12 goes to 27. A change of size alone
// gives a shift of 0, so children keep their place and size.
void CPimPanel::SetRect(const CPimRect& rect) {
    const std::int32_t dx = CPimRect::PimWrapAdd(rect.left, CPimRect::PimWrapNegate(m_rect.left));
    const std::int32_t dy = CPimRect::PimWrapAdd(rect.top, CPimRect::PimWrapNegate(m_rect.top));
    CPimView::SetRect(rect);
    const auto move = [dx, dy](CPimView& child) {
        CPimRect moved = child.GetRect();
        moved.Offset(dx, dy);
        child.SetRect(moved);
    };
    for (const auto& panel : m_childPanels) {
        move(*panel);
    }
    for (const auto& control : m_controls) {
        move(*control);
    }
}

// The indent of 4 is taken back at the end, so nested panels step in and out evenly; an early
// return between the two would shift the output that follows.
void CPimPanel::Dump(CPimTextOut& out) const {
    out.Indent(4);
    CPimView::Dump(out);
    if (m_bitmap) {
        out.WriteFormat("bitmap=%s, ", m_bitmap->GetName().c_str());
    }
    out.Write("openCondition=");
    out.Write(m_condition);
    out.Write("\n");
    out.Write("<!--child panels-->\n");
    for (const auto& panel : m_childPanels) {
        panel->Dump(out);
    }
    out.Write("<!--child controls-->\n");
    for (const auto& control : m_controls) {
        control->Dump(out);
    }
    out.Indent(-4);
}

void CPimPanel::DumpNames(CPimTextOut& out) const {
    out.Indent(4);
    CPimView::DumpNames(out);
    for (const auto& panel : m_childPanels) {
        panel->DumpNames(out);
    }
    for (const auto& control : m_controls) {
        control->DumpNames(out);
    }
    out.Indent(-4);
}

// Own controls are compared with the whole remaining path and win over matches deeper in the tree.
// When nothing matches, the output pointer is left untouched.
bool CPimPanel::FindControl(std::string_view path, CPimControl*& control) const {
    std::string_view rest;
    if (!PimMatchNamePrefix(path, m_name, rest)) {
        return false;
    }
    for (const auto& own : m_controls) {
        if (own->GetName() == rest) {
            control = own.get();
            return true;
        }
    }
    for (const auto& panel : m_childPanels) {
        if (panel->FindControl(rest, control)) {
            return true;
        }
    }
    return false;
}

bool CPimPanel::FindPanel(std::string_view path, CPimPanel*& panel) const {
    std::string_view rest;
    if (!PimMatchNamePrefix(path, m_name, rest)) {
        return false;
    }
    // Nothing left of the path means it named this panel itself.
    if (rest.empty()) {
        panel = const_cast<CPimPanel*>(this);
        return true;
    }
    for (const auto& child : m_childPanels) {
        if (child->FindPanel(rest, panel)) {
            return true;
        }
    }
    return false;
}

// A closed panel hides its whole subtree from the search, even controls that are open themselves.
CPimControl* CPimPanel::FindFirstFocusTaker() const {
    if (!IsOpen()) {
        return nullptr;
    }
    for (const auto& panel : m_childPanels) {
        if (CPimControl* control = panel->FindFirstFocusTaker()) {
            return control;
        }
    }
    for (const auto& control : m_controls) {
        if (control->IsOpen() && control->TakesFocus()) {
            return control.get();
        }
    }
    return nullptr;
}

// Takes ownership. The order of adding is also the order of creation and painting, so it decides
// who lies on top and who is asked first for input.
void CPimPanel::AddChildPanel(std::unique_ptr<CPimNodePanel> panel) { m_childPanels.push_back(std::move(panel)); }

void CPimPanel::AddControl(std::unique_ptr<CPimControl> control) { m_controls.push_back(std::move(control)); }

// ---- CPimRootPanel ----

bool CPimRootPanel::Read(CPimTags& tags) {
    if (!CPimPanel::Read(tags)) {
        return false;
    }
    // Kept aside until the loop ends, so the attributes may come in a different order.
    std::string closeValueRef;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "windowPosition") {
            if (!PimScanPoint(tag->content, m_windowPosition)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Window position is invalid for root panel. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
        } else if (tag->name == "closeValueRef") {
            closeValueRef = tag->content;
        } else if (tag->name == "closeValue") {
            if (!PimScanLong(tag->content, m_closeValue)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Close value is invalid for root panel. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
        } else if (tag->name == "modal") {
            std::int32_t modal = 0;
            if (!PimScanLong(tag->content, modal)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Modal is invalid for root panel. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
            m_modal = modal != 0;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    // The extra reference goes behind those already present: with two in the list it gets index 2.
    // Without a closeValueRef index 0 is used, and with no references at all the index stays -1.
    if (!closeValueRef.empty()) {
        m_references.emplace_back(closeValueRef);
        m_closeValueIndex = static_cast<std::int32_t>(m_references.size() - 1);
    } else if (!m_references.empty()) {
        // Normally the first value of the open condition.
        m_closeValueIndex = 0;
    }
    return true;
}

bool CPimRootPanel::Create(CPimPanel* parent) {
    if (!CPimView::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create root panel %s.\n", m_name.c_str());
        return false;
    }
    return CreateChildren();
}

bool CPimRootPanel::OnKey(const CPimKeyInfo& key) {
    if (CPimKeyHandlers::GetInstance().OnKey(key)) {
        return true;
    }
    CPimViewManager* manager = CPimViewManager::GetInstance();
    CPimView* focus = manager ? manager->GetFocusView() : nullptr;
    // Without the test against this, a root panel that holds the focus itself would call this
    // method again without end.
    return focus && focus != this && focus->OnKey(key);
}

void CPimRootPanel::RequestClose() {
    // The empty test must come first, because the index may still be -1.
    CPimValue* value = m_references.empty() ? nullptr : GetValue(m_closeValueIndex);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!value || !buffers) {
        SetOpenWithChildren(false);
        return;
    }
    // The panel is not closed directly: if its condition stays nonzero with the close value, it
    // remains open.
    buffers->SetValue(*value, m_closeValue);
    PimCommitChanges();
}

// ---- CPimNodePanel ----

void CPimNodePanel::SetCapture(bool on) {
    // The ancestors need the capture too, since their OnMouse drops points outside their
    // rectangles without it.
    if (m_parent) {
        m_parent->SetCapture(on);
    }
    CPimView::SetCapture(on);
}

CPimView* CPimNodePanel::GetParent() const { return m_parent; }

// A node panel adds no offset of its own, so its points are already in the coordinates of the
// top-level panel. The call climbs the parents until the root converts it.
CPimPoint CPimNodePanel::ClientToScreen(CPimPoint point) const {
    return m_parent ? m_parent->ClientToScreen(point) : point;
}

CPimPoint CPimNodePanel::ScreenToClient(CPimPoint point) const {
    return m_parent ? m_parent->ScreenToClient(point) : point;
}

bool CPimNodePanel::Create(CPimPanel* parent) {
    if (!CPimView::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create node panel %s.\n", m_name.c_str());
        return false;
    }
    // Set after the base creation succeeds and before the children are created, so a child that
    // asks upwards during its creation finds the chain complete.
    m_parent = parent;
    return CreateChildren();
}

// Null means this panel's whole rectangle. It has to be replaced here, because a parent given null
// would repaint its own, larger area.
void CPimNodePanel::Invalidate(const CPimRect* rect) {
    if (m_parent) {
        m_parent->Invalidate(rect ? rect : &m_rect);
    }
}

void CPimNodePanel::Update(const CPimRect* rect) {
    if (m_parent) {
        m_parent->Update(rect ? rect : &m_rect);
    }
}

// ---- CPimPanelFactory ----

CPimPanelFactory& CPimPanelFactory::GetInstance() { return CPanelFactory::GetInstance(); }

std::unique_ptr<CPimPanel> CPimPanelFactory::CreatePanel(int kind) {
    switch (kind) {
    case 0:
        return CreateRootPanel();
    case 1:
        return CreateNodePanel();
    default:
        return nullptr;
    }
}
