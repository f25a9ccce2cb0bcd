#include "Editor/domain/song/Clips.h"

#include "Editor/domain/song/ModelText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_set>

namespace {

constexpr std::string_view kClipHeader = "ZTE clip 1";
// The longest pattern: 999 measures of 8/1.
constexpr std::uint32_t kMaxClipTicks = 999u * 8u * CPattern::TicksPerWhole;

std::uint32_t NoteKey(std::uint32_t tick, std::uint8_t note) { return tick * 128u + (note & 0x7Fu); }

// Sorted by tick; notes of one tick keep their order, the added ones after those already there.
void MergeNotes(std::vector<CPattern::CNote>& kept, std::vector<CPattern::CNote>& added)
{
    const auto byTick = [](const CPattern::CNote& a, const CPattern::CNote& b) { return a.tick < b.tick; };
    std::stable_sort(added.begin(), added.end(), byTick);
    const std::size_t middle = kept.size();
    kept.insert(kept.end(), added.begin(), added.end());
    std::inplace_merge(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(middle), kept.end(), byTick);
}

// Where a clip's note lands when the clip starts at `at`; none past `end` or
// past the measure it belongs to.
std::optional<std::uint32_t> LandingTick(const CNoteClip& clip, const CPattern::CNote& note, std::uint32_t at,
                                         int measureTicks, std::uint32_t end)
{
    std::uint64_t tick = at + static_cast<std::uint64_t>(note.tick);
    if (clip.measures > 0 && clip.measureTicks > 0) {
        const std::uint32_t inMeasure = note.tick % static_cast<std::uint32_t>(clip.measureTicks);
        if (inMeasure >= static_cast<std::uint32_t>(measureTicks))
            return std::nullopt;
        tick = at + static_cast<std::uint64_t>(note.tick / static_cast<std::uint32_t>(clip.measureTicks)) *
                        static_cast<std::uint32_t>(measureTicks) +
               inMeasure;
    }
    if (tick >= end)
        return std::nullopt;
    return static_cast<std::uint32_t>(tick);
}

// The paste proper: `clear` first removes the notes of a selection (the
// duplicate's target), all or nothing as to the note limit.
CNotePaste PutNotes(CPattern& pattern, const CNoteClip& clip, std::uint32_t at, const CNoteSelection* clear)
{
    CNotePaste result;
    if (clip.notes.empty())
        return result;
    const int measureTicks = pattern.GetMeasureTicks();
    const std::uint32_t end = PatternTicks(pattern);
    std::vector<CPattern::CNote> added;
    added.reserve(clip.notes.size());
    std::unordered_set<std::uint32_t> keys;
    keys.reserve(clip.notes.size() * 2);
    for (const CPattern::CNote& note : clip.notes) {
        const std::optional<std::uint32_t> tick = LandingTick(clip, note, at, measureTicks, end);
        if (!tick) {
            ++result.leftOut;
            continue;
        }
        CPattern::CNote placed = note;
        placed.tick = *tick;
        // Of two copied notes of one number at one tick, the later one stays.
        if (!keys.insert(NoteKey(placed.tick, placed.note)).second) {
            const auto same = std::find_if(added.begin(), added.end(), [&](const CPattern::CNote& n) {
                return n.tick == placed.tick && n.note == placed.note;
            });
            *same = placed;
            continue;
        }
        added.push_back(placed);
    }
    std::vector<CPattern::CNote> kept;
    kept.reserve(pattern.notes.size());
    for (const CPattern::CNote& note : pattern.notes)
        if (!(clear && clear->Holds(note)) && !keys.count(NoteKey(note.tick, note.note)))
            kept.push_back(note);
    if (kept.size() + added.size() > CPattern::MaxNotes) {
        result.result = EClipEdit::kTooManyNotes;
        result.leftOut = 0;
        return result;
    }
    result.pasted = added.size();
    if (added.empty() && kept.size() == pattern.notes.size())
        return result;
    MergeNotes(kept, added);
    pattern.notes = std::move(kept);
    result.result = EClipEdit::kDone;
    return result;
}

bool ValidSteps(const CArrange& arrange, int first, int count)
{
    const int closing = static_cast<int>(arrange.steps.size()) - 1;
    return first >= 0 && count > 0 && first + count <= closing;
}

std::string Line(const char* format, auto... values)
{
    char text[96];
    const int n = std::snprintf(text, sizeof text, format, values...);
    return std::string(text, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1) : 0);
}

