/*
 * Turns mouse input into drags and shares input with helper operators. A left press inside the
 * rectangle takes the capture and begins a drag, captured moves continue it and the release ends
 * it. The key and tip bar operators are built while reading the script and kept; a wheel operator
 * is made for each wheel event. The base view is asked first about mouse, wheel, key and timer
 * events, and what it handles goes no further.
 */
#include "framework/views/PimDragControl.h"

#include "framework/script/PimErrorOutput.h"

CPimDragControl::~CPimDragControl() = default;

bool CPimDragControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // Built here and not in a constructor, where the virtual call would not reach the derived
    // class's override. The operators read after the base, from the tags it has left.
    m_keyOperator = CreateKeyOperator();
    if (m_keyOperator && !m_keyOperator->Read(tags)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert key operator for drag control. : %s\n",
                        GetFullName().c_str());
        // Dropped on failure, so the null checks elsewhere keep events from an operator that was
        // not fully read.
        m_keyOperator.reset();
        return false;
    }
    m_tipBarOperator = CreateTipBarOperator();
    if (m_tipBarOperator) {
        switch (m_tipBarOperator->Read(tags)) {
            case CPimTipBarOperator::kWanted:
                break;
            // Not an error: the control simply goes without a tip bar and Read still succeeds.
            case CPimTipBarOperator::kNotWanted:
                m_tipBarOperator.reset();
                break;
            default:
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert tip bar operator for drag control. : %s\n",
                                GetFullName().c_str());
                m_tipBarOperator.reset();
                return false;
        }
    }
    return true;
}

bool CPimDragControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create drag control. : %s\n", GetFullName().c_str());
        return false;
    }
    if (m_keyOperator && !m_keyOperator->Create()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create key operator for drag control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    if (m_tipBarOperator && !m_tipBarOperator->Create()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create tip bar operator for drag control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

bool CPimDragControl::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimView::OnMouse(mouse)) {
        return true;
    }
    // With the capture held, events outside the rectangle still count, so a drag can run past the
    // edge and its release is not missed.
    if (!HasCapture() && !GetRect().Contains(mouse.point)) {
        return false;
    }
    // The key operator sees the event before the capture changes, including events the switch then
    // declines.
    if (m_keyOperator) {
        m_keyOperator->OnMouse(mouse);
    }
    switch (mouse.kind) {
        case CPimMouseInfo::kLeftDown:
        case CPimMouseInfo::kLeftDoubleClick:
            // With a key operator the operator manages the focus.
            if (!HasFocus() && !m_keyOperator) {
                SetFocus(true);
            }
            // The capture is taken before OnDragBegin and given up before OnDragEnd, so a handler
            // that asks HasCapture sees the new state.
            SetCapture(true);
            OnDragBegin(mouse);
            return true;
        case CPimMouseInfo::kLeftUp:
            // No drag is running here: the press was made elsewhere, or losing the focus already
            // released the capture.
            if (!HasCapture()) {
                return false;
            }
            SetCapture(false);
            OnDragEnd(mouse);
            if (HasFocus() && !m_keyOperator) {
                SetFocus(false);
            }
            return true;
        case CPimMouseInfo::kMove:
            if (!HasCapture()) {
                return false;
            }
            OnDragMove(mouse);
            return true;
        default:
            return false;
    }
}

bool CPimDragControl::OnWheel(const CPimWheelInfo& wheel) {
    if (CPimView::OnWheel(wheel)) {
        return true;
    }
    if (!GetRect().Contains(wheel.point)) {
        return false;
    }
    // Each operator present gets the event and none can stop the next. The event counts as handled
    // whenever the pointer is inside, even with no operator at all.
    if (m_keyOperator) {
        m_keyOperator->OnWheel(wheel);
    }
    if (m_tipBarOperator) {
        m_tipBarOperator->OnWheel(wheel);
    }
    if (std::unique_ptr<CPimWheelOperator> wheelOperator = CreateWheelOperator()) {
        wheelOperator->OnWheel(wheel);
    }
    return true;
}

bool CPimDragControl::OnKey(const CPimKeyInfo& key) {
    if (CPimView::OnKey(key)) {
        return true;
    }
    return m_keyOperator && m_keyOperator->OnKey(key);
}

bool CPimDragControl::OnTimer(const CPimTimerInfo& timer) {
    if (CPimView::OnTimer(timer)) {
        return true;
    }
    return m_keyOperator && m_keyOperator->OnTimer();
}

bool CPimDragControl::OnBuffersChanged(const CPimChangedBuffers& changed) {
    const bool result = CPimControl::OnBuffersChanged(changed);
    // The text is renewed only after the base has run, and only when it reported a change.
    if (result && m_tipBarOperator) {
        m_tipBarOperator->UpdateText();
    }
    return result;
}

bool CPimDragControl::Close() {
    // Done before the base closes, so a drag still running loses its capture and the operators
    // hear that the focus is gone.
    if (HasFocus()) {
        SetFocus(false);
    }
    return CPimControl::Close();
}

void CPimDragControl::SetFocus(bool on) {
    CPimControl::SetFocus(on);
    // The operators are told afterwards, so on a loss of focus they find the capture already
    // released.
    if (!on && HasCapture()) {
        SetCapture(false);
    }
    if (m_keyOperator) {
        m_keyOperator->OnFocus(on);
    }
    if (m_tipBarOperator) {
        m_tipBarOperator->OnFocus(on);
    }
}

void CPimDragControl::SetRect(const CPimRect& rect) {
    CPimControl::SetRect(rect);
    // Runs after the base call so that Refresh works with the new rectangle.
    Refresh();
}

std::unique_ptr<CPimKeyOperator> CPimSingleDragControl::CreateKeyOperator() {
    return std::make_unique<CPimSingleKeyOperator>(*this);
}

std::unique_ptr<CPimTipBarOperator> CPimSingleDragControl::CreateTipBarOperator() {
    return std::make_unique<CPimSingleTipBarOperator>(*this);
}

// Called anew for each wheel event that reaches the control, so the operator cannot carry anything
// in its own members from one event to the next.
std::unique_ptr<CPimWheelOperator> CPimSingleDragControl::CreateWheelOperator() {
    return std::make_unique<CPimSingleWheelOperator>(*this);
}
