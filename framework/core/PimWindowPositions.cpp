#include "framework/core/PimFramework.h"

#include "framework/script/PimScan.h"

#include "platform/FileSystem.h"

#include <fstream>

namespace {

constexpr std::size_t kMaximumLineLength = 255;

// Reads one line without its "\n". False at the end of the input and for a line
// longer than the limit, which is never stored whole.
bool ReadBoundedLine(std::istream& input, std::string& line) {
    line.clear();
    char c = 0;
    bool any = false;
    while (input.get(c)) {
        any = true;
        if (c == '\n') {
            return true;
        }
        if (line.size() == kMaximumLineLength) {
            return false;
        }
        line.push_back(c);
    }
    return any;
}

}  // namespace

void CPimFramework::LoadWindowPositions() {
    if (!m_viewManager) {
        return;
    }
    std::ifstream input(GetWindowPositionPath(), std::ios::binary);
    if (input) {
        PimReadWindowPositions(input, *m_viewManager);
    }
}

void PimReadWindowPositions(std::istream& input, APimViewManager& views) {
    std::string name;
    std::string position;
    while (ReadBoundedLine(input, name) && ReadBoundedLine(input, position)) {
        CPimPoint point;
        if (!PimScanPoint(position, point)) {
            continue;
        }
        const std::int32_t count = views.GetRootPanelCount();
        for (std::int32_t index = 0; index < count; ++index) {
            if (views.GetRootPanelName(index) == name) {
                views.SetWindowPosition(index, point);
                break;
            }
        }
    }
}

void CPimFramework::SaveWindowPositions() {
    if (!m_viewManager) {
        return;
    }
    // Written whole to a temporary file and renamed over the old one, so that a
    // failed write keeps the positions saved last time.
    Platform::CAtomicFile file(GetWindowPositionPath());
    if (!file.Open(0600)) {
        return;
    }
    std::string text;
    const std::int32_t count = m_viewManager->GetRootPanelCount();
    for (std::int32_t index = 0; index < count; ++index) {
        if (m_viewManager->IsRootPanelOpen(index)) {
            m_viewManager->CloseRootPanel(index);
        }
        const CPimPoint point = m_viewManager->GetWindowPosition(index);
        text += m_viewManager->GetRootPanelName(index) + "\n" + std::to_string(point.x) + "," +
                std::to_string(point.y) + "\n";
    }
    if (!file.Write(text.data(), text.size()) || !file.Commit()) {
        file.Abandon();
    }
}
