/*
 * Measures the tip's lines, places them in a window from the tip window factory and shows or hides
 * it; a change made while the tip is hidden keeps its flag and is laid out by the first update
 * that finds the tip visible.
 */
#include "framework/views/TipBar.h"

#include <algorithm>

bool CTipBar::Create(Platform::WindowHandle owner) {
    m_window = Platform::GetTipWindowFactory().Create(owner);
    return m_window != nullptr;
}

void CTipBar::Update() {
    if (!m_window) {
        return;
    }
    if (IsVisible() && IsChanged()) {
        const std::vector<std::string>& lines = GetLines();
        std::int32_t widest = 0;
        std::int32_t total = 0;
        for (const std::string& line : lines) {
            const Platform::Size extent = m_window->MeasureLine(line);
            widest = std::max(widest, extent.cx);
            total += extent.cy;
        }
        const std::int32_t width = lines.empty() ? 0 : widest + 1;
        const CPimRect& margins = GetMargins();
        // Lines share the height evenly, whatever each one measured.
        const auto count = static_cast<std::int32_t>(lines.size());
        std::vector<Platform::TipLine> placed;
        placed.reserve(lines.size());
        for (std::int32_t i = 0; i < count; ++i) {
            // Multiplying before dividing keeps the rounding from adding up: three lines with a
            // total height of 40 start at 0, 13 and 26 below the top margin.
            placed.push_back({lines[static_cast<std::size_t>(i)], {margins.left, margins.top + i * total / count}});
        }
        const std::int32_t left = GetPosition().x + GetOffset().x;
        const std::int32_t top = GetPosition().y + GetOffset().y;
        m_window->SetContent({left, top, left + width + margins.left + margins.right,
                              top + total + margins.top + margins.bottom},
                             placed);
        ClearChanged();
    }
    // Comes after the content is set, so a window that appears already has its new lines and size.
    if (IsVisible() != m_window->IsShown()) {
        m_window->Show(IsVisible());
    }
}
