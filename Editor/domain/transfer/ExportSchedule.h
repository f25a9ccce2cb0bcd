#pragma once

// What an export plays of an item, decided once for every format (MIDI file,
// wave file) and for both the editor's menu and the export command: the
// steps an arrangement plays, whether it needs the song, and what counts as
// an item that plays nothing. The arrangement's steps are scheduled by the
// preview's own rule (audio/StepSchedule.h).

#include "Editor/domain/transfer/PreviewSnapshots.h"

#include <memory>
#include <span>
#include <string>

// The reason every export gives for an item that takes no time.
inline constexpr char kPlaysNoMeasure[] = "the item plays no measure";

// The steps an arrangement plays: each before its closing step, which marks
// the end and is not played.
std::span<const CArrange::CMap> PlayedSteps(const CArrange& arrange);
// Whether a step it plays takes its pattern from the song.
bool ArrangeNeedsSong(const CArrange& arrange);

// What the arrangement plays, as the preview's copy of its played steps;
// none, with the reason, when a played step names a song pattern and no song
// is read (`song` null) or when no step plays a measure.
std::shared_ptr<const CArrangeSnapshot> PlayedArrange(const CArrange& arrange, const CPatterns* presets,
                                                      const CPatterns* song, std::string& why,
                                                      const CListening* listening = nullptr);
// Whether one pass of the pattern plays a measure; false with the reason.
bool PatternPlays(const CPattern& pattern, std::string& why);
