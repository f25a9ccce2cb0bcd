#pragma once

// Key events with times of the test's choosing, sent to a window as the X server would deliver
// them: a program that takes each event's own time sees them that far apart however late it
// handles them. Kept apart from the tests' file: Xlib's macros clash with Qt's and GoogleTest's names.

#include <cstdint>
#include <string>
#include <vector>

// Presses and releases the key of the key symbol (as xdotool names it, "t") in the window (its X
// id, "0x..." or decimal), each press at one of `times` (milliseconds of the server's clock), its
// release 40 ms later; false when the display or the key cannot be had.
bool SendTimedKeys(const std::string& window, const char* key, const std::vector<std::uint32_t>& times);
