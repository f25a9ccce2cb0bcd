/*
 * Implements push, latch, increment and scroll buttons on a common base. CPimButton reads the
 * shared tags, acquires the picture and turns mouse events into hooks for pressing, releasing,
 * entering and leaving. Derived classes extend these hooks and call the base version first, so the
 * picture's state is updated before they act on values or functions. Enabled states come in pairs:
 * the lowest bit is the highlight, and the rest is chosen by the derived class. Value changes go
 * through the view buffer manager and are then committed.
 */
#include "framework/views/PimButtons.h"

#include "framework/core/PimFunctor.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimExpression.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCursor.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimTableIndex.h"
#include "framework/views/PimViewManager.h"

#include <algorithm>

namespace {

// Callers test the result for null and treat that like a name that was not found.
CPimResourceManager* Resources() { return CPimResourceManager::GetInstance(); }

}  // namespace

// ---- CPimButton

CPimButton::~CPimButton() {
    // Balances the one Acquire made in Create; a button that was only read has nothing to give
    // back.
    if (m_acquired) {
        m_bitmap->Release();
    }
}

// Handled tags are erased and unknown ones stay in the list, which is where the derived classes
// look for their own tags once this has returned true. The first unusable tag ends the reading
// with false.
bool CPimButton::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    bool hasBitmap = false;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "bitmapRef") {
            m_bitmap = Resources() ? Resources()->GetBitmaps().Find(tag->content) : nullptr;
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for button. : %s : %s\n", name.c_str(),
                                tag->content.c_str());
                return false;
            }
            hasBitmap = true;
        } else if (tag->name == "textWriterRef") {
            CPimTextWriter* writer = Resources() ? Resources()->GetTextWriters().Find(tag->content) : nullptr;
            if (!writer) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find text writer for button. : %s : %s.\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            // The order of the tags is kept, because ChooseTextWriter assigns writers to states by
            // their position.
            m_textWriters.push_back(writer);
        } else if (tag->name == "label") {
            m_label = tag->content;
        } else if (tag->name == "flatLabel") {
            std::int32_t flat = 0;
            if (!PimScanLong(tag->content, flat)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Flat label is invalid for button. : %s\n", name.c_str());
                return false;
            }
            m_flatLabel = flat != 0;
        } else if (tag->name == "enableCondition") {
            std::int32_t result = 0;
            // The number is dropped here: the call checks the text when the button is read. The
            // text itself is stored, and Evaluate works it out again when a current result is
            // needed.
            if (!PimEvaluateExpressionAddRefs(tag->content, result, m_references)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to interpret enable condition for button. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            m_enableCondition = tag->content;
        } else if (tag->name == "feedback") {
            if (!PimScanLong(tag->content, m_feedback)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Feedback is invalid for button. : %s\n", name.c_str());
                return false;
            }
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    // Create uses m_bitmap without testing it for null, so a button without a picture has to be
    // refused here.
    if (!hasBitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for button. : %s\n", name.c_str());
        return false;
    }
    return true;
}

bool CPimButton::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create button. : %s", GetFullName().c_str());
        return false;
    }
    // A repeated Create does not acquire a second time, as the destructor releases only once.
    if (!m_acquired) {
        m_acquired = m_bitmap->Acquire();
    }
    if (!m_acquired) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for button. : %s\n", GetFullName().c_str());
        return false;
    }
    // The size of one state of the picture replaces the right and bottom edges that were read;
    // only left and top of the given rectangle count.
    const CPimSize size = m_bitmap->GetStateSize();
    m_rect.right = PimWrapAdd(m_rect.left, size.cx);
    m_rect.bottom = PimWrapAdd(m_rect.top, size.cy);
    return true;
}

// Moves the button but keeps its size, so that it goes on fitting its picture. A 40 by 16 button
// given (10, 20, 500, 500) ends up at (10, 20, 50, 36).
void CPimButton::SetRect(const CPimRect& rect) {
    CPimRect moved = rect;
    moved.right = PimWrapAdd(rect.left, m_rect.Width());
    moved.bottom = PimWrapAdd(rect.top, m_rect.Height());
    CPimControl::SetRect(moved);
}

std::int32_t CPimButton::GetStateCount() const { return m_bitmap ? m_bitmap->GetStateCount() : 0; }

