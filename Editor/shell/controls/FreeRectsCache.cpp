/*
 * Keeps the geometry of a scrollable set of freely placed item rectangles and draws them. Layout
 * splits the control into a contents area and eight areas around it, and the conversion functions
 * map between view pixels and content coordinates through an area's origin and the scroll
 * position. Hit tests, drag rectangles and drawing work on top of these conversions. Rebuild
 * replaces the items from the model; SetRect brings the areas and the extent up to date, and
 * UpdateExtent passes a corrected scroll position back through the control.
 */
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "Editor/shell/controls/FreeRectsControl.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimView.h"

#include <algorithm>

namespace {

using FreeRectsMath::WrapAdd;
using FreeRectsMath::WrapSub;

// The overlap of the two is not empty.
bool Meets(const CPimRect& a, const CPimRect& b) {
    // Rectangles that only share an edge do not meet: spans 0 to 10 and 10 to 20 give 10 < 10. A
    // rectangle of zero width or height meets nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

// The sums are taken in 64 bits because left + right can exceed the 32-bit range, while the half
// fits again. Edges 10 and 15 give 12.
void AFreeRectsControl::AItem::GetCentre(CPimPoint& centre) const {
    centre = {static_cast<std::int32_t>((std::int64_t{rect.left} + rect.right) / 2),
              static_cast<std::int32_t>((std::int64_t{rect.top} + rect.bottom) / 2)};
}

// The two pixels left outside serve as the resize border in HitTest and as the lighter rim in
// DrawItem. The result is relative to outer, not to the item's own rect, so callers can use view
// or item-relative coordinates. An outer rectangle narrower than 4 pixels gives a right edge below
// the left one.
void AFreeRectsControl::AItem::GetInnerRect(CPimRect& inner, const CPimRect& outer) const {
    inner = {WrapAdd(outer.left, 2), WrapAdd(outer.top, 2), WrapSub(outer.right, 2), WrapSub(outer.bottom, 2)};
}

AFreeRectsControl::ACache::ACache(const CFreeRectsAttributes& attributes)
    : m_attributes(attributes), m_drawer(PimCreateGraphDrawer()) {}

AFreeRectsControl::ACache::~ACache() = default;

// Takes ownership. The picture has to be set before CreateResources, which acquires its bitmap.
void AFreeRectsControl::ACache::SetPanelPicture(std::unique_ptr<CBitmapOperator> picture) {
    m_picture = std::move(picture);
}

// Takes ownership and replaces the drawer made in the constructor. Null is allowed: the drawing
// methods test m_drawer and then leave out their shapes.
void AFreeRectsControl::ACache::SetDrawer(std::unique_ptr<CPimGraphDrawer> drawer) { m_drawer = std::move(drawer); }

// The picture is optional, so having none counts as success. A picture whose bitmap cannot be
// acquired makes the control's Create fail.
bool AFreeRectsControl::ACache::CreateResources(AFreeRectsControl& control) {
    if (m_picture && !m_picture->AcquireBitmap()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n",
                        control.GetTypeName().c_str(), control.GetFullName().c_str());
        return false;
    }
    return true;
}

// m_current points into m_items without owning anything, so it is reset before its target is
// destroyed.
void AFreeRectsControl::ACache::ClearItems() {
    m_current = nullptr;
    m_items.clear();
}

// Destroys the old items, so pointers to them held elsewhere become invalid; RebuildItems
// therefore carries the selection and the current item across as ids. OnItemsCleared runs while
// the old items still exist, and OnRebuilt only after the new list is complete, so a refused item
// means no OnRebuilt call.
void AFreeRectsControl::ACache::Rebuild(const ModelItems& modelItems, bool keepSelection, bool keepCurrent) {
    (void)keepSelection, (void)keepCurrent;
    OnItemsCleared();
    ClearItems();
    const auto count = static_cast<std::int32_t>(modelItems.size());
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<AItem> item = CreateItem(*modelItems[static_cast<std::size_t>(i)], i, count);
        if (!item) {
            // One refused item leaves none: the items must stay index-aligned.
            ClearItems();
            return;
        }
        m_items.push_back(std::move(item));
    }
    OnRebuilt(m_items, modelItems);
}

