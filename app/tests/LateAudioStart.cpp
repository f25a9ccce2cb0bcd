// Linked into a copy of the program for its tests: the audio library's start,
// handed to its worker while the window opens, waits there until the program
// waits for it. A start that fails then ends while the audio start is still to
// come, the latest a slow machine can bring it.
#include "Editor/domain/AudioAccess.h"

namespace {

const bool kAudioStartHeld = [] {
    CAudioAccess::SetOpeningHeldUntilWaited(true);
    return true;
}();

}  // namespace
