/*
 * Turns five integer values into a knob rectangle, and turns drags, held presses and wheel notches
 * back into a new current range. Read binds the values by attribute name, Create checks them and
 * loads the optional bitmap, and Refresh works out the knob that Draw paints and OnDragBegin
 * tests. A press on the knob leads to dragging through OnDragMove; a press beside it starts
 * paging, repeated by OnTimer until a step changes nothing. Both paths and the wheel end in
 * SetPosition, which writes and commits both ends of the range. The last pointer position and the
 * grab offset are static, shared by all scrolls.
 */
#include "framework/views/PimScrollControl.h"

#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// a × b ÷ c + 0.5 truncated toward zero, in floating point. A result that is not a
// finite number (c of 0 from values out of order) gives 0; callers clamp.
std::int64_t RoundProduct(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The product is formed in double because two large 64-bit factors could overflow as integers.
    // 3 × 100 ÷ 40 gives 7.5, plus 0.5 is 8.
    const double result = static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c) + 0.5;
    if (!std::isfinite(result)) {
        return 0;
    }
    // Casting a double outside the 64-bit range is undefined, so the value is first held within
    // ±4e18.
    return static_cast<std::int64_t>(std::clamp(result, -4e18, 4e18));
}

// std::clamp needs its bounds in order. The ends may come reversed here, as when the track end
// lies before its start.
std::int64_t ClampBetween(std::int64_t value, std::int64_t a, std::int64_t b) {
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

// ---- bitmap knob drawer

CPimScrollControl::CBitmapKnobDrawer::~CBitmapKnobDrawer() {
    // The flag is set only by a successful Acquire(), so it balances exactly one Release().
    // SetBitmap() leaves the flag alone, so the bitmap must not be exchanged once it is acquired.
    if (m_acquired) {
        m_bitmap->Release();
    }
}

bool CPimScrollControl::CBitmapKnobDrawer::Acquire() {
    if (!m_bitmap) {
        return false;
    }
    // A repeated call does not acquire again, which keeps the single Release() in the destructor
    // balanced; the state size and direction are still read afresh.
    if (!m_acquired) {
        m_acquired = m_bitmap->Acquire();
    }
    if (m_acquired) {
        m_stateSize = m_bitmap->GetStateSize();
        m_sideBySide = m_bitmap->GetDirection() == 1;
    }
    return m_acquired;
}

void CPimScrollControl::CBitmapKnobDrawer::SetSize(CPimSize size) {
    // The state size must be known by now, so Acquire() comes before any layout. Each axis is
    // split in two, and a 50 pixel knob over a 20 pixel state gets two 20 pixel parts with a 10
    // pixel gap between them.
    m_knobSize = size;
    // A quarter is at most the whole state: a knob more than twice as long as the
    // state would otherwise copy from outside it.
    m_leftWidth = std::min(size.cx / 2, m_stateSize.cx);
    // The odd pixel goes to the right and bottom parts: a width of 15 splits into 7 and 8.
    m_rightWidth = std::min(size.cx - size.cx / 2, m_stateSize.cx);
    m_topHeight = std::min(size.cy / 2, m_stateSize.cy);
    m_bottomHeight = std::min(size.cy - size.cy / 2, m_stateSize.cy);
    // The right part is read back from the state's far edge so that its border is kept: with a
    // state of 20 and a part of 8 it starts at 12.
    m_rightSourceX = m_stateSize.cx - m_rightWidth;
    m_bottomSourceY = m_stateSize.cy - m_bottomHeight;
}

void CPimScrollControl::CBitmapKnobDrawer::Draw(const UL::ADrawInfo& drawInfo, const CPimRect& rect,
                                                std::int32_t state) {
    // DrawAt() works from the stored layout, so the size has to be set first.
    SetSize({rect.Width(), rect.Height()});
    DrawAt(drawInfo, {rect.left, rect.top}, state);
}

void CPimScrollControl::CBitmapKnobDrawer::DrawAt(const UL::ADrawInfo& drawInfo, CPimPoint point,
                                                  std::int32_t state) {
    if (!m_acquired || state < 0 || state >= m_bitmap->GetStateCount()) {
        return;
    }
    // State 2 of a 20 by 30 bitmap starts at (40, 0) when the states lie side by side and at (0,
    // 60) when they are stacked.
    const CPimPoint origin = m_sideBySide ? CPimPoint{state * m_stateSize.cx, 0} : CPimPoint{0, state * m_stateSize.cy};
    // The right and bottom parts are placed from the knob's far edges, so any gap falls in the
    // middle.
    const std::int32_t rightX = point.x + m_knobSize.cx - m_rightWidth;
    const std::int32_t bottomY = point.y + m_knobSize.cy - m_bottomHeight;
    const auto blit = [&](CPimPoint destination, CPimSize size, CPimPoint source) {
        // A knob one pixel wide has a left part of width 0, which is skipped.
        if (size.cx > 0 && size.cy > 0) {
            m_bitmap->DrawUnmasked(drawInfo, destination, size, {origin.x + source.x, origin.y + source.y});
        }
    };
    blit(point, {m_leftWidth, m_topHeight}, {0, 0});
    blit({rightX, point.y}, {m_rightWidth, m_topHeight}, {m_rightSourceX, 0});
    blit({point.x, bottomY}, {m_leftWidth, m_bottomHeight}, {0, m_bottomSourceY});
    blit({rightX, bottomY}, {m_rightWidth, m_bottomHeight}, {m_rightSourceX, m_bottomSourceY});
}

// ---- scroll

CPimPoint CPimScrollControl::s_lastPoint = kPimNoPoint;
// Distance from the knob's top left corner to the pointer. PointToPosition() subtracts it, so a
// grabbed knob does not jump to put its edge under the pointer.
CPimPoint CPimScrollControl::s_grabOffset{};

CPimScrollControl::CPimScrollControl() : m_graphDrawer(PimCreateGraphDrawer()) {}

CPimScrollControl::~CPimScrollControl() = default;

const std::string& CPimScrollControl::GetTypeName() const {
    static const std::string name = "scroll";
    return name;
}

bool CPimScrollControl::Read(CPimTags& tags) {
    if (!CPimDragControl::Read(tags)) {
        return false;
    }
    // The five references come in a fixed order from their own attributes.
    if (!m_references.empty()) {
        // The rest of the class asks for the values by fixed index 0 to 4, so a reference gathered
        // earlier would shift them all.
        return false;
    }
    // The order of these names is the index order used with GetValue().
    static const char* const kNames[] = {"currentRangeLowerValueRef", "currentRangeUpperValueRef",
                                         "scrollRangeLowerValueRef", "scrollRangeUpperValueRef", "operatedValueRef"};
    std::string references[5];
    const std::string name = GetFullName();
    for (auto tag = tags.begin(); tag != tags.end();) {
        // The place of the name in the table picks the slot, so the attributes may come in any
        // order; if one is repeated, the last wins.
        const auto reference = std::find(std::begin(kNames), std::end(kNames), tag->name);
        if (reference != std::end(kNames)) {
            references[reference - std::begin(kNames)] = tag->content;
        } else if (tag->name == "direction") {
            std::int32_t direction = 0;
            if (!PimScanLong(tag->content, direction)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Direction is invalid for scroll. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            if (direction != 0 && direction != 1) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Direction must be 0 or 1 for scroll. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            m_horizontal = direction == 1;
        } else if (tag->name == "knobColor") {
            if (!PimScanColor(tag->content, m_knobColor)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Knob color %s is invalid for scroll. : %s\n",
                                tag->content.c_str(), name.c_str());
                return false;
            }
        } else if (tag->name == "bitmapRef") {
            CPimResourceManager* resources = CPimResourceManager::GetInstance();
            CPimStateBitmap* bitmap = resources ? resources->GetBitmaps().Find(tag->content) : nullptr;
            if (!bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Knob bitmap %s is invalid for scroll. : %s\n",
                                tag->content.c_str(), name.c_str());
                return false;
            }
            // The bitmap is only remembered here. Create() acquires it.
            m_knobDrawer.SetBitmap(bitmap);
        } else {
            ++tag;
            continue;
        }
        // erase() returns the following tag, so the loop does not advance itself. Unknown tags
        // stay in the list.
        tag = tags.erase(tag);
    }
    // All five slots are added, even for an attribute that did not appear, so the later ones keep
    // their index.
    for (const std::string& reference : references) {
        m_references.emplace_back(reference);
    }
    return true;
}