// Appends the numbers, each after its separator (to_chars: no locale, no format parsing, for
// thousands of notes a copy).
void AppendNumbers(std::string& text, std::initializer_list<std::pair<char, std::int64_t>> fields)
{
    char digits[24];
    for (const auto& [separator, value] : fields) {
        if (separator)
            text += separator;
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
    }
}

// Reads the next field of a line as a whole number within [low, high].
bool ReadNumber(std::string_view& line, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    const char* first = line.data();
    const char* last = line.data() + line.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || (end != last && *end != ' ') || value < low || value > high)
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - first));
    return true;
}

bool ReadFields(std::string_view line, std::initializer_list<std::pair<std::int64_t, std::int64_t>> ranges,
                std::vector<std::int64_t>& values)
{
    values.clear();
    for (const auto& [low, high] : ranges) {
        std::int64_t value = 0;
        if (!ReadNumber(line, low, high, value))
            return false;
        values.push_back(value);
    }
    return line.find_first_not_of(' ') == std::string_view::npos;
}

bool TakePrefix(std::string_view& line, std::string_view prefix)
{
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    line.remove_prefix(prefix.size());
    return true;
}

} // namespace

bool CNoteSelection::Holds(const CPattern::CNote& note) const
{
    if (note.tick < startTick || note.tick >= endTick)
        return false;
    return everyNote || std::find(notes.begin(), notes.end(), note.note) != notes.end();
}

std::uint32_t PatternTicks(const CPattern& pattern)
{
    return static_cast<std::uint32_t>(std::max(0, pattern.GetMeasureTicks())) *
           static_cast<std::uint32_t>(std::max(0, pattern.length));
}

CNoteSelection SelectMeasures(const CPattern& pattern, int firstMeasure, int count)
{
    const auto measureTicks = static_cast<std::uint32_t>(std::max(0, pattern.GetMeasureTicks()));
    CNoteSelection selection;
    selection.everyNote = true;
    selection.startTick = static_cast<std::uint32_t>(std::max(0, firstMeasure)) * measureTicks;
    selection.endTick = selection.startTick + static_cast<std::uint32_t>(std::max(0, count)) * measureTicks;
    return selection;
}

CNoteSelection SelectWholePattern(const CPattern& pattern) { return SelectMeasures(pattern, 0, pattern.length); }

CNoteClip CopyNotes(const CPattern& pattern, const CNoteSelection& selection)
{
    CNoteClip clip;
    if (selection.IsEmpty())
        return clip;
    clip.spanTicks = selection.endTick - selection.startTick;
    clip.measureTicks = pattern.GetMeasureTicks();
    const auto measureTicks = static_cast<std::uint32_t>(clip.measureTicks);
    if (selection.everyNote && measureTicks > 0 && selection.startTick % measureTicks == 0 &&
        clip.spanTicks % measureTicks == 0)
        clip.measures = static_cast<int>(clip.spanTicks / measureTicks);
    for (const CPattern::CNote& note : pattern.notes) {
        if (selection.Holds(note)) {
            CPattern::CNote copied = note;
            copied.tick -= selection.startTick;
            clip.notes.push_back(copied);
        }
    }
    if (clip.measures == pattern.length && selection.startTick == 0) {
        clip.wholePattern = true;
        clip.name = pattern.name;
        clip.timeSignature = pattern.timeSignature;
        clip.length = pattern.length;
    }
    return clip;
}