// Layout runs first so that the areas match the new rectangle before UpdateExtent can publish,
// scroll or commit through the control.
void AFreeRectsControl::ACache::SetRect(AFreeRectsControl& control) {
    Layout(control.GetRect());
    UpdateExtent(control);
}

// The embankment sizes cut the rectangle into a three by three grid. With a control from 0 to 200
// across, 20 on the left and 10 on the right, the contents run from 20 to 190, the left strip from
// 0 to 20 and the right strip from 190 to 200. Neighbours share their edge coordinates, so there
// are no gaps.
void AFreeRectsControl::ACache::Layout(const CPimRect& rect) {
    const std::int32_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const std::int32_t eL = m_attributes.embankmentLeft, eT = m_attributes.embankmentTop;
    const std::int32_t eR = m_attributes.embankmentRight, eB = m_attributes.embankmentBottom;
    const std::int32_t innerL = WrapAdd(L, eL), innerT = WrapAdd(T, eT);
    const std::int32_t innerR = WrapSub(R, eR), innerB = WrapSub(B, eB);
    m_controlRect = rect;
    m_areas[kContents] = {innerL, innerT, innerR, innerB};
    m_areas[kLeft] = {L, innerT, innerL, innerB};
    m_areas[kTop] = {innerL, T, innerR, innerT};
    m_areas[kRight] = {innerR, innerT, R, innerB};
    m_areas[kBottom] = {innerL, innerB, innerR, B};
    m_areas[kTopLeft] = {L, T, innerL, innerT};
    m_areas[kBottomLeft] = {L, innerB, innerL, B};
    m_areas[kTopRight] = {innerR, T, R, innerT};
    m_areas[kBottomRight] = {innerR, innerB, R, B};
}

// The extent is measured from content position 0, 0, so only right and bottom edges count. An
// empty list gives 0 by 0; UpdateExtent adds the margins.
void AFreeRectsControl::ACache::ComputeExtent(std::int32_t& width, std::int32_t& height) const {
    width = 0;
    height = 0;
    for (const auto& item : m_items) {
        width = std::max(width, item->rect.right);
        height = std::max(height, item->rect.bottom);
    }
}

// The position at which the end of the extent reaches the edge of the view: an extent of 500 with
// 300 visible gives 200. Content shorter than the view gives 0 instead of a negative limit.
std::int32_t AFreeRectsControl::ACache::MaxScrollX() const { return std::max(0, WrapSub(extentWidth, VisibleWidth())); }

std::int32_t AFreeRectsControl::ACache::MaxScrollY() const {
    return std::max(0, WrapSub(extentHeight, VisibleHeight()));
}

void AFreeRectsControl::ACache::UpdateExtent(AFreeRectsControl& control) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    ComputeExtent(width, height);
    width = WrapAdd(width, m_attributes.contentsMarginRight);
    height = WrapAdd(height, m_attributes.contentsMarginBottom);
    // Has to be compared before the members are overwritten below.
    const bool changed = width != extentWidth || height != extentHeight;
    extentWidth = width;
    extentHeight = height;
    // Bound scroll positions count in steps of the scroll unit.
    if (CPimValue* lower = control.GetVerticalLower()) {
        scrollY = static_cast<std::int32_t>(std::int64_t{lower->GetInteger()} * kScrollUnit);
    }
    if (CPimValue* lower = control.GetHorizontalLower()) {
        scrollX = static_cast<std::int32_t>(std::int64_t{lower->GetInteger()} * kScrollUnit);
    }
    // During the control's own commit, or with an unchanged extent, only the bound scroll
    // positions are taken over. This keeps a call that arrives from inside CommitWithFlag from
    // committing again.
    if (control.IsCommitting() || !changed) {
        return;
    }
    // Publishes the new ranges without a commit, because one follows at the end of the method.
    control.PublishScroll(true, false);
    control.EnsureCurrentVisible(0, 0);
    bool cut = false;
    // A smaller extent can leave the position past the new limit: scrollX 250 with a limit of 200
    // falls back to 200 and is published again.
    if (scrollX > MaxScrollX()) {
        scrollX = MaxScrollX();
        cut = true;
    }
    if (scrollY > MaxScrollY()) {
        scrollY = MaxScrollY();
        cut = true;
    }
    if (cut) {
        control.PublishScroll(false, false);
    }
    control.CommitWithFlag();
}