bool CPimScrollControl::Create(CPimPanel* parent) {
    const std::string name = GetFullName();
    if (!CPimDragControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create scroll. : %s\n", GetFullName().c_str());
        return false;
    }
    if (m_references.empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Value references are necessary for scroll. : %s.\n",
                        GetFullName().c_str());
        return false;
    }
    // Only the first value is checked here. ReadPositions() counts a missing one as 0, and the
    // methods that write test their pointers.
    const CPimValue* value = GetValue(0);
    if (!value || !value->GetDefinition().IsInteger()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Referred value must be integer for scroll. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    // The bitmap is optional, since Draw() can fill the knob with a colour, but one that was named
    // and cannot be acquired fails the control.
    if (m_knobDrawer.GetBitmap() && !m_knobDrawer.Acquire()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    return true;
}

CPimScrollControl::CPositions CPimScrollControl::ReadPositions() const {
    const auto index = [this](std::int32_t n) -> std::int64_t {
        const CPimValue* value = GetValue(n);
        return value ? value->GetIndex() : 0;
    };
    return {index(0), index(1), index(2), index(3)};
}

std::int64_t CPimScrollControl::GetScrollable() const {
    const CPositions p = ReadPositions();
    // A current range of 20 to 30 in a scroll range of 0 to 100 can move by 100 - 10 = 90. The
    // result is negative when the current range is the longer one; callers treat everything below
    // 1 as nothing to scroll.
    return p.currentLower == p.currentUpper ? 0
                                            : (p.scrollUpper - p.scrollLower) - (p.currentUpper - p.currentLower);
}

std::int64_t CPimScrollControl::TrackStart() const { return m_horizontal ? m_rect.left : m_rect.top; }

std::int64_t CPimScrollControl::TrackEnd() const {
    // This depends on the knob's present length, so Refresh() has to size the knob before asking.
    // A track from 0 to 200 with a 20 pixel knob ends at 180.
    return m_horizontal ? static_cast<std::int64_t>(m_rect.right) - m_knob.Width()
                        : static_cast<std::int64_t>(m_rect.bottom) - m_knob.Height();
}

void CPimScrollControl::Refresh() {
    const CPositions p = ReadPositions();
    const std::int64_t scrollable = GetScrollable();
    // With nothing to scroll the knob fills the whole track. Otherwise this puts its leading edge
    // at the start, from where it is shortened and then moved.
    m_knob = m_rect;
    if (scrollable < 1) {
        return;
    }
    // The knob takes the same share of the track as the current range takes of the scroll range:
    // 10 of 100 on 200 pixels gives 20.
    const std::int64_t length = m_horizontal ? m_rect.Width() : m_rect.Height();
    // At least 10 pixels, but never longer than the track (a track shorter than 10
    // pixels gets a knob as long as itself).
    const std::int64_t knobLength =
        std::clamp(RoundProduct(p.currentUpper - p.currentLower, length, p.scrollUpper - p.scrollLower),
                   std::min<std::int64_t>(10, length), std::max<std::int64_t>(length, 0));
    if (m_horizontal) {
        m_knob.right = static_cast<std::int32_t>(m_knob.left + knobLength);
    } else {
        m_knob.bottom = static_cast<std::int32_t>(m_knob.top + knobLength);
    }
    // The knob's start maps the movable indices onto the movable pixels. With a lower end of 20,
    // 90 indices and 180 pixels it is 20 × 180 ÷ 90 = 40. The clamp keeps the knob on the track
    // when the current range lies outside the scroll range.
    const std::int64_t start = TrackStart();
    const std::int64_t end = TrackEnd();
    const std::int64_t position =
        ClampBetween(start + RoundProduct(p.currentLower - p.scrollLower, end - start, scrollable), start, end);
    if (m_horizontal) {
        m_knob.Offset(static_cast<std::int32_t>(position - m_knob.left), 0);
    } else {
        m_knob.Offset(0, static_cast<std::int32_t>(position - m_knob.top));
    }
}

std::int32_t CPimScrollControl::PointToPosition(CPimPoint point) const {
    const CPositions p = ReadPositions();
    const std::int64_t scrollable = GetScrollable();
    if (scrollable < 1) {
        return static_cast<std::int32_t>(p.scrollLower);
    }
    const std::int64_t start = TrackStart();
    const std::int64_t end = TrackEnd();
    // A knob as long as the track has nowhere to go.
    if (end <= start) {
        // Answering the present lower end makes a following SetPosition() do nothing.
        return static_cast<std::int32_t>(p.currentLower);
    }
    // This is where the knob's leading edge would be if the knob followed the pointer.
    const std::int64_t edge = m_horizontal ? static_cast<std::int64_t>(point.x) - s_grabOffset.x
                                           : static_cast<std::int64_t>(point.y) - s_grabOffset.y;
    // The inverse of the mapping in Refresh(): an edge 40 pixels along gives 40 × 90 ÷ 180 = 20. A
    // pointer beyond the track stops at the first or last possible index.
    return static_cast<std::int32_t>(ClampBetween(p.scrollLower + RoundProduct(edge - start, scrollable, end - start),
                                                  p.scrollLower, p.scrollLower + scrollable));
}

void CPimScrollControl::SetPosition(std::int32_t index) {
    const CPositions p = ReadPositions();
    CPimValue* lower = GetValue(0);
    CPimValue* upper = GetValue(1);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    // An unchanged index writes and commits nothing. The index is not clamped here; the callers in
    // this file do that beforehand.
    if (index == p.currentLower || !lower || !upper || !buffers) {
        return;
    }
    buffers->SetValueIndex(*lower, index);
    // The upper end moves by the same distance, taken from positions read before the lower end was
    // written: 20 to 30 set to 25 becomes 25 to 35.
    buffers->SetValueIndex(*upper, static_cast<std::int32_t>(p.currentUpper + (index - p.currentLower)));
    PimCommitChanges();
}

void CPimScrollControl::PageStep() {
    const std::int64_t scrollable = GetScrollable();
    if (scrollable < 1) {
        return;
    }
    const CPositions p = ReadPositions();
    // A page is one less than the range's length, so 20 to 30 moves by 9, and a very short range
    // still moves by 1.
    const std::int64_t page = std::max<std::int64_t>(p.currentUpper - p.currentLower - 1, 1);
    const std::int64_t target = std::clamp(m_paging > 0 ? p.currentLower + page : p.currentLower - page,
                                           p.scrollLower, p.scrollLower + scrollable);
    // The pointer is turned into an index with the grab offset, which OnDragBegin() set to half a
    // knob, so paging brings the knob's middle to the pointer.
    const std::int64_t pointer = PointToPosition(s_lastPoint);
    // The step does not go past the pointer: from 20 a page aims at 29, but a pointer at 25 stops
    // it there.
    const std::int64_t result = m_paging < 0 ? std::max(target, pointer) : std::min(target, pointer);
    SetPosition(static_cast<std::int32_t>(result));
    // The positions were read before the move, so equality means the step changed nothing.
    // Clearing the direction ends the paging and lets OnDragMove() drag the knob from then on.
    if (result == p.currentLower) {
        m_paging = 0;
    }
}

void CPimScrollControl::OnDragBegin(const CPimMouseInfo& mouse) {
    // PageStep() below reads this point and the grab offset, so both are set before it is called.
    s_lastPoint = mouse.point;
    if (m_knob.Contains(mouse.point)) {
        s_grabOffset = {mouse.point.x - m_knob.left, mouse.point.y - m_knob.top};
        return;
    }
    if (m_horizontal) {
        s_grabOffset = {m_knob.Width() / 2, mouse.point.y - m_knob.top};
        // The press is known to be off the knob, so lying past its leading edge means lying after
        // it.
        m_paging = mouse.point.x > m_knob.left ? 1 : -1;
    } else {
        s_grabOffset = {mouse.point.x - m_knob.left, m_knob.Height() / 2};
        m_paging = mouse.point.y > m_knob.top ? 1 : -1;
    }
    PageStep();
    // The first page is done at once. The timer then waits longer before the first repeat than
    // between later ones.
    m_timers.Start(0, kFirstPage);
}

void CPimScrollControl::OnDragMove(const CPimMouseInfo& mouse) {
    if (mouse.point == s_lastPoint) {
        return;
    }
    s_lastPoint = mouse.point;
    // While paging, a move only updates the point that the next PageStep() aims for.
    if (m_paging == 0) {
        SetPosition(PointToPosition(mouse.point));
    }
}

void CPimScrollControl::OnDragEnd(const CPimMouseInfo&) {
    s_lastPoint = kPimNoPoint;
    // Timer 0 is not stopped here. With the direction cleared, OnTimer() stops it instead of
    // paging.
    m_paging = 0;
    CPimValue* operated = GetValue(4);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (operated && buffers) {
        // Set on release even if the range did not move.
        buffers->SetValueIndex(*operated, 1);
        PimCommitChanges();
    }
}

bool CPimScrollControl::OnTimer(const CPimTimerInfo& timer) {
    CPimDragControl::OnTimer(timer);
    if (HasCapture() && m_timers.Contains(0) && m_timers.IsElapsed(0)) {
        if (m_paging != 0) {
            PageStep();
            // Restarted after each step, now with the shorter repeat interval.
            m_timers.Start(0, kPage);
        } else {
            m_timers.Stop(0);
        }
    }
    return false;
}

void CPimScrollControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // A configured bitmap takes precedence over the knob colour, and only its state 0 is used.
    if (m_knobDrawer.GetBitmap()) {
        m_knobDrawer.Draw(drawInfo, m_knob, 0);
    } else if (m_graphDrawer) {
        m_graphDrawer->FillRect(drawInfo, m_knob, m_knobColor);
    }
}