std::size_t DeleteNotes(CPattern& pattern, const CNoteSelection& selection)
{
    const std::size_t before = pattern.notes.size();
    std::erase_if(pattern.notes, [&](const CPattern::CNote& note) { return selection.Holds(note); });
    return before - pattern.notes.size();
}

CNotePaste PasteNotes(CPattern& pattern, const CNoteClip& clip, std::uint32_t tick)
{
    if (clip.measures > 0) {
        const auto measureTicks = static_cast<std::uint32_t>(std::max(1, pattern.GetMeasureTicks()));
        tick = tick / measureTicks * measureTicks;
    }
    return PutNotes(pattern, clip, tick, nullptr);
}

CNotePaste DuplicateNotes(CPattern& pattern, const CNoteSelection& selection, CNoteSelection& copy)
{
    CNotePaste result;
    if (selection.IsEmpty())
        return result;
    const CNoteClip clip = CopyNotes(pattern, selection);
    copy = selection;
    copy.startTick = selection.endTick;
    copy.endTick = selection.endTick + (selection.endTick - selection.startTick);
    const int oldLength = pattern.length;
    if (clip.measures > 0) {
        const int measureTicks = pattern.GetMeasureTicks();
        const int needed = static_cast<int>(copy.endTick / static_cast<std::uint32_t>(measureTicks));
        if (needed > kMaxPatternMeasures) {
            result.result = EClipEdit::kTooManyMeasures;
            return result;
        }
        pattern.length = std::max(pattern.length, needed);
    }
    result = PutNotes(pattern, clip, copy.startTick, &copy);
    if (result.result == EClipEdit::kTooManyNotes)
        pattern.length = oldLength;
    else if (pattern.length != oldLength)
        result.result = EClipEdit::kDone;
    else if (result.result == EClipEdit::kNothing && DeleteNotes(pattern, copy) > 0)
        result.result = EClipEdit::kDone; // an empty selection copied over notes
    return result;
}

EClipEdit InsertMeasures(CPattern& pattern, int measure, int count)
{
    if (count <= 0 || measure < 0 || measure > pattern.length)
        return EClipEdit::kNothing;
    if (pattern.length + count > kMaxPatternMeasures)
        return EClipEdit::kTooManyMeasures;
    const auto measureTicks = static_cast<std::uint32_t>(pattern.GetMeasureTicks());
    const std::uint32_t from = static_cast<std::uint32_t>(measure) * measureTicks;
    const std::uint32_t shift = static_cast<std::uint32_t>(count) * measureTicks;
    for (CPattern::CNote& note : pattern.notes)
        if (note.tick >= from)
            note.tick += shift;
    pattern.length += count;
    return EClipEdit::kDone;
}

EClipEdit DeleteMeasures(CPattern& pattern, int firstMeasure, int count)
{
    if (firstMeasure < 0 || firstMeasure >= pattern.length || count <= 0)
        return EClipEdit::kNothing;
    count = std::min(count, pattern.length - firstMeasure);
    const auto measureTicks = static_cast<std::uint32_t>(pattern.GetMeasureTicks());
    const std::uint32_t from = static_cast<std::uint32_t>(firstMeasure) * measureTicks;
    const std::uint32_t shift = static_cast<std::uint32_t>(count) * measureTicks;
    std::erase_if(pattern.notes, [&](const CPattern::CNote& n) { return n.tick >= from && n.tick - from < shift; });
    for (CPattern::CNote& note : pattern.notes)
        if (note.tick >= from)
            note.tick -= shift;
    pattern.length = std::max(1, pattern.length - count);
    return EClipEdit::kDone;
}

std::size_t SetSelectionVelocity(CPattern& pattern, const CNoteSelection& selection, int velocity)
{
    const auto value = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
    std::size_t changed = 0;
    for (CPattern::CNote& note : pattern.notes) {
        if (selection.Holds(note) && note.velocity != value) {
            note.velocity = value;
            ++changed;
        }
    }
    return changed;
}

