/*
 * Draws and drives two script-configured drag controls over one integer value: a rotary picture
 * with one state per position, and a picture that slides along a track. Read takes the control's
 * own tags, Create checks the value and acquires the bitmap, and Refresh turns the value's index
 * into a picture state or a position that Draw then paints. Dragging runs the other way: the
 * pointer becomes an angle or a place on the track, then an index for SetValue. Read has to
 * succeed before Create, which dereferences the bitmap Read found. The drag points are static, so
 * all controls of a class share them.
 */
#include "framework/views/PimKnobControl.h"

#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimTableIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Gives null both when there is no resource manager and when the name is unknown; the Read methods
// report either case as a bitmap that cannot be found.
CPimStateBitmap* FindBitmap(const std::string& name) {
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    return resources ? resources->GetBitmaps().Find(name) : nullptr;
}

// The value checks knob and slider share; the messages differ by the control's word.
bool CheckSingleValue(const CPimControl& control, const char* word) {
    const std::string name = control.GetFullName();
    if (control.GetValueReferences().empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Value references are necessary for %s. : %s.\n", word, name.c_str());
        return false;
    }
    const CPimValue* value = control.GetValue(0);
    if (!value || !value->GetDefinition().IsInteger()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Referred value must be integer for %s. : %s\n", word, name.c_str());
        return false;
    }
    // With fewer than two indices there is no distance to spread over an angle or a track. The
    // count can still shrink at run time, so the conversions below test it again instead of
    // relying on this check.
    if (value->GetDefinition().GetIndexCount() < 2) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Referred value range must be greater than 1 for %s. : %s\n", word,
                        name.c_str());
        return false;
    }
    return true;
}

// The value checks, then the bitmap acquired once for the life of the control.
bool CheckAndAcquire(const CPimControl& control, CPimStateBitmap& bitmap, bool& acquired, const char* word) {
    if (!CheckSingleValue(control, word)) {
        return false;
    }
    // The flag stays true after a success, so a repeated Create does not acquire twice and the
    // single Release in the destructor balances it. After a failure it stays false and Draw paints
    // nothing.
    if (!acquired) {
        acquired = bitmap.Acquire();
    }
    if (!acquired) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n", word,
                        control.GetFullName().c_str());
        return false;
    }
    return true;
}

// Falls back to index 0 when the control has no value, so Refresh can call it without a check of
// its own.
std::int32_t CurrentIndex(const CPimControl& control) {
    const CPimValue* value = control.GetValue(0);
    return value ? value->GetIndex() : 0;
}

// The value's default index, or -1 when the default is not one of its indices (a
// number table without the default, or one emptied at run time).
std::int32_t DefaultIndex(const CPimControl& control) {
    const CPimValue* value = control.GetValue(0);
    if (!value) {
        return -1;
    }
    const CPimValueDefinition& definition = value->GetDefinition();
    const std::int32_t index = definition.GetDefaultIndex();
    return index >= 0 && index < definition.GetIndexCount() ? index : -1;
}

// a × b × 10 ÷ c, truncating, in 128 bits: script rectangles and angles may be any
// 32-bit numbers and an index count reaches 2^28, so the product can pass 64 bits.
std::int64_t MulTenDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    // The factor 10 keeps one decimal digit, which callers round off with + 5 and / 10. c must not
    // be zero; callers test their divisor or rely on a range that was checked earlier.
    const __int128 result = static_cast<__int128>(a) * b * 10 / c;
    // Limiting to a quarter of the 64-bit range leaves callers room to add their rounding term and
    // a start position without overflow.
    return static_cast<std::int64_t>(std::clamp<__int128>(result, INT64_MIN / 4, INT64_MAX / 4));
}

// The bounds may come in either order: a vertical slider starts at the bottom, so its start is
// larger than its end, and std::clamp is undefined when low exceeds high.
std::int32_t Clamp64(std::int64_t value, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::clamp(value, std::min(low, high), std::max(low, high)));
}

}  // namespace

// ---- knob

CPimPoint CPimKnobControl::s_lastPoint = kPimNoPoint;

CPimKnobControl::~CPimKnobControl() {
    // The flag is set only after Acquire succeeded on m_bitmap, so no separate null test is needed
    // here.
    if (m_acquired) {
        m_bitmap->Release();
    }
}

// The name is a function-local static because the method returns a reference that has to outlive
// the call.
const std::string& CPimKnobControl::GetTypeName() const {
    static const std::string name = "knob";
    return name;
}

