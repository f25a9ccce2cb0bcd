/*
 * Runs the groove functions on the working pattern and words the outcome as a tip. Each edit gives
 * Run a lambda around the global function of the same name; Run fits the selection, applies the
 * lambda through EditWorkingPattern and hands back the result, which Moved, Changed or Tip turn
 * into text. No state is held here between calls. The settings live in the profile, where loading
 * brings values into range and saving writes them as they are.
 */
#include "Editor/domain/model/GrooveEdits.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/ClipboardEdits.h"
#include "Editor/domain/model/Model.h"
#include "foundation/gt/LanguageStringTable.h"
#include "foundation/gt/Profile.h"
#include "framework/core/PimFramework.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Asked again for each text, so a tip follows the language set when the edit runs.
bool InJapanese() { return PimGetLocalizedStrings().GetLanguage() == 1; }

// The values go through C varargs, so each must match its format letter exactly: strings as
// c_str(), counts as %zu, seeds cast to unsigned for %u.
std::string Format(const char* format, auto... values)
{
    char text[256];
    const int n = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length the full text would have had, so it is cut to what the buffer
    // holds: a text of 300 bytes gives n = 300 and 255 are kept. A negative n, an encoding error,
    // gives an empty string.
    return std::string(text, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1) : 0);
}

// "48 notes moved"; a count of none or one in its own words.
std::string Count(std::size_t count, const char* verb)
{
    if (InJapanese())
        return Format("%zu 個の音を%s", count, verb);
    // Zero takes the plural, as in "0 notes moved". The Japanese line needs a single form for all
    // counts.
    return Format("%zu %s %s", count, count == 1 ? "note" : "notes", verb);
}

// The paste's rules at work: notes left out and notes that gave way.
std::string Rules(const CGrooveResult& result)
{
    // Each part brings its own separator because it is appended to a finished sentence: "48 notes
    // moved" with two left out becomes "48 notes moved; 2 outside the pattern left out". With both
    // counts at 0 nothing is added.
    std::string text;
    const bool japanese = InJapanese();
    if (result.leftOut > 0)
        text += japanese ? Format("、パターンの外に出る %zu 個は入れませんでした", result.leftOut)
                         : Format("; %zu outside the pattern left out", result.leftOut);
    if (result.replaced > 0)
        text += japanese ? Format("、同じ位置の %zu 個を置き換えました", result.replaced)
                         : Format("; %zu replaced at the same place", result.replaced);
    return text;
}

// Runs the domain's edit on the working pattern as one user action.
CGrooveDone Run(CModel& model, const CNoteSelection& selection,
                const std::function<CGrooveResult(CPattern&, const CNoteSelection&)>& edit)
{
    // Filled by reference from inside the lambda, so the result is still there after
    // EditWorkingPattern has returned.
    CGrooveDone done;
    EditWorkingPattern(model, [&](CPattern& pattern) {
        // The selection is fitted against the very pattern about to be edited, not against an
        // earlier look at it.
        done.result = edit(pattern, GrooveSelection(pattern, selection));
        // Any result other than kDone reports to EditWorkingPattern that there was no edit.
        return done.result.result == EClipEdit::kDone;
    });
    // Comes after EditWorkingPattern has returned, so the message is not raised in the middle of
    // the edit.
    if (done.result.result == EClipEdit::kTooManyNotes)
        ShowAppMessage(35);
    return done;
}

// The tip, none when message 35 said why nothing changed.
CGrooveDone Tip(CGrooveDone done, std::string text)
{
    // Otherwise the tip stays empty, and the text the caller has already built is thrown away.
    if (done.result.result != EClipEdit::kTooManyNotes)
        done.tip = std::move(text) + Rules(done.result);
    return done;
}

CGrooveDone Moved(CGrooveDone done, const std::string& what)
{
    // `done` is passed as a copy on purpose: the argument beside it reads done.result, and the
    // order in which arguments are evaluated is not fixed, so a move here could be read after the
    // fact.
    return Tip(done, what + ": " + Count(done.result.changed, InJapanese() ? "移動しました" : "moved"));
}

CGrooveDone Changed(CGrooveDone done, const std::string& what)
{
    return Tip(done, what + ": " + Count(done.result.changed, InJapanese() ? "変更しました" : "changed"));
}

constexpr const char* kSection = "Groove";

