/*
 * Decides when the tip of a focused control appears and disappears. A pointer move stores the
 * tip's place, starts a time window and makes this operator the active one, held in one static
 * pointer shared by all operators. The timer tick then compares the clock with that window and
 * switches the framework's tip bar. The tick acts only on the active operator, and only after
 * Show(true) has marked it shown, while hiding ends the window and clears the active pointer.
 */
#include "Editor/shell/controls/TipBarOperator.h"

#include "Editor/domain/model/ValueHelpers.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"
#include "framework/views/PimControl.h"
#include "platform/Clock.h"

namespace {

CTipBarOperator*& Active() {
    static CTipBarOperator* active = nullptr;
    return active;
}

}  // namespace

CTipBarOperator::CTipBarOperator(CPimControl& control) : CPimTipBarOperator(control) {}

CTipBarOperator::~CTipBarOperator() {
    // Another operator may have become active meanwhile, so the shared pointer is cleared only
    // when it still names this one. Left alone, it would dangle.
    if (Active() == this) {
        Active() = nullptr;
    }
}

CTipBarOperator* CTipBarOperator::GetActive() { return Active(); }

std::int32_t CTipBarOperator::Read(CPimTags& tags) {
    std::int32_t use = 1;
    // Each tag that is used is erased, and erase returns the next one, so only the other branch
    // advances. With several tags the last value counts. A bad one stops the reading and stays in
    // the list.
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name != "useTipBar") {
            ++tag;
            continue;
        }
        std::int32_t number = 0;
        const std::string full = GetControl().GetFullName();
        if (!ParseLong(tag->content.c_str(), number)) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Use tip bar description is invalid. : %s : %s\n", full.c_str(),
                            tag->content.c_str());
            return kReadFailed;
        }
        if (number != 0 && number != 1) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Use tip bar value must be 0 or 1. : %s : %s\n", full.c_str(),
                            tag->content.c_str());
            return kReadFailed;
        }
        use = number;
        tag = tags.erase(tag);
    }
    return use == 1 ? kWanted : kNotWanted;
}

bool CTipBarOperator::OnWheel(const CPimWheelInfo&) {
    Show(false);
    return false;
}

void CTipBarOperator::OnFocus(bool gained) {
    if (!gained) {
        Show(false);
    }
}

bool CTipBarOperator::OnMouse(const CPimMouseInfo&) { return false; }

bool CTipBarOperator::OnKey(const CPimKeyInfo&) {
    Show(false);
    return false;
}

void CTipBarOperator::OnMouseMove(const CPimMouseInfo& mouse) {
    // The tip stands 10 pixels right of the pointer and 20 below it. The stored position is the
    // shifted one, so a repeated move to the same point restarts nothing.
    const CPimPoint position{PimWrapAdd(mouse.point.x, 10), PimWrapAdd(mouse.point.y, 20)};
    if (position == m_tipPosition) {
        return;
    }
    m_tipPosition = position;
    RestartSchedule(false);
    Active() = this;
}

void CTipBarOperator::RestartSchedule(bool onlyIfShown) {
    if (onlyIfShown && !m_shown) {
        return;
    }
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    // Unsigned sums wrap together with the tick count. At tick 1000 the window runs from 1500 to
    // 5500.
    m_showFrom = now + static_cast<std::uint32_t>(m_showDelay);
    m_showUntil = m_showFrom + static_cast<std::uint32_t>(m_showDuration);
    m_scheduled = true;
}

void CTipBarOperator::ClearSchedule() {
    m_scheduled = false;
    m_showFrom = 0;
    m_showUntil = 0;
}

void CTipBarOperator::Show(bool show) {
    // Without focus a request to show becomes a request to hide.
    if (show && !GetControl().HasFocus()) {
        show = false;
    }
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (!tipBar || m_shown == show) {
        return;
    }
    m_shown = show;
    if (!show) {
        tipBar->SetLines({});
        tipBar->SetVisible(false);
        ClearSchedule();
        Active() = nullptr;
    }
    UpdateText();
    tipBar->Update();
}

bool CTipBarOperator::OnTimer() {
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (Active() != this || !tipBar || !m_shown || !m_scheduled) {
        return false;
    }
    // Wrap-safe: ticks are compared only by their distance.
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    // The start belongs to the window and the end does not: with 1500 and 5500 the tip is visible
    // at 1500 and gone at 5500.
    bool visible = Platform::TickReached(now, m_showFrom) && !Platform::TickReached(now, m_showUntil);
    if (Platform::TickReached(now, m_showUntil)) {
        Show(false);
        visible = false;
    }
    if (visible == tipBar->IsVisible()) {
        return false;
    }
    tipBar->SetPosition(GetControl().ClientToScreen(m_tipPosition));
    tipBar->SetVisible(visible);
    UpdateText();
    tipBar->Update();
    return false;
}