std::size_t ChangeSelectionVelocity(CPattern& pattern, const CNoteSelection& selection, int delta)
{
    std::size_t changed = 0;
    delta = std::clamp(delta, -127, 127);
    for (CPattern::CNote& note : pattern.notes) {
        if (!selection.Holds(note))
            continue;
        const auto value = static_cast<std::uint8_t>(std::clamp(note.velocity + delta, 1, 127));
        if (note.velocity != value) {
            note.velocity = value;
            ++changed;
        }
    }
    return changed;
}

bool PastePattern(CPattern& pattern, const CNoteClip& clip)
{
    if (!clip.wholePattern)
        return false;
    pattern.SetName(clip.name);
    pattern.timeSignature = clip.timeSignature;
    pattern.length = clip.length;
    pattern.notes = clip.notes;
    return true;
}

CStepClip CopySteps(const CArrange& arrange, int first, int count)
{
    CStepClip clip;
    if (!ValidSteps(arrange, first, count))
        return clip;
    const auto begin = arrange.steps.begin() + first;
    clip.steps.assign(begin, begin + count);
    for (CArrange::CMap& step : clip.steps)
        step.start = 0;
    return clip;
}

bool DeleteSteps(CArrange& arrange, int first, int count)
{
    if (!ValidSteps(arrange, first, count))
        return false;
    const auto begin = arrange.steps.begin() + first;
    arrange.steps.erase(begin, begin + count);
    arrange.Renumber();
    return true;
}

bool PasteSteps(CArrange& arrange, const CStepClip& clip, int before, int& code)
{
    code = 1;
    if (clip.steps.empty() || arrange.steps.empty() || before < 0 ||
        before >= static_cast<int>(arrange.steps.size()))
        return false;
    if (arrange.steps.size() + clip.steps.size() > static_cast<std::size_t>(CArrange::MaxSteps)) {
        code = 2;
        return false;
    }
    long measures = arrange.GetEndMeasure();
    for (const CArrange::CMap& step : clip.steps)
        measures += std::max(1, step.measureCount);
    if (measures >= CArrange::MaxMeasures) {
        code = 3;
        return false;
    }
    std::vector<CArrange::CMap> steps = clip.steps;
    for (CArrange::CMap& step : steps)
        step.measureCount = std::max(1, step.measureCount);
    arrange.steps.insert(arrange.steps.begin() + before, steps.begin(), steps.end());
    arrange.Renumber();
    code = 0;
    return true;
}

std::string FormatClip(const CNoteClip& clip)
{
    std::string text(kClipHeader);
    text += '\n';
    text += Line("notes %u %d %d\n", clip.spanTicks, clip.measureTicks, clip.measures);
    if (clip.wholePattern)
        text += Line("pattern %d %d ", clip.timeSignature, clip.length) + clip.name + "\n";
    text.reserve(text.size() + clip.notes.size() * 24);
    for (const CPattern::CNote& n : clip.notes) {
        text += "note";
        AppendNumbers(text, {{' ', n.tick}, {' ', n.note}, {' ', n.velocity}, {' ', n.length}});
        text += '\n';
    }
    return text;
}

std::string FormatClip(const CStepClip& clip)
{
    std::string text(kClipHeader);
    text += "\nsteps\n";
    for (const CArrange::CMap& s : clip.steps)
        text += Line("step %u %u %u %d\n", unsigned(s.bank), unsigned(s.pattern), unsigned(s.tempo), s.measureCount);
    return text;
}

std::string FormatClipText(const CNoteClip& clip)
{
    const int measureTicks = std::max(1, clip.measureTicks);
    // Beats of the source's measure: a quarter note unless the measure is shorter.
    const int beatTicks = std::min(96, measureTicks);
    std::string text;
    text.reserve(clip.notes.size() * 24);
    for (const CPattern::CNote& n : clip.notes) {
        const auto tick = static_cast<std::int64_t>(n.tick);
        const std::int64_t inMeasure = tick % measureTicks;
        const std::int64_t inBeat = inMeasure % beatTicks;
        AppendNumbers(text, {{0, tick / measureTicks + 1}, {':', inMeasure / beatTicks + 1}, {':', inBeat / 10},
                             {0, inBeat % 10}, {'\t', n.note}, {'\t', n.velocity}, {'\t', n.length}});
        text += '\n';
    }
    return text;
}