// Clamps whatever the profile holds, so a strength of 250 loads as 100 and one of -5 as 1. The
// fallback passes through the same clamp.
int Read(const char* entry, int fallback, int low, int high)
{
    return std::clamp(static_cast<int>(GT::GetProfileInt(kSection, entry, fallback)), low, high);
}

int ReadGrid(const char* entry, int fallback)
{
    const int grid = GT::GetProfileInt(kSection, entry, fallback);
    // A grid outside the list is replaced by the fallback, not by the nearest grid. The fallback
    // itself is not checked, so callers must pass a listed one.
    return std::find(std::begin(kGrooveGrids), std::end(kGrooveGrids), grid) != std::end(kGrooveGrids) ? grid
                                                                                                      : fallback;
}

// Seeds are not clamped, as every 32-bit value is usable. The cast undoes the one in
// SaveGrooveSettings: 4000000000 is written as -294967296 and turns back into 4000000000.
std::uint32_t ReadSeed(const char* entry)
{
    return static_cast<std::uint32_t>(GT::GetProfileInt(kSection, entry, 1));
}

} // namespace

CNoteSelection GrooveSelection(const CPattern& pattern, const CNoteSelection& selection)
{
    // Decided on the selection as given, before fitting: one that loses its notes in the fitting
    // is not widened to the whole pattern here.
    if (selection.IsEmpty())
        return SelectWholePattern(pattern);
    // Only what the pattern still has, by the clipboard's one check of a selection.
    return FitSelectionToPattern(pattern, selection);
}

CGrooveSettings LoadGrooveSettings()
{
    // The freshly built struct supplies most fallbacks, so a new default in the struct reaches
    // users who have no stored entry.
    CGrooveSettings s;
    s.swing.amount = Read("SwingAmount", s.swing.amount, kSwingStraight, kSwingMost);
    // Two grids are accepted for swing, 24 and 48; anything else stored loads as 24.
    s.swing.gridTicks = GT::GetProfileInt(kSection, "SwingGrid", 24) == 48 ? 48 : 24;
    s.quantize.gridTicks = ReadGrid("QuantizeGrid", s.quantize.gridTicks);
    s.quantize.strength = Read("QuantizeStrength", s.quantize.strength, 1, 100);
    s.quantize.swing = Read("QuantizeSwing", s.quantize.swing, kSwingStraight, kSwingMost);
    s.humanize.timing = Read("HumanizeTiming", s.humanize.timing, 0, 24);
    s.humanize.velocity = Read("HumanizeVelocity", s.humanize.velocity, 0, 40);
    s.humanize.seed = ReadSeed("HumanizeSeed");
    // Flags are stored as numbers and clamped to 0 or 1 first, so a stored 5 counts as set and a
    // stored -1 as not set. Their fallbacks are written out here, not taken from the struct.
    s.humanize.keepMeasureStarts = Read("HumanizeKeepMeasureStarts", 1, 0, 1) == 1;
    CVelocitySettings& v = s.velocity;
    v.value = Read("VelocityValue", v.value, 1, 127);
    v.percent = Read("VelocityPercent", v.percent, 1, 400);
    v.start = Read("VelocityRampStart", v.start, 1, 127);
    v.end = Read("VelocityRampEnd", v.end, 1, 127);
    v.curved = Read("VelocityRampCurved", 0, 0, 1) == 1;
    v.perRow = Read("VelocityRampPerRow", 0, 0, 1) == 1;
    v.every = Read("VelocityAccentEvery", v.every, 1, 64);
    v.gridTicks = ReadGrid("VelocityAccentGrid", v.gridTicks);
    v.accent = Read("VelocityAccent", v.accent, 1, 127);
    v.low = Read("VelocityRandomLow", v.low, 1, 127);
    v.high = Read("VelocityRandomHigh", v.high, 1, 127);
    v.seed = ReadSeed("VelocityRandomSeed");
    s.roll.hits = Read("RollHits", s.roll.hits, 2, 8);
    // 0 is let through ahead of the list check because it means a roll up to the next note (see
    // Roll). Any other value must be a listed grid, or 24 is used.
    s.roll.gridTicks = GT::GetProfileInt(kSection, "RollGrid", s.roll.gridTicks) == 0 ? 0 : ReadGrid("RollGrid", 24);
    s.roll.ramp = Read("RollRamp", s.roll.ramp, -127, 127);
    s.flam.ticks = Read("FlamTicks", s.flam.ticks, 1, 24);
    s.flam.percent = Read("FlamPercent", s.flam.percent, 1, 100);
    return s;
}

