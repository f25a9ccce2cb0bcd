#pragma once

#include "platform/WindowHost.h"

#include <string>
#include <vector>

namespace Platform {

// A panel that ignores every report of its frame: for tests that look at the frame
// itself (where it goes, what it paints), overriding only what they watch.
class CQuietFrameClient : public IFrameClient {
public:
    void OnFramePaint(QPainter*, const std::vector<Rect>&) override {}
    void OnFrameMouse(std::int32_t, Point, unsigned) override {}
    void OnFrameWheel(std::int32_t, Point, unsigned, double) override {}
    void OnFrameKey(std::int32_t, std::int32_t, unsigned) override {}
    void OnFrameTimer() override {}
    bool OnFrameDragDrop(std::int32_t, Point, unsigned, const std::string&, bool) override { return false; }
    void OnFrameActivate(bool) override {}
    void OnFrameMoved() override {}
    void OnFrameEnable(bool) override {}
    void OnFramePositionChanging(bool&) override {}
    bool OnFrameSetCursor(Point) override { return false; }
    void OnFrameCloseRequest() override {}
};

}  // namespace Platform
