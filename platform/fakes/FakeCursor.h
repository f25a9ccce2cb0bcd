/*
 * Keeps the pointer's shape and place in plain fields: SetArrow goes through SetShape, so both
 * leave the same trace, and GetPosition returns what SetPosition or the test stored.
 */
#pragma once

#include "platform/Cursor.h"
#include "platform/Installed.h"

#include <vector>

namespace Platform {

// Remembers the shape shown (kArrowCursorId for the arrow) and keeps a pointer position.
class CFakeCursor final : public ICursor {
public:
    void SetShape(std::int32_t resourceId) override {
        shape = resourceId;
        shapes.push_back(resourceId);
    }
    void SetArrow() override { SetShape(kArrowCursorId); }
    std::optional<Point> GetPosition() const override {
        if (failPosition) {
            return std::nullopt;
        }
        return position;
    }
    void SetPosition(Point screenPoint) override { position = screenPoint; }

    std::int32_t shape = kArrowCursorId;
    // Grows on each SetShape, repeats included; the arrow that `shape` starts with is not in it.
    std::vector<std::int32_t> shapes;
    Point position;
    bool failPosition = false;
};

using CCursorScope = CInstallScope<ICursor>;

}  // namespace Platform
