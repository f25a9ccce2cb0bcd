/*
 * Holds two view switches in one static object and moves them between memory and the settings,
 * where each is the text "0" or "1". Changing the lane also updates an open pattern editor, while
 * the follow switch is simply read by whoever asks.
 */
#include "Editor/shell/controls/ViewOptions.h"

#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "platform/Settings.h"

#include <string>

namespace {

constexpr const char* kViewSection = "View";
constexpr const char* kFollowEntry = "FollowPlayPosition";
constexpr const char* kLaneEntry = "VelocityLane";

struct CViewOptions {
    bool follow = true;
    // Off until asked for: it takes four of the grid's twelve rows.
    bool lane = false;
};

CViewOptions& Options() {
    static CViewOptions options;
    return options;
}

// A missing entry or any text but "0" and "1" leaves the flag as the caller set it.
void ReadFlag(const char* entry, bool& flag) {
    std::string text;
    if (Platform::GetSettings().Read(kViewSection, entry, text) && (text == "0" || text == "1")) {
        flag = text == "1";
    }
}

}  // namespace

namespace ViewOptions {

bool FollowsPlayPosition() { return Options().follow; }

void SetFollowsPlayPosition(bool on) { Options().follow = on; }

bool IsVelocityLaneShown() { return Options().lane; }

void SetVelocityLaneShown(bool on) {
    // An unchanged state does not lay the editor out again.
    if (Options().lane == on) {
        return;
    }
    Options().lane = on;
    if (CPatternMatrixEdit* edit = CPatternMatrixEdit::OpenEditor()) {
        edit->UpdateLane();
    }
}

void Load() {
    const CViewOptions defaults;
    Options().follow = defaults.follow;
    ReadFlag(kFollowEntry, Options().follow);
    // The lane is read into a local and goes through the setter, so an open editor follows the
    // loaded state.
    bool lane = defaults.lane;
    ReadFlag(kLaneEntry, lane);
    SetVelocityLaneShown(lane);
}

void Save() {
    Platform::ISettings& settings = Platform::GetSettings();
    settings.Write(kViewSection, kFollowEntry, Options().follow ? "1" : "0");
    settings.Write(kViewSection, kLaneEntry, Options().lane ? "1" : "0");
}

}  // namespace ViewOptions
