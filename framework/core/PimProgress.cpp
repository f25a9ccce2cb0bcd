/*
 * Drives a progress bar through one scoped operation and formats its text, and stores the lines of
 * the tip bar. The scope keeps the format and the step count, while the position lives in the bar.
 */
#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"

#include "foundation/gt/LanguageStringTable.h"

CPimProgressScope::CPimProgressScope(CPimProgressBar* bar, std::int32_t steps, int textId)
    : m_bar(bar), m_steps(steps) {
    if (m_bar) {
        m_format = PimGetLocalizedStrings().GetString(textId);
        m_bar->Begin(m_steps, m_format, false);
    }
}

// The root's bar is looked up once, so Begin, Step and End reach the same bar even if the root
// gets another.
CPimProgressScope::CPimProgressScope(std::int32_t steps, int textId)
    : CPimProgressScope(PimGetFramework().GetProgressBar(), steps, textId) {}

CPimProgressScope::~CPimProgressScope() {
    if (m_bar) {
        m_bar->End();
    }
}

void CPimProgressScope::Step() {
    if (!m_bar) {
        return;
    }
    // Counted from the bar's own position: from 0 of 4 steps, "%d/%d" becomes "1/4".
    const std::int32_t position = CPimRect::PimWrapAdd(m_bar->GetPos(), 1);
    m_bar->SetPos(position);
    m_bar->SetText(PimFormatProgress(m_format, position, m_steps));
}

std::string PimFormatProgress(const std::string& format, std::int32_t first, std::int32_t second) {
    std::string text;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (format[end] == 'l' && end + 1 < format.size()) {
            ++end;
        }
        if ((format[end] == 'd' || format[end] == 'i') && used < 2) {
            text += std::to_string(used++ == 0 ? first : second);
            i = end;
            continue;
        }
        // Only the "%" is copied and the loop takes the rest, so "%5d" or a third "%d" stays as
        // written.
        text += format[i];
    }
    return text;
}

void CPimTipBar::SetLinesAt(std::vector<std::string> lines, CPimPoint position) {
    m_lines = std::move(lines);
    m_position = position;
    // Set even when the lines are the same, and kept until ClearChanged.
    m_changed = true;
}