void SaveGrooveSettings(const CGrooveSettings& s)
{
    // The names must match those in LoadGrooveSettings letter for letter, and a new setting needs
    // a line in both. Ranges are not checked here; that is left to the next load.
    const std::pair<const char*, std::int32_t> entries[] = {
        {"SwingAmount", s.swing.amount},
        {"SwingGrid", s.swing.gridTicks},
        {"QuantizeGrid", s.quantize.gridTicks},
        {"QuantizeStrength", s.quantize.strength},
        {"QuantizeSwing", s.quantize.swing},
        {"HumanizeTiming", s.humanize.timing},
        {"HumanizeVelocity", s.humanize.velocity},
        {"HumanizeSeed", static_cast<std::int32_t>(s.humanize.seed)},
        {"HumanizeKeepMeasureStarts", s.humanize.keepMeasureStarts ? 1 : 0},
        {"VelocityValue", s.velocity.value},
        {"VelocityPercent", s.velocity.percent},
        {"VelocityRampStart", s.velocity.start},
        {"VelocityRampEnd", s.velocity.end},
        {"VelocityRampCurved", s.velocity.curved ? 1 : 0},
        {"VelocityRampPerRow", s.velocity.perRow ? 1 : 0},
        {"VelocityAccentEvery", s.velocity.every},
        {"VelocityAccentGrid", s.velocity.gridTicks},
        {"VelocityAccent", s.velocity.accent},
        {"VelocityRandomLow", s.velocity.low},
        {"VelocityRandomHigh", s.velocity.high},
        {"VelocityRandomSeed", static_cast<std::int32_t>(s.velocity.seed)},
        {"RollHits", s.roll.hits},
        {"RollGrid", s.roll.gridTicks},
        {"RollRamp", s.roll.ramp},
        {"FlamTicks", s.flam.ticks},
        {"FlamPercent", s.flam.percent},
    };
    for (const auto& [entry, value] : entries)
        GT::WriteProfileInt(kSection, entry, value);
}

CGrooveDone CGrooveEdits::Swing(CModel& model, const CNoteSelection& selection, const CSwingSettings& settings)
{
    // Describes the settings alone, so it can be built before the edit runs. The temporary grid
    // name lives until the end of the statement, long enough for its c_str().
    const std::string what = Format(InJapanese() ? "スウィング %d%% (%s)" : "swing %d%% on %s", settings.amount,
                                    GrooveGridName(settings.gridTicks).c_str());
    // The leading :: is needed: without it the name would find this static member, not the global
    // function that does the work.
    return Moved(Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Swing(p, s, settings); }),
                 what);
}

CGrooveDone CGrooveEdits::Quantize(CModel& model, const CNoteSelection& selection, const CQuantizeSettings& settings)
{
    const bool japanese = InJapanese();
    std::string what = Format(japanese ? "クオンタイズ %s、強さ %d%%" : "quantize to %s at %d%%",
                              GrooveGridName(settings.gridTicks).c_str(), settings.strength);
    // Swing is named when it departs from the straight value: strength 50 and swing 60 on a grid
    // named 1/16 read "quantize to 1/16 at 50%, swing 60%".
    if (settings.swing != kSwingStraight)
        what += Format(japanese ? "、スウィング %d%%" : ", swing %d%%", settings.swing);
    return Moved(
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Quantize(p, s, settings); }), what);
}

CGrooveDone CGrooveEdits::Humanize(CModel& model, const CNoteSelection& selection, const CHumanizeSettings& settings)
{
    // The seed is shown so that the user can tell which one gave this result and enter it again.
    const std::string what =
        Format(InJapanese() ? "ヒューマナイズ ±%d ティック、ベロシティ ±%d、シード %u"
                            : "humanize ±%d ticks, velocity ±%d, seed %u",
               settings.timing, settings.velocity, static_cast<unsigned>(settings.seed));
    // Counted as changed, not moved, since a note may get a new velocity and keep its place.
    return Changed(
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Humanize(p, s, settings); }), what);
}