std::string FormatClipText(const CStepClip& clip)
{
    std::string text;
    int number = 1;
    for (const CArrange::CMap& s : clip.steps)
        text += Line("%d\t", number++) + FormatPatternNumber(s.bank, s.pattern) + "\t" + FormatTempo(s.tempo) +
                Line("\t%d\n", s.measureCount);
    return text;
}

CParsedClip ParseClip(std::string_view text)
{
    CParsedClip parsed;
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() <= CPattern::MaxNotes + 3) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (!text.empty() || lines.size() < 2 || lines[0] != kClipHeader)
        return parsed;
    std::vector<std::int64_t> v;
    std::string_view line = lines[1];
    if (line == "steps") {
        CStepClip clip;
        for (std::size_t i = 2; i < lines.size(); ++i) {
            line = lines[i];
            if (clip.steps.size() >= CArrange::MaxSteps || !TakePrefix(line, "step") ||
                !ReadFields(line, {{0, 1}, {0, 326}, {250, 2500}, {1, CArrange::MaxMeasures}}, v) ||
                (v[0] == 1 && v[1] > 99))
                return parsed;
            CArrange::CMap step;
            step.bank = static_cast<std::uint8_t>(v[0]);
            step.pattern = static_cast<std::uint16_t>(v[1]);
            step.tempo = static_cast<std::uint16_t>(v[2]);
            step.measureCount = static_cast<int>(v[3]);
            clip.steps.push_back(step);
        }
        if (!clip.steps.empty())
            parsed.steps = std::move(clip);
        return parsed;
    }
    CNoteClip clip;
    if (!TakePrefix(line, "notes") ||
        !ReadFields(line, {{1, kMaxClipTicks}, {1, 8 * CPattern::TicksPerWhole}, {0, kMaxPatternMeasures}}, v))
        return parsed;
    clip.spanTicks = static_cast<std::uint32_t>(v[0]);
    clip.measureTicks = static_cast<int>(v[1]);
    clip.measures = static_cast<int>(v[2]);
    if (clip.measures > 0 && static_cast<std::uint64_t>(clip.measures) * static_cast<std::uint64_t>(clip.measureTicks) !=
                                 clip.spanTicks)
        return parsed;
    std::size_t i = 2;
    if (i < lines.size() && TakePrefix(line = lines[i], "pattern ")) {
        std::int64_t signature = 0;
        std::int64_t length = 0;
        if (!ReadNumber(line, 0, 31, signature) || !ReadNumber(line, 1, kMaxPatternMeasures, length) ||
            !TakePrefix(line, " ") || line.size() > 8 || length != clip.measures)
            return parsed;
        clip.wholePattern = true;
        clip.timeSignature = static_cast<int>(signature);
        clip.length = static_cast<int>(length);
        CPattern named;
        named.SetName(line);
        clip.name = named.name;
        CPattern measured;
        measured.timeSignature = clip.timeSignature;
        if (measured.GetMeasureTicks() != clip.measureTicks)
            return parsed;
        ++i;
    }
    for (; i < lines.size(); ++i) {
        line = lines[i];
        if (clip.notes.size() >= CPattern::MaxNotes || !TakePrefix(line, "note") ||
            !ReadFields(line, {{0, clip.spanTicks - 1}, {0, 127}, {0, 127}, {0, 0xFFFE}}, v))
            return parsed;
        clip.notes.push_back({static_cast<std::uint32_t>(v[0]), static_cast<std::uint16_t>(v[3]),
                              static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])});
    }
    if (!std::is_sorted(clip.notes.begin(), clip.notes.end(),
                        [](const CPattern::CNote& a, const CPattern::CNote& b) { return a.tick < b.tick; }))
        return parsed;
    parsed.notes = std::move(clip);
    return parsed;
}