// Spreads the writers over the states by their number. With four states, one writer serves all of
// them; two writers serve one pair each, states 0 and 1 taking the first and states 2 and 3 the
// second; four writers serve one state each. Without writers the result is null and Draw leaves
// out the label.
CPimTextWriter* CPimButton::ChooseTextWriter() const {
    const std::int32_t writers = static_cast<std::int32_t>(m_textWriters.size());
    if (writers == 0) {
        return nullptr;
    }
    const std::int32_t states = GetStateCount();
    std::int32_t chosen = 0;
    if (writers < states / 2) {
        chosen = 0;
    } else if (writers >= states) {
        chosen = m_state;
    } else {
        // An odd last state can point past the writers: with five states and two writers, state 4
        // gives 4 / 2 = 2, which is held at writer 1.
        chosen = std::clamp(m_state / 2, 0, writers - 1);
    }
    return m_textWriters[static_cast<std::size_t>(std::clamp(chosen, 0, writers - 1))];
}

void CPimButton::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_acquired || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    m_bitmap->Draw(drawInfo, {m_rect.left, m_rect.top}, m_state);
    CPimTextWriter* writer = ChooseTextWriter();
    if (!writer) {
        return;
    }
    CPimRect textRect = m_rect;
    // The label shifts by one pixel together with the highlighted picture, unless flatLabel asks
    // for it to stay in place.
    if (IsHighlighted() && !m_flatLabel) {
        textRect.Offset(1, 1);
    }
    writer->Draw(drawInfo, textRect, GetLabel());
}

// A press is accepted only inside the button and without capture. From then on the capture marks
// the press as running: moves and the release are handled only while it lasts, also when the
// pointer is outside.
bool CPimButton::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimView::OnMouse(mouse)) {
        return true;
    }
    if (!IsEnabled()) {
        return false;
    }
    // The position is updated even for events that are then declined. A pointer that hovers
    // without capture therefore changes m_mouseInside without calling the enter or leave hook.
    const bool wasInside = m_mouseInside;
    m_mouseInside = m_rect.Contains(mouse.point);
    switch (mouse.kind) {
        case CPimMouseInfo::kLeftUp:
            if (!HasCapture()) {
                return false;
            }
            // The capture is dropped before the hooks run, so that with feedback 0 they find the
            // button no longer highlighted. m_mouseInside still tells them whether the release
            // happened on the button.
            SetCapture(false);
            SetFocus(false);
            EnterOrLeave(wasInside, mouse);
            OnReleased(mouse);
            return true;
        case CPimMouseInfo::kMove:
            if (!HasCapture()) {
                return false;
            }
            EnterOrLeave(wasInside, mouse);
            return true;
        case CPimMouseInfo::kLeftDown:
        case CPimMouseInfo::kLeftDoubleClick:
            // A double click counts as another press, so quick clicking loses no click.
            if (HasCapture() || !m_mouseInside) {
                return false;
            }
            // The capture has to come before the hooks: with feedback 0, UpdateState would
            // otherwise find no highlight and the press would not show.
            SetCapture(true);
            SetFocus(true);
            EnterOrLeave(wasInside, mouse);
            OnPressed(mouse);
            return true;
        default:
            return false;
    }
}

// Calls a hook only when the pointer changed sides. The caller updates m_mouseInside first and
// passes its former value.
void CPimButton::EnterOrLeave(bool wasInside, const CPimMouseInfo& mouse) {
    if (m_mouseInside && !wasInside) {
        OnMouseEnter(mouse);
    } else if (!m_mouseInside && wasInside) {
        OnMouseLeave(mouse);
    }
}

bool CPimButton::OnTimer(const CPimTimerInfo& timer) {
    if (CPimView::OnTimer(timer)) {
        return true;
    }
    // With feedback 1 the highlight follows a hovering pointer, for which OnMouse calls no hook,
    // so it is looked up again on timer events.
    if (m_feedback == 1) {
        UpdateState();
    }
    // Not reported as handled, which CPimIncrementButton::OnTimer relies on to go on to its
    // repeat.
    return false;
}

void CPimButton::OnPressed(const CPimMouseInfo&) { UpdateState(); }
void CPimButton::OnReleased(const CPimMouseInfo&) { UpdateState(); }
void CPimButton::OnMouseEnter(const CPimMouseInfo&) { UpdateState(); }
void CPimButton::OnMouseLeave(const CPimMouseInfo&) { UpdateState(); }