CGrooveDone CGrooveEdits::ShapeVelocity(CModel& model, const CNoteSelection& selection,
                                        const CVelocitySettings& settings)
{
    const bool japanese = InJapanese();
    const CVelocitySettings& v = settings;
    std::string what;
    // Each case reads just the fields its shape uses. There is no default, so a new shape needs
    // its own case here or its tip starts with an empty description.
    switch (settings.shape) {
    case EVelocityShape::kSet:
        what = Format(japanese ? "ベロシティ %d" : "velocity %d", v.value);
        break;
    case EVelocityShape::kScale:
        what = Format(japanese ? "ベロシティ %d%%" : "velocity scaled to %d%%", v.percent);
        break;
    case EVelocityShape::kRamp:
        what = Format(japanese ? "ベロシティのランプ %d→%d" : "velocity ramp %d to %d", v.start, v.end);
        break;
    case EVelocityShape::kAccent:
        // Two whole calls, because the languages put the values in a different order and printf
        // takes them by position: grid before count in Japanese, count before grid in English.
        what = japanese ? Format("%s の %d ステップごとにアクセント +%d", GrooveGridName(v.gridTicks).c_str(),
                                 v.every, v.accent)
                        : Format("accent every %d × %s by +%d", v.every, GrooveGridName(v.gridTicks).c_str(), v.accent);
        break;
    case EVelocityShape::kRandom:
        what = Format(japanese ? "ランダムなベロシティ %d–%d、シード %u" : "random velocity %d–%d, seed %u", v.low,
                      v.high, static_cast<unsigned>(v.seed));
        break;
    }
    return Changed(
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::ShapeVelocity(p, s, settings); }),
        what);
}

CGrooveDone CGrooveEdits::Nudge(CModel& model, const CNoteSelection& selection, std::int32_t ticks)
{
    const bool japanese = InJapanese();
    // The size and the direction are worded apart: -1 becomes "1 tick" and "earlier". A single
    // tick gets its own words, and other sizes go through GrooveGridName.
    const int step = std::abs(ticks);
    const std::string size = step == 1 ? (japanese ? "1 ティック" : "1 tick") : GrooveGridName(step);
    const std::string what = japanese ? Format("%s%s", size.c_str(), ticks < 0 ? "前へ" : "後ろへ")
                                      : Format("nudge %s %s", size.c_str(), ticks < 0 ? "earlier" : "later");
    CGrooveDone done =
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Nudge(p, s, ticks); });
    // Leaves before Moved, so the tip gives the reason in place of a count of moved notes.
    if (done.result.blocked) {
        done.tip = what + (japanese ? ": パターンの外に出る音があるので、移動しませんでした"
                                    : ": a note would leave the pattern, nothing moved");
        return done;
    }
    return Moved(done, what);
}

CGrooveDone CGrooveEdits::Roll(CModel& model, const CNoteSelection& selection, const CRollSettings& settings)
{
    const bool japanese = InJapanese();
    // A grid of 0 has no name of its own; it stands for the gap up to the next note.
    const std::string over = settings.gridTicks > 0 ? GrooveGridName(settings.gridTicks)
                                                    : std::string(japanese ? "次の音まで" : "to the next note");
    // Runs before the text is built, unlike in Swing, because the sentence contains the counts
    // from the result.
    CGrooveDone done =
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Roll(p, s, settings); });
    // Here `changed` counts the notes rolled and `added` the hits they became: 1 and 4 read "1
    // note became 4 hits". Tip drops the whole sentence when the note limit stopped the edit.
    return Tip(done, japanese ? Format("%d 打のロール (%s): %zu 個の音を %zu 打にしました", settings.hits,
                                       over.c_str(), done.result.changed, done.result.added)
                              : Format("roll of %d hits over %s: %zu %s became %zu hits", settings.hits, over.c_str(),
                                       done.result.changed, done.result.changed == 1 ? "note" : "notes",
                                       done.result.added));
}

CGrooveDone CGrooveEdits::Flam(CModel& model, const CNoteSelection& selection, const CFlamSettings& settings)
{
    const bool japanese = InJapanese();
    CGrooveDone done =
        Run(model, selection, [&](CPattern& p, const CNoteSelection& s) { return ::Flam(p, s, settings); });
    // Reports the added grace notes, not the notes they lead into, and the plural follows that
    // count: "flam 3 ticks before at 40%: 1 grace note added".
    return Tip(done, japanese ? Format("フラム %d ティック前、%d%%: %zu 個の装飾音を加えました", settings.ticks,
                                       settings.percent, done.result.added)
                              : Format("flam %d ticks before at %d%%: %zu grace %s added", settings.ticks,
                                       settings.percent, done.result.added, done.result.added == 1 ? "note" : "notes"));
}
