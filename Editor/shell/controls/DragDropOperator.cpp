/*
 * Runs both ends of a drag between controls, with the root panel as the only link between them. On
 * the sending side OnMouse follows captured moves, starts the drag once the pointer has gone far
 * enough, and sends drag-over and drop events carrying a payload text to the root. On the
 * receiving side OnDragDrop parses that text and asks the handler whether to take it. Register
 * must come first, because without a control and a handler the event methods return false. Escape
 * travels the same route as a cancel event, which ends the drag in whichever operators it reaches.
 */
#include "Editor/shell/controls/DragDropOperator.h"

#include "framework/views/PimControl.h"
#include "framework/views/PimCursor.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

// The prefix gets its colon here if the kind lacks one, so "dragPattern" and "dragPattern:" give
// the same operator.
CDragDropOperator::CDragDropOperator(bool dragEnabled, bool dropEnabled, const std::string& kind)
    : m_prefix(kind.empty() || kind.back() == ':' ? kind : kind + ":"),
      m_dragEnabled(dragEnabled),
      m_dropEnabled(dropEnabled) {}

bool CDragDropOperator::Register(CPimControl* control, IHandler* handler) {
    m_control = control;
    m_handler = handler;
    return true;
}

void CDragDropOperator::TakeCapture() {
    if (!m_control || m_control->HasCapture()) {
        return;
    }
    if (!m_control->HasFocus()) {
        m_control->SetFocus(true);
    }
    m_control->SetCapture(true);
}

// A null m_source means no drag has started, and the point (0, 0) means no starting point is
// recorded yet, so the next captured move sets one.
void CDragDropOperator::ResetState() {
    m_source = nullptr;
    m_pressPoint = {0, 0};
    m_beginPending = false;
}

void CDragDropOperator::ResetCursor() { CPimCursor::GetInstance().ResetCursor(); }

void CDragDropOperator::SetDragCursor(CPimPoint point, std::int32_t insideKind, std::int32_t outsideKind) {
    if (!m_control) {
        return;
    }
    CPimCursor::GetInstance().SetCursor(m_control->GetRect().Contains(point) ? insideKind : outsideKind, m_control);
}

// Without a handler the number is 0, which a receiver of the same kind refuses on a drop.
std::string CDragDropOperator::MakePayloadText(const CPimMouseInfo& mouse) const {
    const std::int32_t number = m_handler ? m_handler->DdoGetDragData(mouse) : 0;
    return m_prefix + std::to_string(number) + "/";
}

// For the prefix "dragPattern:" the text "dragPattern:1/" gives the kind "dragPattern", a slash at
// index 13 and the number 1. A missing slash or unreadable digits leave the number at 0.
CDragDropOperator::CPayload CDragDropOperator::MakePayload(const std::string& text) const {
    CPayload payload;
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
        payload.kind = text.substr(0, colon);
    }
    const bool own = m_prefix != kUnknownPrefix && text.compare(0, m_prefix.size(), m_prefix) == 0;
    if (own) {
        const auto slash = text.find('/', m_prefix.size());
        if (slash != std::string::npos) {
            // A number that does not fit in 32 bits is no number.
            const std::string digits = text.substr(m_prefix.size(), slash - m_prefix.size());
            errno = 0;
            char* end = nullptr;
            const long long number = std::strtoll(digits.c_str(), &end, 10);
            if (end != digits.c_str() && errno == 0 && number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                payload.number = static_cast<std::int32_t>(number);
            }
        }
    } else {
        payload.isFile = payload.kind == "file";
    }
    return payload;
}

void CDragDropOperator::SendToRoot(std::int32_t kind, CPimPoint point, const std::string& text) {
    CPimView* root = m_control ? m_control->GetRootPanel() : nullptr;
    if (!root) {
        return;
    }
    CPimDragDropInfo drop;
    drop.kind = kind;
    drop.point = point;
    drop.flags = 0;
    drop.text = text;
    root->OnDragDrop(drop);
}

