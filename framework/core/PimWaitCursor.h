#pragma once

#include <cstdint>

// Shows the busy cursor for the life of the scope. Scopes nest: the cursor goes
// on when the outermost one begins and off when it ends.
class CPimWaitCursor {
public:
    CPimWaitCursor();
    // The delay is accepted for callers that ask for one; the cursor shows at once.
    explicit CPimWaitCursor(std::int32_t delayMilliseconds);
    ~CPimWaitCursor();
    CPimWaitCursor(const CPimWaitCursor&) = delete;
    CPimWaitCursor& operator=(const CPimWaitCursor&) = delete;

    // Number of scopes alive now.
    static int GetNestingCount();
};

// The platform's busy cursor, without nesting.
void PimBeginWaitCursor();
void PimEndWaitCursor();
