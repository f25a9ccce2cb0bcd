#pragma once

// What the editors copy and paste: notes of a pattern (a rectangle of rows and
// ticks, whole measures or the whole pattern) and runs of arrangement steps, the
// edits made with them, and their two clipboard forms: the program's own
// (read back by ParseClip) and a plain text a person can read.

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/Pattern.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Notes in ticks [startTick, endTick) of the listed note numbers; with
// `everyNote` (whole measures, the whole pattern) of every note number.
struct CNoteSelection {
    std::uint32_t startTick = 0;
    std::uint32_t endTick = 0;
    std::vector<std::uint8_t> notes;
    bool everyNote = false;

    bool IsEmpty() const { return endTick <= startTick || (!everyNote && notes.empty()); }
    bool Holds(const CPattern::CNote& note) const;
};

// Copied notes; each note's tick counts from the clip's start.
struct CNoteClip {
    std::vector<CPattern::CNote> notes;
    std::uint32_t spanTicks = 0;
    // The source's measure ticks; with `measures` > 0 the clip is whole measures
    // and is pasted measure by measure at a measure's start.
    int measureTicks = CPattern::TicksPerWhole;
    int measures = 0;
    // The whole pattern: Paste Pattern takes these too.
    bool wholePattern = false;
    std::string name;
    int timeSignature = CPattern::DefaultTimeSignature;
    int length = 1;
};

// Copied arrangement steps (pattern, tempo, measures).
struct CStepClip {
    std::vector<CArrange::CMap> steps;
};

// Results of the clipboard's edits: done, or why not. Each refusal is decided
// once, here or in the model's clipboard edits, and the shell alone tells the user.
enum class EClipEdit {
    kDone,
    kNothing,          // nothing to do (an empty selection or clip)
    kTooManyNotes,     // the pattern would pass CPattern::MaxNotes
    kTooManyMeasures,  // the pattern would pass CPattern::MaxMeasures
    kTooManySteps,     // the arrangement would pass CArrange::MaxSteps entries
    kPastLastMeasure,  // the closing step would start past CArrange::MaxMeasures
    kNoSong,           // steps that play a song pattern while no song is read
    kEmptyClipboard,   // the clipboard holds nothing of the program's own form
    kForeignClip,      // what it holds is not what the command takes (steps for notes, a part
                       // of a pattern for Paste Pattern) or is not read whole
};

struct CNotePaste {
    EClipEdit result = EClipEdit::kNothing;
    std::size_t pasted = 0;
    // Left out: notes of a clip of measures that would have fallen past the end of
    // their measure (measures of a longer beat pasted into a shorter one), and notes
    // that would have fallen past the pattern's end.
    std::size_t pastMeasure = 0;
    std::size_t pastEnd = 0;
    std::size_t LeftOut() const { return pastMeasure + pastEnd; }
};

// The paste's rules for notes put into a pattern: the `added` notes (in any
// order) go in by tick, after the notes already at their tick; of two added
// notes of one number at one tick the later one stays, and an added note
// replaces a note of its number and tick already there. The pattern's notes
// that `removed` marks by index (empty: none) go first. All or nothing as to
// the note limit.
struct CNoteMerge {
    EClipEdit result = EClipEdit::kNothing;
    std::size_t added = 0;    // the added notes that stayed
    std::size_t replaced = 0; // notes that gave way to a later one of their number and tick
};
CNoteMerge MergeNotes(CPattern& pattern, std::vector<CPattern::CNote> added, const std::vector<bool>& removed);

// Selections of the shapes the editor makes.
CNoteSelection SelectMeasures(const CPattern& pattern, int firstMeasure, int count);
CNoteSelection SelectWholePattern(const CPattern& pattern);
std::uint32_t PatternTicks(const CPattern& pattern);
// The part of a selection the pattern has: ticks past the pattern's end are cut
// off, so a selection made before the pattern shrank (Undo, a shorter LENGTH,
// another beat) holds only measures and cells the pattern still has; one wholly
// past the end is empty. Every edit of a selection takes it through here before
// it acts, and the editor's selection follows it whenever the pattern changes.
CNoteSelection FitSelectionToPattern(const CPattern& pattern, CNoteSelection selection);
// What the clipboard's form carries of a note: every note a pattern can hold
// (any number, velocity and length but the all-ones values that end a note list).
// The writer and the reader both go by it.
bool IsClipNote(const CPattern::CNote& note);

CNoteClip CopyNotes(const CPattern& pattern, const CNoteSelection& selection);
// Removes the selected notes; returns how many went.
std::size_t DeleteNotes(CPattern& pattern, const CNoteSelection& selection);
// Puts the clip's notes at the tick (a clip of measures at the start of that
// tick's measure, each note in the same measure and place of its own measure),
// replacing a note of the same number at the same tick. All or nothing as to
// the note limit; notes past the end of their measure or of the pattern are left
// out and counted.
CNotePaste PasteNotes(CPattern& pattern, const CNoteClip& clip, std::uint32_t tick);
// Puts a copy of the selection right after it, replacing what the selection's
// rows held there; a selection of whole measures lengthens the pattern when
// needed. `copy` becomes the selection of the copy.
CNotePaste DuplicateNotes(CPattern& pattern, const CNoteSelection& selection, CNoteSelection& copy);
// Empty measures before `measure`; the later notes move on.
EClipEdit InsertMeasures(CPattern& pattern, int measure, int count);
// Removes the measures and their notes; the later notes move back. The pattern
// keeps at least one measure.
EClipEdit DeleteMeasures(CPattern& pattern, int firstMeasure, int count);
// Every selected note's velocity, set or changed by the same amount, each kept
// within 1..127; returns how many changed.
std::size_t SetSelectionVelocity(CPattern& pattern, const CNoteSelection& selection, int velocity);
std::size_t ChangeSelectionVelocity(CPattern& pattern, const CNoteSelection& selection, int delta);
// Replaces name, time signature, length and notes; false when the clip is not
// a whole pattern.
bool PastePattern(CPattern& pattern, const CNoteClip& clip);

// Steps [first, first + count) below the closing step (the arrangement's last entry).
CStepClip CopySteps(const CArrange& arrange, int first, int count);
bool DeleteSteps(CArrange& arrange, int first, int count);
// Inserts the clip's steps before the step at `before` (the closing step's index
// appends them); past MaxSteps entries, or with the closing step reaching
// MaxMeasures, the arrangement is unchanged.
EClipEdit PasteSteps(CArrange& arrange, const CStepClip& clip, int before);

// The clipboard forms: the program's own, a compact binary form (a header, then
// little-endian fields), and a plain text.
inline constexpr const char* kClipMimeType = "application/x-zte-clip";
std::string FormatClip(const CNoteClip& clip);
std::string FormatClip(const CStepClip& clip);
// One line per note ("measure:beat:tick", note, velocity, length, tab
// separated) or per step (number, pattern, tempo, measures).
std::string FormatClipText(const CNoteClip& clip);
std::string FormatClipText(const CStepClip& clip);

// What the program's own form holds; none for data it does not read whole.
struct CParsedClip {
    std::optional<CNoteClip> notes;
    std::optional<CStepClip> steps;
};
CParsedClip ParseClip(std::string_view data);