// Feedback 0 highlights during a press while the pointer is inside. Feedback 1 highlights whenever
// the pointer is over the button and no other view holds the capture. Any other number never
// highlights.
bool CPimButton::IsHighlighted() const {
    switch (m_feedback) {
        case 0:
            return HasCapture() && m_mouseInside;
        case 1: {
            // Without its window (a closing panel refreshes its buttons) the root
            // cannot place the pointer.
            const auto* root = dynamic_cast<const CPimRootPanel*>(GetRootPanel());
            if (!root || !root->HasWindow()) {
                return false;
            }
            // The cursor reports screen coordinates, while m_rect is compared in those of the root
            // panel's window.
            const CPimPoint point = root->ScreenToClient(CPimCursor::GetInstance().GetCursorPos());
            if (!m_rect.Contains(point)) {
                return false;
            }
            const CPimViewManager* manager = CPimViewManager::GetInstance();
            const CPimView* capture = manager ? manager->GetCaptureView() : nullptr;
            return !capture || capture == this;
        }
        default:
            return false;
    }
}

void CPimButton::UpdateState() {
    // Replaces the highlight bit and keeps the pair: state 3 without highlight becomes 3 / 2 * 2 =
    // 2, and state 2 with highlight becomes 3.
    const std::int32_t state = m_state / 2 * 2 + (IsHighlighted() ? 1 : 0);
    if (state != m_state) {
        SetState(state);
        Invalidate();
    }
}

void CPimButton::SetState(std::int32_t state) {
    const std::int32_t clamped = PimClampToTable(state, GetStateCount());
    // Keeps m_state from becoming negative, whatever the table clamp returns for a picture without
    // states.
    m_state = clamped < 0 ? 0 : clamped;
}

bool CPimButton::Evaluate(const std::string& expression, std::int32_t& result) {
    return PimEvaluateExpressionKnownRefs(expression, result, m_references);
}

// ---- CPimUnlatchButton

const std::string& CPimUnlatchButton::GetTypeName() const {
    static const std::string name = "unlatchButton";
    return name;
}

