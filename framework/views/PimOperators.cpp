/*
 * Turns arrow keys and wheel notches into index steps on value 0 of a control, and shows that
 * value in the framework's tip bar while the control has the focus. Both step operators take the
 * current index and the count, let PimStepIndex work out the next index, and write a changed one
 * through IPimSingleControl::SetValue. The key operator also drives key repeat and the timed loss
 * of focus from a single timer, with m_step telling the two apart. The tip bar operator needs Read
 * before Create, because Create checks the string table that Read found.
 */
#include "framework/views/PimOperators.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimTable.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimTableIndex.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// False also when the control has no value 0, so callers may dereference GetValue(0) after a true
// answer.
bool HasIntegerValue(const CPimControl& control) {
    const CPimValue* value = control.GetValue(0);
    return value && value->GetDefinition().IsInteger();
}

// Shared by every single key operator: quiet time, first repeat, repeat.
constexpr std::uint32_t kKeyPhaseIntervals[] = {4000, 200, 50};

}  // namespace

std::int32_t PimGetSingleValueCount(const CPimControl& control) {
    const CPimValue* value = control.GetValue(0);
    return value ? value->GetDefinition().GetIndexCount() : 0;
}

void PimSetSingleValue(CPimControl& control, std::int32_t index) {
    CPimValue* value = control.GetValue(0);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    // An unchanged index returns before the commit, so setting the same value again commits
    // nothing.
    if (!value || !buffers || value->GetIndex() == index) {
        return;
    }
    buffers->SetValueIndex(*value, index);
    PimCommitChanges();
}

// ---- key operator

CPimSingleKeyOperator::CPimSingleKeyOperator(IPimSingleControl& single)
    : CPimKeyOperator(single.GetControl()), m_single(single) {}

bool CPimSingleKeyOperator::Read(CPimTags&) { return true; }

bool CPimSingleKeyOperator::Create() { return true; }

bool CPimSingleKeyOperator::OnMouse(const CPimMouseInfo& mouse) {
    CPimControl& control = GetControl();
    switch (mouse.kind) {
        case CPimMouseInfo::kLeftUp:
        case CPimMouseInfo::kMove:
            // Under capture each move or release starts the quiet time afresh, so the focus is not
            // dropped right after a long drag.
            if (control.HasCapture()) {
                SetTimerPhase(kQuiet);
                return true;
            }
            return false;
        case CPimMouseInfo::kLeftDown:
        case CPimMouseInfo::kLeftDoubleClick:
            if (!control.HasFocus()) {
                control.SetFocus(true);
            }
            return true;
        default:
            return false;
    }
}

bool CPimSingleKeyOperator::OnWheel(const CPimWheelInfo&) {
    GetControl().SetFocus(true);
    // The wheel only brings the focus here; false reports the event as unhandled, since value
    // steps belong to the wheel operator.
    return false;
}

bool CPimSingleKeyOperator::OnKey(const CPimKeyInfo& key) {
    const bool arrow = key.code == kPimKeyUp || key.code == kPimKeyDown || key.code == kPimKeyLeft ||
                       key.code == kPimKeyRight;
    if (!arrow) {
        return false;
    }
    if (key.kind == CPimKeyInfo::kDown) {
        std::int32_t size = 1;
        if (key.flags & kPimShiftFlag) {
            // With Shift the step is half the count, at most 10: a count of 6 gives 3, a count of
            // 128 gives 10.
            size = std::min(GetCount() / 2, 10);
        }
        m_step = (key.code == kPimKeyUp || key.code == kPimKeyRight) ? size : -size;
        Step();
        // The first step is taken at once on key down; the longer first interval (200) then passes
        // before the repeats at 50.
        SetTimerPhase(kFirstRepeat);
        return true;
    }
    if (key.kind == CPimKeyInfo::kUp) {
        // A zero step ends the repeat and makes OnTimer treat the next elapse as the end of the
        // quiet time.
        m_step = 0;
        SetTimerPhase(kQuiet);
        return true;
    }
    return false;
}

bool CPimSingleKeyOperator::OnTimer() {
    CPimControl& control = GetControl();
    if (!control.HasFocus()) {
        return false;
    }
    if (m_step == 0) {
        // While the mouse drags the control the focus stays.
        if (!control.HasCapture() && IsTimerElapsed()) {
            control.SetFocus(false);
        }
        return false;
    }
    // The held key steps again only after an elapse, and each repeat starts the next interval
    // itself.
    if (IsTimerElapsed()) {
        Step();
        SetTimerPhase(kRepeat);
    }
    return false;
}

void CPimSingleKeyOperator::OnFocus(bool gained) {
    // Clearing the step on both gain and loss keeps a key held during a focus change from stepping
    // on when the focus returns.
    m_step = 0;
    SetTimerPhase(gained ? kQuiet : kStopped);
}

std::int32_t CPimSingleKeyOperator::GetCount() { return m_single.GetValueCount(); }

void CPimSingleKeyOperator::Step() {
    CPimControl& control = GetControl();
    if (!HasIntegerValue(control)) {
        return;
    }
    const std::int32_t current = control.GetValue(0)->GetIndex();
    const std::int32_t next = PimStepIndex(current, m_step, GetCount());
    // SetValue is skipped when the step leads to the same index.
    if (next != current) {
        m_single.SetValue(next);
    }
}