// Coordinates.

namespace {

// Areas 0, 2 and 4 follow the horizontal scroll position and 0, 1 and 3 the vertical one. Areas 5
// to 8 follow neither, so the conversions shift them by their origin alone.
bool ScrollsX(std::int32_t area) { return area == 0 || area == 2 || area == 4; }
bool ScrollsY(std::int32_t area) { return area == 0 || area == 1 || area == 3; }

}  // namespace

// Adds the area's origin and takes off the scroll position where the area scrolls. With the area's
// left edge at 20 and scrollX at 100, content x 150 lands on view x 70.
CPimPoint AFreeRectsControl::ACache::ToView(CPimPoint p, std::int32_t area) const {
    const CPimRect& a = m_areas[area];
    return {WrapSub(WrapAdd(p.x, a.left), ScrollsX(area) ? scrollX : 0),
            WrapSub(WrapAdd(p.y, a.top), ScrollsY(area) ? scrollY : 0)};
}

// The inverse of ToView for the same area and scroll position. A content point computed before a
// scroll no longer matches the pointer afterwards and has to be computed again.
CPimPoint AFreeRectsControl::ACache::ToContent(CPimPoint p, std::int32_t area) const {
    const CPimRect& a = m_areas[area];
    return {WrapAdd(WrapSub(p.x, a.left), ScrollsX(area) ? scrollX : 0),
            WrapAdd(WrapSub(p.y, a.top), ScrollsY(area) ? scrollY : 0)};
}

CPimRect AFreeRectsControl::ACache::RectToView(const CPimRect& r, std::int32_t area) const {
    const CPimPoint a = ToView({r.left, r.top}, area);
    const CPimPoint b = ToView({r.right, r.bottom}, area);
    return {a.x, a.y, b.x, b.y};
}

CPimRect AFreeRectsControl::ACache::RectToContent(const CPimRect& r, std::int32_t area) const {
    const CPimPoint a = ToContent({r.left, r.top}, area);
    const CPimPoint b = ToContent({r.right, r.bottom}, area);
    return {a.x, a.y, b.x, b.y};
}

// Returns the unset rectangle if nothing would show. A partly hidden rectangle comes back uncut,
// with its visible part in clip.rect and a flag for each cut side: with a control starting at 0, a
// view rectangle from -10 to 50 is returned as it is, clip.rect starts at 0 and clip.left is true.
// For a fully visible one clip keeps its default state.
CPimRect AFreeRectsControl::ACache::ToView(const CPimRect& contentRect, CClip& clip, const AItem* item) const {
    (void)item;
    clip = CClip{};
    if (IsUnsetRect(contentRect)) {
        return kFreeRectsUnsetRect;
    }
    const CPimRect view = RectToView(contentRect);
    // Tested against the whole control, not the contents area: an item may reach into the
    // embankments, which the control draws after the items.
    if (!Meets(view, m_controlRect)) {
        return kFreeRectsUnsetRect;
    }
    if (view.left >= m_controlRect.left && view.top >= m_controlRect.top && view.right <= m_controlRect.right &&
        view.bottom <= m_controlRect.bottom) {
        return view;
    }
    clip.rect.Intersect(view, m_controlRect);
    clip.left = view.left < m_controlRect.left;
    clip.top = view.top < m_controlRect.top;
    clip.right = view.right > m_controlRect.right;
    clip.bottom = view.bottom > m_controlRect.bottom;
    return view;
}

// Hit tests.