// Erases each tag it understands and leaves the others in the list for the caller. When a tag is
// repeated, the last one wins. Any bad tag ends the read with false, and tags handled before it
// are already gone.
bool CPimKnobControl::Read(CPimTags& tags) {
    if (!CPimSingleDragControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    bool hasBitmap = false;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "bitmapRef") {
            m_bitmap = FindBitmap(tag->content);
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for knob. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            hasBitmap = true;
        } else if (tag->name == "angleRange") {
            std::int32_t minimum = 0;
            std::int32_t maximum = 0;
            if (!PimScanLongPair(tag->content, minimum, maximum)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Angle range is invalid for knob. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            // A strictly growing range also keeps the span that AngleToValue divides by above
            // zero.
            if (minimum >= maximum) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Angle max must be greater than angle min for knob. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            m_angleMinimum = minimum;
            m_angleMaximum = maximum;
        } else {
            ++tag;
            continue;
        }
        // erase returns the tag after the removed one, so the loop steps forward here for handled
        // tags and through ++tag for the others.
        tag = tags.erase(tag);
    }
    if (!hasBitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for knob. : %s.\n", name.c_str());
        return false;
    }
    return true;
}

bool CPimKnobControl::Create(CPimPanel* parent) {
    if (!CPimSingleDragControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create knob. : %s\n", GetFullName().c_str());
        return false;
    }
    if (!CheckAndAcquire(*this, *m_bitmap, m_acquired, "knob")) {
        return false;
    }
    // The size of one bitmap state replaces whatever size the rectangle had; only its left and top
    // are kept.
    const CPimSize size = m_bitmap->GetStateSize();
    m_rect.right = PimWrapAdd(m_rect.left, size.cx);
    m_rect.bottom = PimWrapAdd(m_rect.top, size.cy);
    return true;
}

void CPimKnobControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_acquired || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    m_bitmap->Draw(drawInfo, {m_rect.left, m_rect.top}, m_state);
}

void CPimKnobControl::Refresh() { m_state = ValueToState(CurrentIndex(*this)); }

// Only moves the knob: the right and bottom passed in are ignored and the present width and height
// are kept, so the rectangle goes on matching the bitmap state.
void CPimKnobControl::SetRect(const CPimRect& rect) {
    CPimRect moved = rect;
    moved.right = PimWrapAdd(rect.left, m_rect.Width());
    moved.bottom = PimWrapAdd(rect.top, m_rect.Height());
    CPimSingleDragControl::SetRect(moved);
}

// A plain press only records the point; the value changes with the first move. When the flags are
// exactly the control flag, the value goes to its default instead, or stays if there is no valid
// default, and the capture is given up so that no drag follows.
void CPimKnobControl::OnDragBegin(const CPimMouseInfo& mouse) {
    s_lastPoint = mouse.point;
    if (mouse.flags == kPimControlFlag) {
        const std::int32_t index = DefaultIndex(*this);
        if (index >= 0) {
            SetValue(index);
        }
        SetCapture(false);
        s_lastPoint = kPimNoPoint;
    }
}

void CPimKnobControl::OnDragEnd(const CPimMouseInfo&) { s_lastPoint = kPimNoPoint; }

void CPimKnobControl::OnDragMove(const CPimMouseInfo& mouse) {
    if (mouse.point == s_lastPoint) {
        return;
    }
    const std::int32_t from = PointToAngle(s_lastPoint);
    const std::int32_t to = PointToAngle(mouse.point);
    // A jump across the gap between the two ends is ignored.
    if (std::abs(to - from) > 180) {
        // s_lastPoint is left alone, so later moves are still measured from the last accepted
        // point. From 350 degrees, a move to 10 and then 20 is ignored (differences of 340 and
        // 330), while one to 180 is taken.
        return;
    }
    s_lastPoint = mouse.point;
    SetValue(AngleToValue(to));
}