// A release returns true only when it dropped outside the control, so the owner can still treat a
// release inside as a click.
bool CDragDropOperator::OnMouse(const CPimMouseInfo& mouse) {
    if (!m_control || !m_handler || !m_control->HasCapture()) {
        return false;
    }
    const CPimPoint p = mouse.point;
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftUp: {
        ResetCursor();
        m_control->SetCapture(false);
        // A release outside the control drops, whether or not a drag began.
        const bool dropped = !m_control->GetRect().Contains(p);
        if (dropped) {
            // The payload is built and delivered before DdoDragEnd, so the handler's drag data
            // must still be valid here. ResetState comes last, which keeps IsDragging true during
            // both calls if a drag had started.
            SendToRoot(CPimDragDropInfo::kDrop, p, MakePayloadText(mouse));
        }
        m_handler->DdoDragEnd(&mouse, dropped);
        ResetState();
        return dropped;
    }
    case CPimMouseInfo::kMove: {
        // Distance is measured from the first captured move, not from the button press.
        if (m_pressPoint.x == 0 && m_pressPoint.y == 0) {
            m_pressPoint = p;
            m_source = nullptr;
        }
        if (!m_source) {
            const auto beyond = [this](std::int32_t a, std::int32_t b) {
                // The difference is taken in 64 bits because two 32-bit coordinates can lie
                // further apart than 32 bits can hold.
                const std::int64_t d = std::int64_t{a} - b;
                return (d < 0 ? -d : d) > m_threshold;
            };
            // Either axis alone must exceed the threshold: with 10 and a start at x = 100, 110
            // does not start a drag and 111 does. Once m_source is set the test is skipped, so
            // moving back does not undo the start.
            if (beyond(p.x, m_pressPoint.x) || beyond(p.y, m_pressPoint.y)) {
                m_source = m_control;
                m_beginPending = true;
            }
        }
        if (!m_source) {
            return true;
        }
        const CPimView* root = m_control->GetRootPanel();
        // Outside the root panel no drag-over is sent, and a pending begin waits until the pointer
        // is back inside.
        if (root && !root->GetRect().Contains(p)) {
            ResetCursor();
            return true;
        }
        if (!m_dragEnabled) {
            return false;
        }
        SetDragCursor(p, m_dragCursorOwn, m_dragCursorElsewhere);
        // The handler hears of the begin once per drag, before the first drag-over goes out.
        if (m_beginPending) {
            m_beginPending = false;
            m_handler->DdoDragBegin(mouse, true);
        }
        SendToRoot(CPimDragDropInfo::kDragOver, p, MakePayloadText(mouse));
        return true;
    }
    default:
        m_handler->DdoDragEnd(&mouse, false);
        return false;
    }
}

bool CDragDropOperator::OnKey(const CPimKeyInfo& key) {
    if (!m_control || !m_handler || key.kind != CPimKeyInfo::kDown || key.code != kPimKeyEscape) {
        return false;
    }
    // Only the operator's own state is reset here; the capture and the handler are dealt with when
    // the cancel event comes back through OnDragDrop.
    ResetState();
    SendToRoot(kCancel, {0, 0}, std::string());
    return true;
}

bool CDragDropOperator::OnDragDrop(const CPimDragDropInfo& drop) {
    if (!m_control || !m_handler) {
        return false;
    }
    // The cancel is tested before the hit test because its point is a meaningless (0, 0).
    if (drop.kind == kCancel) {
        ResetCursor();
        m_control->SetCapture(false);
        m_handler->DdoDragEnd(nullptr, false);
        // Not handled: every other control hears the cancel too.
        return false;
    }
    if (!m_control->GetRect().Contains(drop.point)) {
        return false;
    }
    const CPayload payload = MakePayload(drop.text);
    if (drop.kind == CPimDragDropInfo::kDragOver && m_dropEnabled) {
        // Both answers must be yes, and DdoCanAccept is not asked when DdoDrop refuses.
        if (m_handler->DdoDrop(drop.point, payload) && m_handler->DdoCanAccept(drop.text, payload)) {
            CPimCursor::GetInstance().SetCursor(m_acceptCursor, m_control);
            return true;
        }
        return false;
    }
    if (drop.kind == CPimDragDropInfo::kDrop && m_dropEnabled) {
        ResetCursor();
        const bool own = m_prefix != kUnknownPrefix &&
                         drop.text.compare(0, m_prefix.size(), m_prefix) == 0;
        // A payload of the receiver's own kind with number 0 carries no usable data and is not
        // delivered; for other kinds the number is 0 by design and only the handler decides.
        if (!(own && payload.number == 0) && m_handler->DdoCanAccept(drop.text, payload)) {
            m_handler->DdoDropped(drop.text, payload);
        }
        // Taken even when refused, so no other control is offered it.
        return true;
    }
    return false;
}