bool CPimUnlatchButton::Read(CPimTags& tags) {
    if (!CPimButton::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "function") {
            m_function = tag->content;
        } else if (tag->name == "arguments") {
            m_arguments = tag->content;
        } else if (tag->name == "action") {
            // Not checked: what cannot be read stays 0.
            std::int32_t action = 0;
            m_action = PimScanLong(tag->content, action) ? action : 0;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return true;
}

bool CPimUnlatchButton::Create(CPimPanel* parent) {
    if (!CPimButton::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create unlatch button. : %s", GetFullName().c_str());
        return false;
    }
    // States 0 and 1 are the enabled pair and 2 is the disabled picture. The condition is compared
    // as text, so any text other than "1", even one that gives 1 each time, requires the third
    // state.
    const std::int32_t needed = GetEnableCondition() == "1" ? 2 : 3;
    if (GetStateCount() < needed) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unlatch button bitmap must have %d states. : %s\n", needed,
                        GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimUnlatchButton::Refresh() {
    std::int32_t enabled = 1;
    // If the condition cannot be evaluated, the button keeps the state it has.
    if (!Evaluate(GetEnableCondition(), enabled)) {
        return;
    }
    if (enabled == 0) {
        SetState(2);
    } else if (GetState() >= 2) {
        // Anything from 2 up returns to the enabled pair, because UpdateState may have added the
        // highlight bit to the disabled state.
        SetState(IsHighlighted() ? 1 : 0);
    }
}

void CPimUnlatchButton::OnPressed(const CPimMouseInfo& mouse) {
    CPimButton::OnPressed(mouse);
    // Action 0 calls the function on the press itself. Any other action leaves the call to
    // OnReleased, so the user can still slide off the button to cancel it.
    if (m_action != 0) {
        return;
    }
    CPimFunctorManager::GetInstance().Call(m_function, m_arguments, -1);
    // Lets go at once: the later release finds no capture.
    SetMouseInside(false);
    SetCapture(false);
    SetFocus(false);
    OnMouseLeave(mouse);
    OnReleased(mouse);
    Invalidate();
}

void CPimUnlatchButton::OnReleased(const CPimMouseInfo& mouse) {
    CPimButton::OnReleased(mouse);
    if (IsMouseInside() && m_action != 0) {
        CPimFunctorManager::GetInstance().Call(m_function, m_arguments, 0);
    }
}

// ---- CPimLatchButton

const std::string& CPimLatchButton::GetTypeName() const {
    static const std::string name = "latchButton";
    return name;
}

bool CPimLatchButton::Read(CPimTags& tags) {
    if (!CPimButton::Read(tags)) {
        return false;
    }
    const std::string name = GetFullName();
    // Tested before the on and off expressions are read: references from those could fill the list
    // and hide that the latched value was not given.
    if (m_references.empty()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference for latch button. : %s\n", name.c_str());
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        const bool on = tag->name == "onValue";
        if (on || tag->name == "offValue") {
            std::int32_t result = 0;
            if (!PimEvaluateExpressionAddRefs(tag->content, result, m_references)) {
                PimWriteErrorTo(PimGetViewErrorOutput(),
                                on ? "Unable to interpret on value for latch button. : %s : %s\n"
                                   : "Unable to interpret off value for latch button. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return false;
            }
            (on ? m_onValue : m_offValue) = tag->content;
            tag = tags.erase(tag);
        } else {
            ++tag;
        }
    }
    return true;
}

bool CPimLatchButton::Create(CPimPanel* parent) {
    if (!CPimButton::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create latch button. : %s", GetFullName().c_str());
        return false;
    }
    // States 0 and 1 show the button off, 2 and 3 show it on, and 4 shows it disabled. The fifth
    // is not required when the condition is the text "1".
    const std::int32_t needed = GetEnableCondition() == "1" ? 4 : 5;
    if (GetStateCount() < needed) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Latch button bitmap must have %d states. : %s\n", needed,
                        GetFullName().c_str());
        return false;
    }
    const CPimValue* value = GetValue(0);
    if (!value || !value->GetDefinition().IsInteger()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Referred value type must be integer for latch button. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimLatchButton::Refresh() {
    std::int32_t enabled = 1;
    // Only a condition that evaluates to 0 disables the button; one that cannot be evaluated
    // leaves it enabled.
    if (Evaluate(GetEnableCondition(), enabled) && enabled == 0) {
        SetState(4);
        return;
    }
    std::int32_t on = 1;
    const CPimValue* value = GetValue(0);
    // A missing value or an on expression that fails shows the button as off. When it is on and
    // highlighted the state is 2 + 1 = 3.
    const bool latched = value && Evaluate(m_onValue, on) && value->GetInteger() == on;
    SetState((latched ? 2 : 0) + (IsHighlighted() ? 1 : 0));
}

void CPimLatchButton::OnReleased(const CPimMouseInfo& mouse) {
    CPimButton::OnReleased(mouse);
    CPimValue* value = GetValue(0);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    // The value switches on release and only with the pointer still inside, so sliding off the
    // button leaves it unchanged.
    if (!IsMouseInside() || !value || !buffers) {
        return;
    }
    std::int32_t on = 1;
    std::int32_t off = 0;
    if (!Evaluate(m_onValue, on) || !Evaluate(m_offValue, off)) {
        return;
    }
    const CPimValueDefinition& definition = value->GetDefinition();
    // std::clamp needs its lower bound first, so the two ends are sorted in case the definition
    // counts downwards.
    const std::int32_t low = std::min(definition.GetMinimum(), definition.GetMaximum());
    const std::int32_t high = std::max(definition.GetMinimum(), definition.GetMaximum());
    // Every number other than the on value switches to on: with on 5 and off 0, a value of 3 goes
    // to 5 and the next click takes it to 0.
    const std::int32_t target = std::clamp(value->GetInteger() == on ? off : on, low, high);
    buffers->SetValue(*value, target);
    PimCommitChanges();
}

// ---- CPimIncrementButton

const std::string& CPimIncrementButton::GetTypeName() const {
    static const std::string name = "incrementButton";
    return name;
}

bool CPimIncrementButton::Read(CPimTags& tags) {
    if (!CPimButton::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name != "deltaValue") {
            ++tag;
            continue;
        }
        if (!PimScanLong(tag->content, m_delta)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Increment button delta value is invalid. : %s : %s\n",
                            GetFullName().c_str(), tag->content.c_str());
            return false;
        }
        tag = tags.erase(tag);
    }
    return true;
}

// Steps through the value's table by index, not by the number stored there. When the step leads to
// the same index, nothing is written or committed.
void CPimIncrementButton::Increment() {
    CPimValue* value = GetValue(0);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!value || !buffers) {
        return;
    }
    const std::int32_t current = value->GetIndex();
    const std::int32_t next = PimStepIndex(current, m_delta, value->GetDefinition().GetIndexCount());
    if (next != current) {
        buffers->SetValueIndex(*value, next);
        PimCommitChanges();
    }
}

