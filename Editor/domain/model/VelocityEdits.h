#pragma once

// Velocities of many notes of the working pattern set at once, as the pattern
// editor's velocity lane draws them: one user action (one step of Undo), the
// editors rebuilt through the model's "restored" event so a playing preview goes on.

#include <cstddef>
#include <cstdint>
#include <vector>

class CModel;

struct CVelocityChange {
    std::size_t index = 0;  // of the note in the working pattern's list
    int velocity = 100;     // held to 1..127
};

struct CVelocityEdits {
    // False when nothing changed: every note already had its velocity, or no index
    // named a note. Indices past the list are passed over.
    static bool SetVelocities(CModel& model, const std::vector<CVelocityChange>& changes);
};