AFreeRectsControl::AItem* AFreeRectsControl::ACache::ItemsAt(CPimPoint viewPoint, std::vector<AItem*>& list) const {
    const CPimPoint p = ToContent(viewPoint);
    AItem* last = nullptr;
    // Hits are appended to list, which is not cleared here. The return value is the last hit, so
    // of overlapping items the later one in m_items wins.
    for (const auto& item : m_items) {
        if (item->rect.Contains(p)) {
            list.push_back(item.get());
            last = item.get();
        }
    }
    return last;
}

// Takes p in content coordinates. The codes are 1 left, 2 top, 3 right, 4 bottom, 5 top left, 6
// top right, 7 bottom left and 8 bottom right, and GetDragRect depends on these numbers. In an
// item 40 by 20 with a two-pixel border, the relative point 39, 1 gives 6 and 1, 10 gives 1.
std::int32_t AFreeRectsControl::ACache::HitTest(CPimPoint p, const AItem* item, CPimPoint& relative) const {
    relative = kFreeRectsUnsetPoint;
    if (!item || !item->rect.Contains(p)) {
        return kMiss;
    }
    const CPimPoint q{WrapSub(p.x, item->rect.left), WrapSub(p.y, item->rect.top)};
    relative = q;
    CPimRect inner;
    item->GetInnerRect(inner, {0, 0, item->rect.Width(), item->rect.Height()});
    // Right goes before left and bottom before top, which settles items too small for two borders:
    // at width 3 the inner edges are 2 and 1, so x 0 counts as left, and 1 and 2 as right.
    const bool right = q.x >= inner.right;
    const bool left = !right && q.x < inner.left;
    const bool bottom = q.y >= inner.bottom;
    const bool top = !bottom && q.y < inner.top;
    if (top) {
        return left ? 5 : right ? 6 : 2;
    }
    if (bottom) {
        return left ? 7 : right ? 8 : 4;
    }
    return left ? 1 : right ? 3 : kBody;
}