void CPimIncrementButton::OnPressed(const CPimMouseInfo& mouse) {
    CPimButton::OnPressed(mouse);
    // The first step comes with the press itself. The timer then supplies the repeats: one after
    // kFirstRepeat, the later ones after kRepeat.
    Increment();
    m_timers.Start(0, kFirstRepeat);
}

bool CPimIncrementButton::OnTimer(const CPimTimerInfo& timer) {
    if (CPimButton::OnTimer(timer)) {
        return true;
    }
    // Outside the button the repeat pauses; the timer keeps running.
    if (HasFocus() && HasCapture() && IsMouseInside() && m_timers.IsElapsed(0)) {
        // The elapsed time is tested only on timer events, so steps cannot come faster than those
        // arrive.
        Increment();
        m_timers.Start(0, kRepeat);
    }
    return false;
}

void CPimIncrementButton::OnReleased(const CPimMouseInfo& mouse) {
    CPimButton::OnReleased(mouse);
    // Stops the repeat wherever the pointer was released, inside the button or not.
    m_timers.Stop(0);
}

// ---- CPimScrollButton

const std::string& CPimScrollButton::GetTypeName() const {
    static const std::string name = "scrollButton";
    return name;
}

bool CPimScrollButton::Read(CPimTags& tags) {
    if (!CPimIncrementButton::Read(tags)) {
        return false;
    }
    // Its own five references in a fixed order; one given by "valueRef" would shift them.
    if (!m_references.empty()) {
        return false;
    }
    // This order fixes the numbers used with GetValue below: 0 and 1 are the current range, 2 and
    // 3 the scroll range, 4 the operated value.
    static const char* const kNames[] = {"currentRangeLowerValueRef", "currentRangeUpperValueRef",
                                         "scrollRangeLowerValueRef", "scrollRangeUpperValueRef", "operatedValueRef"};
    std::string texts[5];
    for (auto tag = tags.begin(); tag != tags.end();) {
        const auto found = std::find(std::begin(kNames), std::end(kNames), tag->name);
        if (found == std::end(kNames)) {
            ++tag;
            continue;
        }
        texts[found - std::begin(kNames)] = tag->content;
        tag = tags.erase(tag);
    }
    // All five are appended, with empty text for those not given, so that an absent one does not
    // shift the others.
    for (const std::string& text : texts) {
        m_references.emplace_back(text);
    }
    return true;
}

// Moves the current range by the delta inside the scroll range and keeps its width. All four
// values must exist, otherwise nothing happens.
void CPimScrollButton::Increment() {
    CPimValue* values[4] = {GetValue(0), GetValue(1), GetValue(2), GetValue(3)};
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!buffers || std::find(std::begin(values), std::end(values), nullptr) != std::end(values)) {
        return;
    }
    // Held in 64 bits, so that adding the delta or subtracting the ends cannot overflow.
    const std::int64_t currentLower = values[0]->GetIndex();
    const std::int64_t currentUpper = values[1]->GetIndex();
    const std::int64_t scrollLower = values[2]->GetIndex();
    const std::int64_t scrollUpper = values[3]->GetIndex();
    const std::int64_t width = currentUpper - currentLower;
    // The room is how far the lower end can move. A current range of 78 to 97 in a scroll range of
    // 0 to 99 has width 19 and room 80; a delta of 5 gives 83, held at 80, and the upper end
    // becomes 99. A range that has no width, or that leaves no room, goes to the start of the
    // scroll range.
    const std::int64_t room = width == 0 ? 0 : (scrollUpper - scrollLower) - width;
    const std::int64_t lower =
        room > 0 ? std::clamp<std::int64_t>(currentLower + GetDelta(), scrollLower, scrollLower + room) : scrollLower;
    if (lower == currentLower) {
        return;
    }
    // Both ends are set before the single commit, so that they belong to the same change.
    buffers->SetValueIndex(*values[0], static_cast<std::int32_t>(lower));
    buffers->SetValueIndex(*values[1], static_cast<std::int32_t>(lower + width));
    PimCommitChanges();
}

void CPimScrollButton::OnReleased(const CPimMouseInfo& mouse) {
    CPimIncrementButton::OnReleased(mouse);
    CPimValue* operated = GetValue(4);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    // Index 1 is written on every release, also when the pointer is outside or the range did not
    // move. Without an operated value this step is skipped.
    if (operated && buffers) {
        buffers->SetValueIndex(*operated, 1);
        PimCommitChanges();
    }
}