std::unique_ptr<CPimWheelOperator> CPimScrollControl::CreateWheelOperator() {
    // The operator keeps a reference to this scroll, so it must not outlive it.
    return std::make_unique<CPimScrollWheelOperator>(*this);
}

bool CPimScrollWheelOperator::OnWheel(const CPimWheelInfo& wheel) {
    if (wheel.kind != 0) {
        return false;
    }
    // 1000 units make one notch and the remainder is dropped: 2500 gives 2, -1500 gives -1 and 900
    // gives 0.
    const double notches = std::trunc(wheel.delta / 1000.0);
    const std::int64_t scrollable = m_scroll.GetScrollable();
    // A NaN would pass through the clamp below and make the integer cast undefined.
    if (!std::isfinite(notches) || scrollable < 1) {
        return false;
    }
    const CPimValue* lower = m_scroll.GetValue(0);
    const CPimValue* scrollLower = m_scroll.GetValue(2);
    if (!lower || !scrollLower) {
        return false;
    }
    const std::int64_t steps = static_cast<std::int64_t>(std::clamp(notches, -1e9, 1e9));
    // With a lower end of 20, two notches toward the user are -2 steps and give 22, held between
    // the scroll range's lower end and the last possible start.
    const std::int64_t low = scrollLower->GetIndex();
    // A notch toward the user (negative) moves toward the end.
    m_scroll.SetPosition(static_cast<std::int32_t>(std::clamp(lower->GetIndex() - steps, low, low + scrollable)));
    // The wheel counts as handled even when the index stays the same, as at the end of the range
    // or for part of a notch.
    return true;
}