void AFreeRectsControl::ACache::BandHits(CPimPoint a, CPimPoint b, std::vector<AItem*>& list) const {
    // The two points may be any opposite corners, so the direction in which a band was drawn does
    // not matter.
    const CPimRect band{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    for (const auto& item : m_items) {
        const CPimRect& r = item->rect;
        // A band has to reach a little into an item to take it. An item from 100 to 140 counts as
        // 104 to 136, so a band ending at 104 misses it and one ending at 105 takes it.
        const std::int32_t insetX = std::min(8, r.Width()) / 2;
        const std::int32_t insetY = std::min(8, r.Height()) / 2;
        const CPimRect inset{WrapAdd(r.left, insetX), WrapAdd(r.top, insetY), WrapSub(r.right, insetX),
                             WrapSub(r.bottom, insetY)};
        if (Meets(inset, band)) {
            list.push_back(item.get());
        }
    }
}

AFreeRectsControl::AItem* AFreeRectsControl::ACache::ItemAtEdge(bool left) const {
    if (m_items.empty()) {
        return nullptr;
    }
    // The right edge means the last visible column, hence the minus one: scrollX 100 with 300
    // visible gives 399.
    const std::int32_t x = left ? scrollX : WrapSub(WrapAdd(scrollX, VisibleWidth()), 1);
    for (const auto& item : m_items) {
        if (item->rect.left <= x && x < item->rect.right && item->rect.top <= 0 && 0 < item->rect.bottom) {
            return item.get();
        }
    }
    // If no item covers that column at content row 0, the first or last in list order stands in,
    // so only an empty list gives null.
    return left ? m_items.front().get() : m_items.back().get();
}

void AFreeRectsControl::ACache::SelectedIds(std::vector<ItemId>& ids) const {
    for (const auto& item : m_items) {
        if (item->selected) {
            ids.push_back(item->id);
        }
    }
}

// Works in content coordinates; hit is the HitTest code of the press. A pointer outside the
// control gives the unset rectangle, and a mode other than moving or resizing gives the item's own
// rectangle. Pressed at x 50 and now at 80, a moving item from 100 to 140 becomes 130 to 170.
CPimRect AFreeRectsControl::ACache::GetDragRect(const CDragState& state, const AItem& item, std::int32_t hit,
                                                bool clampLeft, bool clampTop) const {
    if (IsUnsetPoint(state.current) || IsUnsetPoint(state.press) || !m_controlRect.Contains(ToView(state.current))) {
        return kFreeRectsUnsetRect;
    }
    const std::int32_t dx = WrapSub(state.current.x, state.press.x);
    const std::int32_t dy = WrapSub(state.current.y, state.press.y);
    CPimRect r = item.rect;
    if (state.mode == kMoving) {
        r.Offset(dx, dy);
        // The clamp shifts the whole rectangle and keeps its size: -15 to 25 becomes 0 to 40.
        if (clampLeft && r.left < 0) {
            r.Offset(-r.left, 0);
        }
        if (clampTop && r.top < 0) {
            r.Offset(0, -r.top);
        }
    } else if (state.mode == kResizing) {
        // Never narrower or lower than one pixel.
        if (hit == 1 || hit == 5 || hit == 7) {
            // A corner code passes two of these four tests, one for each axis. The opposite edge
            // stays put and stops the dragged one: an item from 100 to 140 pulled by its left edge
            // with dx 60 gets left 139, not 160.
            r.left = std::min(WrapSub(r.right, 1), WrapAdd(r.left, dx));
        }
        if (hit == 3 || hit == 6 || hit == 8) {
            r.right = std::max(WrapAdd(r.left, 1), WrapAdd(r.right, dx));
        }
        if (hit == 2 || hit == 5 || hit == 6) {
            r.top = std::min(WrapSub(r.bottom, 1), WrapAdd(r.top, dy));
        }
        if (hit == 4 || hit == 7 || hit == 8) {
            r.bottom = std::max(WrapAdd(r.top, 1), WrapAdd(r.bottom, dy));
        }
    }
    return r;
}

// Drawing.

bool AFreeRectsControl::ACache::DrawBackground(const CDrawInfo& drawInfo, bool focused) {
    (void)focused;
    if (m_drawer) {
        DrawRectClipped(*m_drawer, drawInfo, m_areas[kContents], m_attributes.listBack, nullptr);
    }
    return true;
}

bool AFreeRectsControl::ACache::DrawBand(const CDrawInfo& drawInfo, bool focused, const CPimRect& viewRect) {
    (void)focused;
    if (m_drawer) {
        DrawRectClipped(*m_drawer, drawInfo, viewRect, m_attributes.dragAround, &m_controlRect);
        // Drawn after the fill, which would otherwise cover the frame.
        DrawFrameClipped(*m_drawer, drawInfo, viewRect, m_attributes.itemSelect, &m_controlRect);
    }
    return true;
}

// The order decides what lies on top: the mark at the dragged item's old place, the other items,
// the items met by the band, then the dragged item at its new place. band is in content
// coordinates, as BandHits expects.
void AFreeRectsControl::ACache::DrawItems(const CDrawInfo& drawInfo, bool focused, const CPimRect& band,
                                          const CDragState& state, AItem* dragged) {
    if (dragged) {
        DrawDrag(drawInfo, focused, state, *dragged, true);
    }
    DrawAllItems(drawInfo, focused, dragged);
    // An all-zero band means there is none. One that is flat in a single direction passes this
    // test but meets no item.
    if (band.right > band.left || band.bottom > band.top) {
        std::vector<AItem*> met;
        BandHits({band.left, band.top}, {band.right, band.bottom}, met);
        for (AItem* item : met) {
            CClip clip;
            const CPimRect view = ToView(item->rect, clip, item);
            if (!IsUnsetRect(view)) {
                DrawItem(drawInfo, focused, *item, kBandMet, view, clip, false);
            }
        }
    }
    if (dragged) {
        DrawDrag(drawInfo, focused, state, *dragged, false);
    }
}

// Selected items are drawn over unselected ones, and the current item over both. The current item
// is thus drawn twice, the second time with the kCurrent frame. skip is left out of each pass
// because DrawDrag takes care of it.
bool AFreeRectsControl::ACache::DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip) {
    const auto draw = [&](const AItem& item, std::int32_t kind) {
        CClip clip;
        const CPimRect view = ToView(item.rect, clip, &item);
        if (!IsUnsetRect(view)) {
            DrawItem(drawInfo, focused, item, kind, view, clip, false);
        }
    };
    for (const auto& item : m_items) {
        if (item.get() != skip && !item->selected) {
            draw(*item, kNormal);
        }
    }
    for (const auto& item : m_items) {
        if (item.get() != skip && item->selected) {
            draw(*item, kNormal);
        }
    }
    if (m_current && m_current != skip) {
        draw(*m_current, kCurrent);
    }
    return true;
}

