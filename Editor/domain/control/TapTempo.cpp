#include "Editor/domain/control/TapTempo.h"

#include <algorithm>
#include <cmath>

std::optional<std::int32_t> CTapTempo::Tap(std::uint32_t now)
{
    if (m_count > 0 && now - m_taps[m_count - 1] >= kPauseMilliseconds)
        m_count = 0;
    if (m_count == 0)
        ++m_run;
    if (m_count == kMostTaps) {
        std::copy(m_taps.begin() + 1, m_taps.end(), m_taps.begin());
        --m_count;
    }
    m_taps[m_count++] = now;
    if (m_count < 2)
        return std::nullopt;
    // Wrap-safe: every interval is below the pause.
    const std::uint32_t span = m_taps[m_count - 1] - m_taps[0];
    const double interval = static_cast<double>(span) / static_cast<double>(m_count - 1);
    if (!(interval > 0.0))
        return kFastest;
    // Tenths of a beat per minute, rounded as a typed tempo of one decimal is.
    const double tenths = std::round(600000.0 / interval);
    return static_cast<std::int32_t>(std::clamp(tenths, double{kSlowest}, double{kFastest}));
}