void CPimSingleKeyOperator::SetTimerPhase(std::int32_t phase) {
    // kStopped (3) has no entry in the interval table, so it and any other phase outside 0 to 2
    // must stop the timer before the lookup.
    if (phase < kQuiet || phase > kRepeat) {
        m_timers.Stop(0);
        return;
    }
    m_timers.Start(0, kKeyPhaseIntervals[phase]);
}

bool CPimSingleKeyOperator::IsTimerElapsed() { return m_timers.IsElapsed(0); }

// ---- wheel operator

CPimSingleWheelOperator::CPimSingleWheelOperator(IPimSingleControl& single)
    : CPimWheelOperator(single.GetControl()), m_single(single) {}

bool CPimSingleWheelOperator::OnWheel(const CPimWheelInfo& wheel) {
    if (wheel.kind != 0) {
        return false;
    }
    // Whole notches only; a part of a notch is no step. Bounded so that a wild
    // delta cannot overflow the conversion.
    const double notches = std::trunc(wheel.delta / 1000.0);
    // A NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (!std::isfinite(notches)) {
        return false;
    }
    std::int64_t steps = static_cast<std::int64_t>(std::clamp(notches, -1e9, 1e9));
    if (wheel.flags & kPimShiftFlag) {
        // Upward at most half the count at once; downward ten per notch uncapped.
        steps = std::min<std::int64_t>(steps * 10, GetCount() / 2);
    }
    return Step(steps);
}

std::int32_t CPimSingleWheelOperator::GetCount() { return m_single.GetValueCount(); }

bool CPimSingleWheelOperator::Step(std::int64_t delta) {
    CPimControl& control = GetControl();
    if (!HasIntegerValue(control)) {
        return false;
    }
    const std::int32_t current = control.GetValue(0)->GetIndex();
    const std::int32_t next = PimStepIndex(current, delta, GetCount());
    // An unchanged index returns false, so OnWheel reports the event as handled only when the
    // value moved.
    if (next == current) {
        return false;
    }
    m_single.SetValue(next);
    return true;
}

// ---- tip bar operator

CPimSingleTipBarOperator::CPimSingleTipBarOperator(IPimSingleControl& single)
    : CPimTipBarOperator(single.GetControl()), m_single(single) {}

// Takes its own tags out of the list and leaves the others. The first bad tag ends the reading at
// once, with that tag still in the list and earlier ones already removed. The answer is an
// EReadResult, not a bool: kNotWanted is nonzero too.
std::int32_t CPimSingleTipBarOperator::Read(CPimTags& tags) {
    const std::string name = GetControl().GetFullName();
    // Without a useTipBar tag the bar counts as wanted.
    std::int32_t use = 1;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "useTipBar") {
            if (!PimScanLong(tag->content, use)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Use tip bar description is invalid. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return kReadFailed;
            }
            if (use != 0 && use != 1) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Use tip bar value must be 0 or 1. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return kReadFailed;
            }
        } else if (tag->name == "offsetValue") {
            if (!PimScanLong(tag->content, m_offset)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Offset value is invalid for tip bar. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return kReadFailed;
            }
        } else if (tag->name == "stringTableRef") {
            CPimResourceManager* resources = CPimResourceManager::GetInstance();
            // The table is looked up during reading, so it must already be known to the resource
            // manager. The operator keeps only a pointer and never frees it.
            m_stringTable = resources ? resources->GetStringTables().Find(tag->content) : nullptr;
            if (!m_stringTable) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find string table for tip bar. : %s : %s\n",
                                name.c_str(), tag->content.c_str());
                return kReadFailed;
            }
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return use == 1 ? kWanted : kNotWanted;
}

bool CPimSingleTipBarOperator::Create() {
    // A string table is picked by number, so it needs an integer value; a control without value 0
    // fails here as well.
    if (m_stringTable && !HasIntegerValue(GetControl())) {
        PimWriteErrorTo(PimGetViewErrorOutput(),
                        "Referred value type must be integer when string table is referred for tip bar. : %s\n",
                        GetControl().GetFullName().c_str());
        return false;
    }
    return true;
}

bool CPimSingleTipBarOperator::OnWheel(const CPimWheelInfo&) {
    if (!GetControl().HasFocus()) {
        GetControl().SetFocus(true);
    }
    return false;
}

void CPimSingleTipBarOperator::OnFocus(bool gained) {
    // The root may hold no tip bar: then nothing shows.
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (!tipBar) {
        return;
    }
    if (gained) {
        const CPimRect& rect = GetControl().GetRect();
        // Places the bar at the control's lower left corner, converted to screen coordinates.
        tipBar->SetPosition(GetControl().ClientToScreen({rect.left, rect.bottom}));
        // The text is set before the bar is shown, so it does not appear with an earlier text.
        // UpdateText acts only if HasFocus is already true at this point.
        UpdateText();
    }
    tipBar->SetVisible(gained);
}

void CPimSingleTipBarOperator::UpdateText() {
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (!tipBar || !GetControl().HasFocus()) {
        return;
    }
    tipBar->SetText(GetText());
}

std::string CPimSingleTipBarOperator::GetText() const {
    const CPimValue* value = GetControl().GetValue(0);
    if (!value) {
        return {};
    }
    // The string table and offset apply to integer values only; other values show their own text.
    return value->GetDefinition().IsInteger() ? PimIntegerText(*value, m_stringTable, m_offset) : PimStringText(*value);
}
