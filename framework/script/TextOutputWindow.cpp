#include "framework/script/TextOutputWindow.h"

#include "foundation/gt/Profile.h"
#include "foundation/gt/Text.h"
#include "platform/TextWindow.h"

#include <optional>

namespace {

// Placement text: left, top, right and bottom of the restored window, then 1 when
// it was minimized.
struct CPlacement {
    Platform::Rect rect;
    bool minimized = false;
};

std::optional<CPlacement> ParsePlacement(const std::string& text) {
    // Five numbers a,b,c,d,e read as the rectangle a..d and the rectangle b..e that
    // follows the first comma: both read exactly when all five do.
    Platform::Rect first;
    Platform::Rect shifted;
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || !GT::ParseRect(text, &first) ||
        !GT::ParseRect(text.substr(comma + 1), &shifted)) {
        return std::nullopt;
    }
    return CPlacement{first, shifted.bottom != 0};
}

}  // namespace

CTextOutputWindow::CTextOutputWindow() : m_section("TextOutputWindow"), m_entry("Position") {}

CTextOutputWindow::~CTextOutputWindow() { Destroy(); }

void CTextOutputWindow::SetProfileKeys(const std::string& section, const std::string& entry) {
    m_section = section;
    m_entry = entry;
}

bool CTextOutputWindow::Create() {
    Destroy();
    const std::optional<CPlacement> placement = ParsePlacement(GT::GetProfileString(m_section, m_entry, ""));
    std::optional<Platform::Rect> rect;
    if (placement) {
        rect = placement->rect;
    }
    m_window = Platform::GetTextWindowFactory().Create(rect, placement && placement->minimized);
    return m_window != nullptr;
}

void CTextOutputWindow::Destroy() {
    if (!m_window) {
        return;
    }
    const Platform::Rect rect = m_window->GetNormalRect();
    GT::WriteProfileString(m_section, m_entry,
                           GT::Format("%d,%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom,
                                      m_window->IsMinimized() ? 1 : 0));
    m_window.reset();
}

void CTextOutputWindow::Output(std::string_view text) {
    if (m_window && !m_window->IsMinimized()) {
        m_window->Append(std::string(text));
    }
}
