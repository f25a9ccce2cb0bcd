/*
 * Passes a window's drag events to the client through OnFrameDragDrop and returns its answer for
 * all but a leave. Enter shares the drag-over path, so both report just the first path, while a
 * drop reports them all. The last point is kept between events because a leave brings none.
 */
#include "platform/DropTarget.h"

#include "platform/WindowHost.h"

namespace Platform {

namespace {

enum : std::int32_t { kDrop = 0, kDragOver = 1 };

bool HasFiles(const std::optional<std::vector<std::string>>& paths) { return paths && !paths->empty(); }

}  // namespace

std::string CDropTarget::MakeText(const std::vector<std::string>& paths, bool all) {
    std::string text = "file:";
    // Paths /a and /b give "file:/a/////b" with all set, else "file:/a".
    for (std::size_t i = 0; i < paths.size() && (all || i == 0); ++i) {
        if (i > 0) {
            text += "////";
        }
        text += paths[i];
    }
    return text;
}

bool CDropTarget::OnDragEnter(const std::optional<std::vector<std::string>>& paths, unsigned flags, Point point) {
    // Stored here too, since OnDragOver returns before storing it when there are no files.
    m_lastPoint = point;
    m_dragging = true;
    return OnDragOver(paths, flags, point);
}

bool CDropTarget::OnDragOver(const std::optional<std::vector<std::string>>& paths, unsigned flags, Point point) {
    if (!HasFiles(paths)) {
        return false;
    }
    m_lastPoint = point;
    return m_client.OnFrameDragDrop(kDragOver, point, flags, MakeText(*paths, false), m_dragging);
}

void CDropTarget::OnDragLeave() {
    m_dragging = false;
    m_client.OnFrameDragDrop(kDragOver, m_lastPoint, 0, std::string(), false);
}

bool CDropTarget::OnDrop(const std::optional<std::vector<std::string>>& paths, Point point) {
    m_dragging = false;
    // Unreadable data is refused: nobody saw the files, so nothing was accepted.
    if (!HasFiles(paths)) {
        return false;
    }
    m_lastPoint = point;
    // m_dragging is already cleared, so true is passed outright.
    return m_client.OnFrameDragDrop(kDrop, point, 0, MakeText(*paths, true), true);
}

std::unique_ptr<CDropTarget> CreatePanelDropTarget(const FrameSpec& spec, IFrameClient& client) {
    if (spec.kind != FrameSpec::kMain) {
        return nullptr;
    }
    // The target keeps a reference, so the client must outlive it.
    return std::make_unique<CDropTarget>(client);
}

}  // namespace Platform
