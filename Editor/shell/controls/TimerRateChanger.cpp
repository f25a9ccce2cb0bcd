#include "Editor/shell/controls/TimerRateChanger.h"

#include "framework/views/PimView.h"
#include "platform/Clock.h"

#include <algorithm>

namespace U {

CTimerRateChanger::CTimerRateChanger(std::int32_t duration, std::int32_t startRate, std::int32_t step)
    : m_interval(static_cast<std::int32_t>(std::int64_t{duration} * step / 100)),
      m_step(step),
      m_startRate(startRate),
      m_rate(startRate) {}

void CTimerRateChanger::Update(CPimView* owner) {
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    // Modular distance: the tick count wraps after 49 days, which must not stop
    // the animation, and a last step long ago is simply many intervals ago.
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - m_lastStep);
    if (m_interval <= 0 || elapsed <= m_interval) {
        return;
    }
    const std::int64_t intervals = elapsed / m_interval;
    m_lastStep = now;
    const std::int32_t rate = static_cast<std::int32_t>(std::clamp<std::int64_t>(m_rate + intervals * m_step, 0, 100));
    if (rate == m_rate) {
        return;
    }
    m_rate = rate;
    if (owner) {
        owner->Invalidate();
    }
    if (m_rate >= 100) {
        OnFull();
    }
}

}  // namespace U
