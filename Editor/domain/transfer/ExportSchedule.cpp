/*
 * Settles what an export plays of an arrangement or a pattern, and refuses what takes no time.
 * PlayedSteps drops the closing step for ArrangeNeedsSong and PlayedArrange alike, and
 * PlayedArrange hands out its snapshot only if a step in it plays.
 */
#include "Editor/domain/transfer/ExportSchedule.h"

#include "audio/StepSchedule.h"

#include <algorithm>

std::span<const CArrange::CMap> PlayedSteps(const CArrange& arrange)
{
    const std::span<const CArrange::CMap> steps(arrange.steps);
    // An empty arrangement must be caught first, or size() - 1 would wrap round; a single step is
    // the closing one, so nothing plays.
    return steps.empty() ? steps : steps.first(steps.size() - 1);
}

bool ArrangeNeedsSong(const CArrange& arrange)
{
    const std::span<const CArrange::CMap> played = PlayedSteps(arrange);
    return std::any_of(played.begin(), played.end(), [](const CArrange::CMap& step) { return step.bank == 1; });
}

std::shared_ptr<const CArrangeSnapshot> PlayedArrange(const CArrange& arrange, const CPatterns* presets,
                                                      const CPatterns* song, std::string& why,
                                                      const CListening* listening)
{
    const std::span<const CArrange::CMap> played = PlayedSteps(arrange);
    if (!song)
        for (std::size_t i = 0; i < played.size(); ++i)
            if (played[i].bank == 1) {
                why = "step " + std::to_string(i + 1) + " plays a song pattern, and no song is read";
                return nullptr;
            }
    CArrange steps;
    steps.steps.assign(played.begin(), played.end());
    auto snapshot = MakeArrangeSnapshot(steps, presets, song, listening);
    // One playing step is enough; with none, an empty list included, the reason is given instead.
    for (std::size_t i = 0; i < snapshot->GetStepCount(); ++i)
        if (ScheduleStep(*snapshot, i).Plays())
            return snapshot;
    why = kPlaysNoMeasure;
    return nullptr;
}

bool PatternPlays(const CPattern& pattern, std::string& why)
{
    if (pattern.length > 0 && pattern.GetMeasureTicks() > 0)
        return true;
    why = kPlaysNoMeasure;
    return false;
}
