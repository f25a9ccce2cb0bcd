#pragma once

#include <cstdint>

class CPimView;

namespace U {

// A rate from 0 to 100 that rises by a step for each whole interval of the
// millisecond clock, for animations driven by a control's timer ticks.
class CTimerRateChanger {
public:
    // interval = duration x step / 100.
    CTimerRateChanger(std::int32_t duration, std::int32_t startRate, std::int32_t step);
    virtual ~CTimerRateChanger() = default;

    virtual void Restart() { m_rate = m_startRate; }
    // Runs when the rate reaches 100.
    virtual void OnFull() {}

    // Adds the step for every whole interval since the last step; when the rate
    // changed the owner redraws.
    void Update(CPimView* owner);

    std::int32_t GetRate() const { return m_rate; }
    std::int32_t GetInterval() const { return m_interval; }

private:
    std::int32_t m_interval;
    std::int32_t m_step;
    std::int32_t m_startRate;
    std::int32_t m_rate;
    std::uint32_t m_lastStep = 0;
};

}  // namespace U
