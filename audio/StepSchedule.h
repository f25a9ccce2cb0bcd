#pragma once

// How one step of an arrangement plays, decided here once for the preview,
// the render's length and the exports: the step's pattern repeated whole
// over the step's measures, then the first measures of one more pass. A step
// without pattern, with a pattern of no measure, or of no measure itself
// plays nothing and takes no time.

#include "audio/PreviewSources.h"

#include <cstddef>
#include <cstdint>

struct CStepSchedule {
    const IPreviewPattern* pattern = nullptr; // none when the step plays nothing
    std::int32_t tempo = 1200;
    std::int64_t measureTicks = 0;
    std::int64_t fullPasses = 0;
    std::int64_t restMeasures = 0;

    bool Plays() const { return pattern != nullptr; }
    std::int64_t PassTicks() const { return pattern ? measureTicks * pattern->GetMeasureCount() : 0; }
    std::int64_t RestTicks() const { return restMeasures * measureTicks; }
    std::int64_t Ticks() const { return fullPasses * PassTicks() + RestTicks(); }
};

inline CStepSchedule ScheduleStep(const IPreviewArrange& arrange, std::size_t index)
{
    CStepSchedule schedule;
    const CPreviewStep step = arrange.GetStep(index);
    const IPreviewPattern* pattern = arrange.GetStepPattern(index);
    schedule.tempo = step.tempo;
    const std::int32_t patternMeasures = pattern ? pattern->GetMeasureCount() : 0;
    if (!pattern || step.measureCount < 1 || patternMeasures <= 0 || pattern->GetMeasureTicks() <= 0)
        return schedule;
    schedule.pattern = pattern;
    schedule.measureTicks = pattern->GetMeasureTicks();
    schedule.fullPasses = step.measureCount / patternMeasures;
    schedule.restMeasures = step.measureCount % patternMeasures;
    return schedule;
}