// Gives whole degrees from 0 to 359, counted from the side of larger y: 0 there, 90 towards
// smaller x, 180 towards smaller y and 270 towards larger x. The centre itself counts as 270.
std::int32_t CPimKnobControl::PointToAngle(CPimPoint point) {
    const std::int64_t cx = (static_cast<std::int64_t>(m_rect.left) + m_rect.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2;
    if (point.y == cy) {
        return point.x >= cx ? 270 : 90;
    }
    double degrees = std::atan2(static_cast<double>(point.x - cx), static_cast<double>(point.y - cy)) * -180.0 /
                     std::numbers::pi;
    if (degrees < 0) {
        degrees += 360.0;
    }
    return static_cast<std::int32_t>(degrees);
}

std::int32_t CPimKnobControl::AngleToValue(std::int32_t angle) {
    const std::int64_t last = static_cast<std::int64_t>(GetValueCount()) - 1;
    // A negative angle, or a value without indices (its number table emptied), stays.
    if (angle < 0 || last < 0) {
        return CurrentIndex(*this);
    }
    const std::int64_t span = static_cast<std::int64_t>(m_angleMaximum) - m_angleMinimum;
    // Rounds to the nearest index. With a range of 30 to 330 and 128 values, angle 180 gives 150 *
    // 127 * 10 / 300 = 635, then 640 / 10 = 64. Angles outside the range land on the nearer end
    // through the clamp.
    const std::int64_t index = (MulTenDiv(angle - static_cast<std::int64_t>(m_angleMinimum), last, span) + 5) / 10;
    return Clamp64(index, 0, last);
}

// Spreads the indices over the bitmap's states so that first meets first and last meets last. With
// 128 values and 31 states, index 64 gives 64 * 30 * 10 / 127 = 151, then 156 / 10 = state 15. A
// single index or a single state gives 0, which also avoids dividing by zero.
std::int32_t CPimKnobControl::ValueToState(std::int32_t index) {
    if (!m_bitmap) {
        return 0;
    }
    const std::int64_t last = static_cast<std::int64_t>(GetValueCount()) - 1;
    const std::int64_t lastState = static_cast<std::int64_t>(m_bitmap->GetStateCount()) - 1;
    if (last <= 0 || lastState <= 0) {
        return 0;
    }
    return Clamp64((MulTenDiv(index, lastState, last) + 5) / 10, 0, lastState);
}

// ---- slider

CPimPoint CPimSliderControl::s_lastPoint = kPimNoPoint;
// Distance from the knob's top-left to the pointer, set at the start of a drag and subtracted in
// PointToValue so the knob keeps its place under the pointer.
CPimPoint CPimSliderControl::s_grabOffset{};

CPimSliderControl::~CPimSliderControl() {
    if (m_acquired) {
        m_bitmap->Release();
    }
}

const std::string& CPimSliderControl::GetTypeName() const {
    static const std::string name = "slider";
    return name;
}

// Follows the same scheme as the knob's Read: handled tags are erased, the rest stay, and a
// missing bitmapRef is an error even when all other tags are good.
bool CPimSliderControl::Read(CPimTags& tags) {
    if (!CPimSingleDragControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    bool hasBitmap = false;
    for (auto tag = tags.begin(); tag != tags.end();) {
        std::int32_t number = 0;
        if (tag->name == "bitmapRef") {
            m_bitmap = FindBitmap(tag->content);
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for slider. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            hasBitmap = true;
        } else if (tag->name == "direction") {
            if (!PimScanLong(tag->content, number)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Direction is invalid for slider. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            if (number != 0 && number != 1) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Direction must be 0 or 1 for slider. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            m_horizontal = number == 1;
        } else if (tag->name == "resolution") {
            if (!PimScanLong(tag->content, number)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Resolution is invalid for slider. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            if (number < 1) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Resolution must be 1 over for slider. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            m_resolution = number;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    if (!hasBitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for slider. : %s.\n", name.c_str());
        return false;
    }
    return true;
}

bool CPimSliderControl::Create(CPimPanel* parent) {
    if (!CPimSingleDragControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create slider. : %s\n", GetFullName().c_str());
        return false;
    }
    if (!CheckAndAcquire(*this, *m_bitmap, m_acquired, "slider")) {
        return false;
    }
    // Unlike the knob, the slider keeps its rectangle as the track. The moving picture must be
    // shorter than it along the direction of travel, or start and end would meet or swap in the
    // conversions below.
    const CPimSize knob = KnobSize();
    if (m_horizontal && knob.cx >= m_rect.Width()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Knob width must be less than base width for slider. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    if (!m_horizontal && knob.cy >= m_rect.Height()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Knob height must be less than base height for slider. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

CPimSize CPimSliderControl::KnobSize() const { return m_bitmap ? m_bitmap->GetStateSize() : CPimSize{}; }

void CPimSliderControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_acquired || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // State 0 is used for every value; only the position, stored by the last Refresh, shows where
    // the value stands.
    m_bitmap->Draw(drawInfo, m_knobPosition, 0);
}

void CPimSliderControl::Refresh() { m_knobPosition = ValueToPoint(CurrentIndex(*this)); }

CPimPoint CPimSliderControl::ValueToPoint(std::int32_t index) {
    const CPimSize knob = KnobSize();
    const std::int64_t left = m_rect.left;
    const std::int64_t top = m_rect.top;
    const std::int64_t right = m_rect.right;
    const std::int64_t bottom = m_rect.bottom;
    // Index 0 lies at the left of a horizontal track and at the bottom of a vertical one.
    // Positions are those of the knob's top-left, hence the knob's size taken off the far edge.
    const std::int64_t start = m_horizontal ? left : bottom - knob.cy;
    const std::int64_t end = m_horizontal ? right - knob.cx : top;
    const std::int64_t last = static_cast<std::int64_t>(GetValueCount()) - 1;
    std::int64_t along = start;
    if (last > 0) {
        // The start is added in tenths before rounding. On a vertical track from 0 to 110 with a
        // knob of 10 and 128 values, index 64 gives -503 + 1000 + 5 = 502, so position 50.
        along = (MulTenDiv(end - start, index, last) + start * 10 + 5) / 10;
    }
    const std::int32_t position = Clamp64(along, start, end);
    if (m_horizontal) {
        return {position, static_cast<std::int32_t>((top + bottom) / 2 - knob.cy / 2)};
    }
    return {static_cast<std::int32_t>((left + right) / 2 - knob.cx / 2), position};
}

// Inverse of ValueToPoint, with s_grabOffset taken off first, so OnDragBegin must set that offset
// before calling it.
std::int32_t CPimSliderControl::PointToValue(CPimPoint point) {
    const CPimSize knob = KnobSize();
    const std::int64_t left = m_rect.left;
    const std::int64_t top = m_rect.top;
    const std::int64_t right = m_rect.right;
    const std::int64_t bottom = m_rect.bottom;
    const std::int64_t moving = m_horizontal ? static_cast<std::int64_t>(point.x) - s_grabOffset.x
                                             : static_cast<std::int64_t>(point.y) - s_grabOffset.y;
    const std::int64_t cross = m_horizontal ? point.y : point.x;
    const std::int64_t middle = m_horizontal ? (top + bottom) / 2 : (left + right) / 2;
    const std::int64_t thickness = m_horizontal ? bottom - top : right - left;
    // Once the pointer is further from the track's middle line than the track's thickness, the
    // excess lengthens the track at both ends and makes the drag finer. With a travel of 0 to 100,
    // 101 values and position 80, the index is 80; an excess of 50 stretches the travel to -50 to
    // 150 and gives 65.
    const std::int64_t over = std::max<std::int64_t>(std::abs(cross - middle) - thickness, 0);
    const std::int64_t start = m_horizontal ? left - over : bottom - knob.cy + over;
    const std::int64_t end = m_horizontal ? right - knob.cx + over : top - over;
    const std::int64_t last = static_cast<std::int64_t>(GetValueCount()) - 1;
    const std::int32_t current = CurrentIndex(*this);
    // A track of no length (the rectangle changed after Create) or a value without
    // indices: nothing moves.
    if (end == start || last < 0) {
        return current;
    }
    std::int64_t index = (MulTenDiv(moving - start, last, end - start) + 5) / 10;
    if (m_resolution > 1) {
        // Moves in steps of m_resolution while keeping the current remainder: with resolution 10
        // and current index 3, a computed 47 becomes 40 + 3 = 43. The sum can pass the last index,
        // which the clamp below catches.
        index = (index / m_resolution) * m_resolution + current % m_resolution;
    }
    return Clamp64(index, 0, last);
}

void CPimSliderControl::OnDragBegin(const CPimMouseInfo& mouse) {
    s_lastPoint = mouse.point;
    if (mouse.flags == kPimControlFlag) {
        const std::int32_t index = DefaultIndex(*this);
        if (index >= 0) {
            SetValue(index);
        }
        SetCapture(false);
        s_lastPoint = kPimNoPoint;
        return;
    }
    const CPimSize knob = KnobSize();
    const CPimRect knobRect{m_knobPosition.x, m_knobPosition.y, m_knobPosition.x + knob.cx,
                            m_knobPosition.y + knob.cy};
    if (knobRect.Contains(mouse.point)) {
        // Grabbing the knob itself leaves the value as it is until the pointer moves.
        s_grabOffset = {mouse.point.x - m_knobPosition.x, mouse.point.y - m_knobPosition.y};
        return;
    }
    // The knob's middle jumps under the pointer.
    if (m_horizontal) {
        // Only the part of the offset along the track matters to PointToValue; the other part is
        // not read.
        s_grabOffset = {knob.cx / 2, mouse.point.y - m_knobPosition.y};
    } else {
        s_grabOffset = {mouse.point.x - m_knobPosition.x, knob.cy / 2};
    }
    SetValue(PointToValue(mouse.point));
}

void CPimSliderControl::OnDragEnd(const CPimMouseInfo&) { s_lastPoint = kPimNoPoint; }

void CPimSliderControl::OnDragMove(const CPimMouseInfo& mouse) {
    // Skips reports without movement, so holding the pointer still does not set the value again.
    if (mouse.point == s_lastPoint) {
        return;
    }
    s_lastPoint = mouse.point;
    SetValue(PointToValue(mouse.point));
}
