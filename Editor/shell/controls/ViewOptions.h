#pragma once

// What the View menu chooses for the editors: whether the pattern grid and the
// arrangement scroll along with the playing position, and whether the pattern
// editor shows its velocity lane. The program keeps them in its settings.

namespace ViewOptions {

bool FollowsPlayPosition();
void SetFollowsPlayPosition(bool on);

bool IsVelocityLaneShown();
// The open pattern editor lays itself out again.
void SetVelocityLaneShown(bool on);

// Reads both from the settings (section "View"; the defaults where they hold none), and
// writes them there.
void Load();
void Save();

}  // namespace ViewOptions
