#pragma once

#include "platform/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class IFrameClient;
struct FrameSpec;

// Turns files dragged over a panel window into the drag-and-drop reports of its
// client. The window gives what the drag carries as the local file paths, or
// nothing when it carries no file list (text from an editor, remote URLs) or its
// data cannot be read; such drags are refused before the client hears of them.
class CDropTarget {
public:
    explicit CDropTarget(IFrameClient& client) : m_client(client) {}

    // True when the client accepts the files at the point.
    bool OnDragEnter(const std::optional<std::vector<std::string>>& paths, unsigned flags, Point point);
    bool OnDragOver(const std::optional<std::vector<std::string>>& paths, unsigned flags, Point point);
    void OnDragLeave();
    // True when the client took the drop.
    bool OnDrop(const std::optional<std::vector<std::string>>& paths, Point point);

    // "file:" and the first path; with `all`, every further path after "////".
    // Paths stay as they are: Linux paths may be long and hold backslashes.
    static std::string MakeText(const std::vector<std::string>& paths, bool all);

private:
    IFrameClient& m_client;
    bool m_dragging = false;
    Point m_lastPoint;
};

// The drop target of a panel window: only the main panel takes files.
std::unique_ptr<CDropTarget> CreatePanelDropTarget(const FrameSpec& spec, IFrameClient& client);

}  // namespace Platform
