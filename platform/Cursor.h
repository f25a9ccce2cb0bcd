#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// Resource id of the system arrow; shapes are otherwise the program's own images.
inline constexpr std::int32_t kArrowCursorId = 32512;

// Cursor shapes by resource id, and the mouse pointer's position.
class ICursor {
public:
    virtual ~ICursor() = default;
    // Shows the shape registered under the id over the program's windows; the
    // arrow for kArrowCursorId or an id without an image.
    virtual void SetShape(std::int32_t resourceId) = 0;
    // Back to the arrow.
    virtual void SetArrow() = 0;
    // The pointer in screen coordinates; nothing when the system cannot tell.
    virtual std::optional<Point> GetPosition() const = 0;
    virtual void SetPosition(Point screenPoint) = 0;
};

// Cursor images by resource id: the program registers each image file (with the
// point of the image that is the pointer's tip) at start-up.
void RegisterCursorResource(std::int32_t id, const std::string& imagePath, Point hotSpot);

// Shapes go to the window the pointer is over. Does nothing without a widget application.
class CQtCursor final : public ICursor {
public:
    void SetShape(std::int32_t resourceId) override;
    void SetArrow() override;
    std::optional<Point> GetPosition() const override;
    void SetPosition(Point screenPoint) override;
};

// Passing null restores the Qt cursor.
ICursor& GetCursor();
void InstallCursor(ICursor* cursor);

}  // namespace Platform
