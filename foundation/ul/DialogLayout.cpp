/*
 * Turns a control's template rectangle into its place in the current client area, one axis at a
 * time. Anchor maps template units to pixels, runs the same edge rules for x and y and queues the
 * result; Apply hands the whole queue to the window system. The template is held by reference, so
 * it must outlive the layout object.
 */
#include "foundation/ul/DialogLayout.h"

namespace UL {

namespace {

struct SEdges {
    std::int32_t low;
    std::int32_t high;
};

// One axis: c and t are the client's and the template's edges on it, i the control's.
SEdges AnchorAxis(std::uint32_t flags, std::uint32_t nearFlag, std::uint32_t farFlag, std::uint32_t proportional,
                  SEdges c, SEdges t, SEdges i) {
    const std::int64_t extent = c.high - c.low;
    const std::int64_t templateExtent = t.high - t.low;
    // The product is 64-bit and the quotient truncates: with a template of 0..200 and a client of
    // 0..300, an edge at 150 goes to 225. A template of zero extent leaves the edge unscaled
    // instead of dividing by zero.
    auto scaled = [&](std::int32_t v) {
        return templateExtent == 0 ? v : static_cast<std::int32_t>(extent * v / templateExtent);
    };
    const std::uint32_t sides = flags & (nearFlag | farFlag | proportional);
    if (sides == farFlag) {
        return {c.high + i.low - t.high, c.high + i.high - t.high};
    }
    if (sides == (nearFlag | farFlag)) {
        return {c.low + i.low - t.low, c.high + i.high - t.high};
    }
    if (sides == (nearFlag | proportional)) {
        return {c.low + i.low - t.low, scaled(i.high)};
    }
    if (sides == (farFlag | proportional)) {
        return {scaled(i.low), c.high + i.high - t.high};
    }
    if (sides == (nearFlag | farFlag | proportional)) {
        return {scaled(i.low), scaled(i.high)};
    }
    // Near alone, proportional alone or no flag at all: the control keeps its size and its
    // distance from the near edge.
    return {c.low + i.low - t.low, c.low + i.high - t.low};
}

}  // namespace

CDialogLayout::CDialogLayout(Platform::WindowHandle dialog, const CDialogTemplate& dialogTemplate)
    : m_dialog(dialog), m_template(dialogTemplate) {}

// Apply empties the queue, so an earlier explicit call leaves nothing to move twice here.
CDialogLayout::~CDialogLayout() { Apply(); }

void CDialogLayout::Anchor(std::int32_t id, std::uint32_t flags) {
    const CDialogTemplate::CDialogItemTemplate* item = m_template.FindItem(static_cast<std::uint32_t>(id));
    if (!item) {
        return;
    }
    const Rect t = MapDialogRect(m_template.GetRect());
    const Rect i = MapDialogRect(item->GetRect());
    Platform::IWindowSystem& windows = Platform::GetWindowSystem();
    const Rect c = windows.GetClientRect(m_dialog);
    const Platform::Point scroll = windows.GetScrollPosition(m_dialog);

    const SEdges x = AnchorAxis(flags, kLeft, kRight, kProportionalX, {c.left, c.right}, {t.left, t.right},
                                {i.left, i.right});
    const SEdges y = AnchorAxis(flags, kTop, kBottom, kProportionalY, {c.top, c.bottom}, {t.top, t.bottom},
                                {i.top, i.bottom});
    // The rules give unscrolled positions; subtracting the scroll offset shifts them to where the
    // control now belongs in the scrolled client area.
    m_queue.push_back({id, {x.low - scroll.x, y.low - scroll.y, x.high - scroll.x, y.high - scroll.y}});
}

void CDialogLayout::Apply() {
    if (m_queue.empty()) {
        return;
    }
    Platform::GetWindowSystem().MoveChildren(m_dialog, m_queue);
    m_queue.clear();
}

}  // namespace UL
