#pragma once

#include "framework/script/PimGeometry.h"

#include <cstdint>

class CPimView;

// The mouse cursor by kind, owned by the view that set it. The base shows nothing
// and reports (0, 0); the application installs the one that shows cursors.
class CPimCursor {
public:
    // An installed cursor that goes uninstalls itself: views that outlive it (at the
    // end of the process, in any order) then meet the one that does nothing.
    virtual ~CPimCursor();

    // Shows the cursor of the kind and remembers the view as its owner.
    virtual void SetCursor(std::int32_t kind, CPimView* owner) { (void)kind, (void)owner; }
    // Forgets the owner and shows the arrow.
    virtual void ResetCursor() {}
    virtual void SetCursorPos(CPimPoint screenPoint) { (void)screenPoint; }
    virtual CPimPoint GetCursorPos() const { return {}; }
    virtual CPimView* GetOwner() const { return nullptr; }

    // A window asks which cursor to show at the screen point: the owner, if any,
    // judges the point in its own coordinates (and resets the cursor when the point
    // has left it). True when a view still owns the cursor afterwards.
    bool OnSetCursor(CPimPoint screenPoint);

    // The installed cursor, else one that does nothing.
    static CPimCursor& GetInstance();
    // Null restores the one that does nothing; the caller keeps ownership.
    static void Install(CPimCursor* cursor);
};