bool AFreeRectsControl::ACache::DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item,
                                         std::int32_t kind, const CPimRect& viewRect, const CClip& clip,
                                         bool dragging) {
    (void)focused, (void)clip, (void)dragging;
    if (!m_drawer) {
        return true;
    }
    // An item met by the band already takes the selection colour, although it is not selected
    // until the band ends.
    const CPimColor& c = item.selected || kind == kBandMet ? m_attributes.itemSelect : m_attributes.itemBack;
    DrawRectClipped(*m_drawer, drawInfo, viewRect, LightenColor(c, 100), &m_controlRect);
    CPimRect inner;
    item.GetInnerRect(inner, viewRect);
    // Covers the middle of the light fill, so that only the border around the inner rectangle
    // stays light.
    DrawRectClipped(*m_drawer, drawInfo, inner, c, &m_controlRect);
    if (kind == kCurrent) {
        DrawFrameClipped(*m_drawer, drawInfo, viewRect, m_attributes.itemCurrent, &m_controlRect);
    }
    return true;
}

void AFreeRectsControl::ACache::DrawDrag(const CDrawInfo& drawInfo, bool focused, const CDragState& state,
                                         const AItem& item, bool atSource) {
    if (!m_drawer) {
        return;
    }
    if (atSource) {
        CClip clip;
        const CPimRect view = ToView(item.rect, clip, &item);
        if (!IsUnsetRect(view)) {
            DrawRectClipped(*m_drawer, drawInfo, view, LightenColor(m_attributes.itemSelect, 100), &m_controlRect);
        }
        return;
    }
    CPimPoint relative;
    // The grip is found again from the press position at each drawing, so the item's rect must not
    // change during the drag, or another code would result.
    const std::int32_t hit = HitTest(state.press, &item, relative);
    const CPimRect r = GetDragRect(state, item, hit, false, false);
    if (IsUnsetRect(r)) {
        return;
    }
    CClip clip;
    const CPimRect view = ToView(r, clip, &item);
    if (IsUnsetRect(view)) {
        return;
    }
    DrawItem(drawInfo, focused, item, kNormal, view, clip, true);
    DrawFrameClipped(*m_drawer, drawInfo, view, m_attributes.itemCurrent, &m_controlRect);
}

bool AFreeRectsControl::ACache::DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index) {
    (void)focused;
    const CPimRect& area = m_areas[index];
    if (area.Width() < 1 || area.Height() < 1) {
        return true;
    }
    // A picture replaces the plain fill altogether, even where it has no piece for this area.
    if (m_picture && m_picture->GetBitmap()) {
        // The picture lies at the origin of the view; each area shows its own piece.
        CPimStateBitmap* bitmap = m_picture->GetBitmap();
        const CPimSize size = bitmap->GetSize();
        // The piece ends where the bitmap ends: an area from 190 to 200 over a bitmap 195 wide
        // shows 5 columns. An area wholly past the bitmap, or starting at a negative coordinate,
        // draws nothing.
        const std::int32_t width = std::min(area.right, size.cx) - area.left;
        const std::int32_t height = std::min(area.bottom, size.cy) - area.top;
        if (area.left >= 0 && area.top >= 0 && width > 0 && height > 0) {
            bitmap->DrawUnmasked(drawInfo, {area.left, area.top}, {width, height}, {area.left, area.top});
        }
        return true;
    }
    if (m_drawer) {
        DrawRectClipped(*m_drawer, drawInfo, area, m_attributes.embankmentBack, nullptr);
    }
    return true;
}
