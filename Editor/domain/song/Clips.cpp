/*
 * Copies, pastes, duplicates and deletes stretches of pattern notes and runs of arrangement steps,
 * and converts the clips to and from bytes. Selections are first cut to the pattern, and copied
 * notes are stored relative to the selection's start. A note paste works out where each note lands
 * and hands the result to MergeNotes, which replaces the pattern's notes only if the outcome is
 * within the note limit. The binary form written by FormatClip is read back by ParseClip with
 * every field checked; the text form is output only.
 */
#include "Editor/domain/song/Clips.h"

#include "Editor/domain/song/ModelText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The length is given because the text contains a zero byte, where a view made from the bare
// literal would end.
constexpr std::string_view kClipHeader{"ZTE clip\0\2", 10};
// The longest pattern: its most measures of 8/1.
constexpr std::uint32_t kMaxClipTicks = std::uint32_t{CPattern::MaxMeasures} * 8u * CPattern::TicksPerWhole;

// Looks at ticks alone, so notes of one tick count as equal and a stable sort keeps their order.
const auto kByTick = [](const CPattern::CNote& a, const CPattern::CNote& b) { return a.tick < b.tick; };

// Sorts by tick, notes of one tick in their order. Edits hand their notes in order or
// nearly (a swing, a quantize, a humanize, a roll): those in order are left as they are;
// the others, when their ticks span no more than a few times as many notes, are counted
// into place (one pass counts the notes of each tick, one puts them there), with no
// search whose length depends on how far a note moved. Anything else goes to a merge sort.
void SortByTick(std::vector<CPattern::CNote>& notes)
{
    if (std::is_sorted(notes.begin(), notes.end(), kByTick))
        return;
    // An empty list counts as sorted and has returned above, so both iterators point at a note.
    const auto [lowest, highest] = std::minmax_element(notes.begin(), notes.end(), kByTick);
    const std::uint32_t low = lowest->tick;
    const std::uint64_t span = std::uint64_t{highest->tick} - low + 1;
    // Keeps the counting table in proportion to the notes: 100 notes may span up to 1824 ticks
    // before the merge sort takes over.
    if (span > 8 * std::uint64_t{notes.size()} + 1024) {
        std::stable_sort(notes.begin(), notes.end(), kByTick);
        return;
    }
    // The place of each tick's first note, counted from the notes before it.
    std::vector<std::uint32_t> place(static_cast<std::size_t>(span) + 1);
    // Counting one place higher makes the running sums give the number of earlier notes. Ticks 5,
    // 3, 3 count as 0, 2, 0, 1 and sum to 0, 2, 2, 3: tick 3 begins at place 0 and tick 5 at place
    // 2.
    for (const CPattern::CNote& note : notes)
        ++place[note.tick - low + 1];
    for (std::size_t t = 1; t < place.size(); ++t)
        place[t] += place[t - 1];
    // A copy to write over: copying the notes is one block move, where making as many
    // empty notes sets each note's fields one by one.
    std::vector<CPattern::CNote> sorted(notes);
    // Taking the notes in their old order, and moving the tick's place on after each, is what
    // keeps the sort stable.
    for (const CPattern::CNote& note : notes)
        sorted[place[note.tick - low]++] = note;
    notes = std::move(sorted);
}

// Sorts the notes by tick (notes of one tick keep their order); of two notes of one
// number at one tick the later one stays, in the first one's place.
void KeepLastOfEachNote(std::vector<CPattern::CNote>& added)
{
    // The grouping below needs notes of one tick next to each other.
    SortByTick(added);
    // Where each number's note of the current tick is kept, valid while its group (a count
    // of the ticks met) is the current one: a new tick starts with no slot to clear.
    std::array<std::uint32_t, 256> slot;
    // Groups are numbered from 1, so a zero here means the number has not been met. A slot is read
    // only after its group matches, which is why the slots need no initial value.
    std::array<std::uint32_t, 256> slotGroup{};
    std::uint32_t group = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < added.size(); ++i) {
        // Copied because the list is compacted in place. The write position never passes the read
        // position, so no unread note is lost.
        const CPattern::CNote note = added[i];
        if (kept == 0 || added[kept - 1].tick != note.tick)
            ++group;
        if (slotGroup[note.note] == group) {
            // Notes 36, 38, 36 at one tick become 36, 38, with the last 36 in the first place.
            added[slot[note.note]] = note;
            continue;
        }
        slotGroup[note.note] = group;
        slot[note.note] = static_cast<std::uint32_t>(kept);
        added[kept++] = note;
    }
    added.resize(kept);
}

// Whether a pasted note (sorted by tick, one of each number a tick) lands on the
// note's number and tick. The notes are usually asked for in order of tick: `cursor`
// then walks forward once.
bool IsReplaced(const std::vector<CPattern::CNote>& added, std::size_t& cursor, const CPattern::CNote& note)
{
    // The cursor has passed this tick when the note before it is not earlier. A binary search then
    // sets it back to the first note of the tick.
    if (cursor > 0 && added[cursor - 1].tick >= note.tick)
        cursor = static_cast<std::size_t>(std::lower_bound(added.begin(), added.end(), note, kByTick) - added.begin());
    while (cursor < added.size() && added[cursor].tick < note.tick)
        ++cursor;
    // A separate index scans the tick, so the cursor still stands at its first note when the next
    // note of the same tick is asked for.
    for (std::size_t i = cursor; i < added.size() && added[i].tick == note.tick; ++i)
        if (added[i].note == note.note)
            return true;
    return false;
}

// Keeps apart the two reasons a note can be dropped, which PutNotes counts separately.
enum class ELanding { kLands, kPastMeasure, kPastEnd };

// Where a clip's note lands when the clip starts at `at`: a note of a clip of
// measures in the same measure and place of its own measure, unless its measure
// is shorter; nowhere past `end`.
ELanding LandingTick(const CNoteClip& clip, const CPattern::CNote& note, std::uint32_t at, int measureTicks,
                     std::uint32_t end, std::uint32_t& landing)
{
    // The sum is made in 64 bits so that it cannot wrap round and appear to lie before the end.
    std::uint64_t tick = at + static_cast<std::uint64_t>(note.tick);
    // Clips without whole measures skip this and keep their plain distance from the start.
    if (clip.measures > 0 && clip.measureTicks > 0) {
        // Example from measures of 384 ticks to measures of 288: tick 480 is 96 ticks into the
        // second measure and lands at 288 + 96 = 384 after `at`. Tick 300 has no place in the
        // shorter measure and is dropped.
        const std::uint32_t inMeasure = note.tick % static_cast<std::uint32_t>(clip.measureTicks);
        if (inMeasure >= static_cast<std::uint32_t>(measureTicks))
            return ELanding::kPastMeasure;
        tick = at + static_cast<std::uint64_t>(note.tick / static_cast<std::uint32_t>(clip.measureTicks)) *
                        static_cast<std::uint32_t>(measureTicks) +
               inMeasure;
    }
    if (tick >= end)
        return ELanding::kPastEnd;
    landing = static_cast<std::uint32_t>(tick);
    return ELanding::kLands;
}

// The paste proper: `clear` first removes the notes of a selection (the
// duplicate's target), all or nothing as to the note limit.
CNotePaste PutNotes(CPattern& pattern, const CNoteClip& clip, std::uint32_t at, const CNoteSelection* clear)
{
    CNotePaste result;
    if (clip.notes.empty())
        return result;
    const int measureTicks = pattern.GetMeasureTicks();
    // The end comes from the pattern's present length, so a caller that wants room beyond it must
    // lengthen the pattern first.
    const std::uint32_t end = PatternTicks(pattern);
    std::vector<CPattern::CNote> added;
    added.reserve(clip.notes.size());
    for (const CPattern::CNote& note : clip.notes) {
        std::uint32_t tick = 0;
        switch (LandingTick(clip, note, at, measureTicks, end, tick)) {
        case ELanding::kPastMeasure:
            ++result.pastMeasure;
            continue;
        case ELanding::kPastEnd:
            ++result.pastEnd;
            continue;
        case ELanding::kLands:
            break;
        }
        added.push_back(note);
        added.back().tick = tick;
    }
    // Without a selection to clear this stays empty, which MergeNotes takes as nothing marked.
    std::vector<bool> removed;
    if (clear) {
        removed.resize(pattern.notes.size());
        for (std::size_t i = 0; i < pattern.notes.size(); ++i)
            removed[i] = clear->Holds(pattern.notes[i]);
    }
    const CNoteMerge merge = MergeNotes(pattern, std::move(added), removed);
    result.result = merge.result;
    result.pasted = merge.added;
    // A refused merge pasted nothing, so the counts of dropped notes are cleared and the limit is
    // the one reason reported.
    if (merge.result == EClipEdit::kTooManyNotes)
        result.pastMeasure = result.pastEnd = 0;
    return result;
}

// The closing step cannot be part of a run: of 5 steps, first 2 with count 2 is valid and count 3
// is not. With no steps the closing index is -1 and everything is refused.
bool ValidSteps(const CArrange& arrange, int first, int count)
{
    const int closing = static_cast<int>(arrange.steps.size()) - 1;
    return first >= 0 && count > 0 && first + count <= closing;
}

std::string Line(const char* format, auto... values)
{
    char text[96];
    // snprintf returns the length the full text would have had, so a longer text is cut to the 95
    // characters that fit. A negative result gives an empty string.
    const int n = std::snprintf(text, sizeof text, format, values...);
    return std::string(text, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1) : 0);
}

// The program's own form, little-endian: the header, a kind byte, then for notes the
// span, the source's measure ticks and measures, whether it is the whole pattern (with
// its beat, length and name) and the notes (tick, note, velocity, length); for steps
// their count and each step's bank, pattern, tempo and measures.
constexpr char kNotesKind = 'N';
constexpr char kStepsKind = 'S';
// 4 bytes of tick, 1 of note, 1 of velocity and 2 of length; the writer and the reader both depend
// on this layout. A step takes 1 byte of bank and 2 each of pattern, tempo and measures.
constexpr std::size_t kNoteBytes = 8;
constexpr std::size_t kStepBytes = 7;

// The low byte goes first: 1200 in two bytes is B0 04 in hexadecimal. Bits beyond the given bytes
// are dropped.
void PutBytes(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// Reads the form within its bounds; once a read fails every later one fails too.
class CClipReader {
public:
    explicit CClipReader(std::string_view data) : m_data(data) {}

    // A number of `bytes` bytes within [low, high].
    bool Read(int bytes, std::uint32_t low, std::uint32_t high, std::uint32_t& value)
    {
        if (!m_ok || m_data.size() < static_cast<std::size_t>(bytes))
            return m_ok = false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_data[static_cast<std::size_t>(i)])) << (8 * i);
        m_data.remove_prefix(static_cast<std::size_t>(bytes));
        // A value out of range fails the reader just as missing data does, so callers can chain
        // reads and stop at the first false.
        return m_ok = value >= low && value <= high;
    }
    // The result points into the caller's data and is valid as long as that data is. An empty view
    // can also be a valid take of size 0, so Ok tells the two apart.
    std::string_view Take(std::size_t size)
    {
        if (!m_ok || m_data.size() < size) {
            m_ok = false;
            return {};
        }
        const std::string_view taken = m_data.substr(0, size);
        m_data.remove_prefix(size);
        return taken;
    }
    std::size_t Left() const { return m_data.size(); }
    bool Ok() const { return m_ok; }

private:
    std::string_view m_data;
    bool m_ok = true;
};

std::optional<CStepClip> ReadSteps(CClipReader& in)
{
    std::uint32_t count = 0;
    // The remaining size must match exactly, so cut or trailing data is refused before room is
    // taken: 3 steps need 21 bytes.
    if (!in.Read(1, 1, CArrange::MaxSteps, count) || in.Left() != count * kStepBytes)
        return std::nullopt;
    CStepClip clip;
    clip.steps.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t bank = 0, pattern = 0, tempo = 0, measures = 0;
        // The bank must be read first, because it sets the highest pattern number accepted.
        if (!in.Read(1, 0, 1, bank) || !in.Read(2, 0, bank == 1 ? 99 : 326, pattern) || !in.Read(2, 250, 2500, tempo) ||
            !in.Read(2, 1, CArrange::MaxMeasures, measures))
            return std::nullopt;
        // The form carries no starts; they are derived when the steps are pasted into an
        // arrangement.
        CArrange::CMap step;
        step.bank = static_cast<std::uint8_t>(bank);
        step.pattern = static_cast<std::uint16_t>(pattern);
        step.tempo = static_cast<std::uint16_t>(tempo);
        step.measureCount = static_cast<int>(measures);
        clip.steps.push_back(step);
    }
    return clip;
}

std::optional<CNoteClip> ReadNotes(CClipReader& in)
{
    CNoteClip clip;
    std::uint32_t span = 0, measureTicks = 0, measures = 0, whole = 0;
    // Measures of 0 mean a clip that is not made of whole measures. Otherwise measures times
    // measure ticks must equal the span, so 2 measures of 384 ticks need a span of 768.
    if (!in.Read(4, 1, kMaxClipTicks, span) || !in.Read(2, 1, 8 * CPattern::TicksPerWhole, measureTicks) ||
        !in.Read(2, 0, CPattern::MaxMeasures, measures) || !in.Read(1, 0, 1, whole) ||
        (measures > 0 && std::uint64_t{measures} * measureTicks != span))
        return std::nullopt;
    clip.spanTicks = span;
    clip.measureTicks = static_cast<int>(measureTicks);
    clip.measures = static_cast<int>(measures);
    if (whole) {
        std::uint32_t signature = 0, length = 0, nameSize = 0;
        // The same low and high bound makes the length equal the clip's measures, and the test for
        // 0 rules out a whole pattern without measures.
        if (!in.Read(1, 0, 31, signature) || !in.Read(2, measures, measures, length) || length == 0 ||
            !in.Read(1, 0, 8, nameSize))
            return std::nullopt;
        const std::string_view name = in.Take(nameSize);
        // A temporary pattern works out the measure length of the signature, which must agree with
        // the ticks read earlier. The name also goes through its SetName.
        CPattern named;
        named.timeSignature = static_cast<int>(signature);
        if (!in.Ok() || named.GetMeasureTicks() != clip.measureTicks)
            return std::nullopt;
        named.SetName(name);
        clip.wholePattern = true;
        clip.timeSignature = named.timeSignature;
        clip.length = static_cast<int>(length);
        clip.name = named.name;
    }
    std::uint32_t count = 0;
    if (!in.Read(2, 0, CPattern::MaxNotes, count) || in.Left() != count * kNoteBytes)
        return std::nullopt;
    // The size of the whole block was checked above, so the loop can read through a plain pointer
    // without a check for each field.
    const std::string_view bytes = in.Take(count * kNoteBytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    clip.notes.resize(count);
    std::uint32_t last = 0;
    for (CPattern::CNote& note : clip.notes) {
        const std::uint32_t tick = p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        note = {tick, static_cast<std::uint16_t>(p[6] | p[7] << 8), p[4], p[5]};
        // Ticks may repeat but not fall, and must lie inside the span.
        if (tick < last || tick >= span || !IsClipNote(note))
            return std::nullopt;
        last = tick;
        p += kNoteBytes;
    }
    return clip;
}

// The pairs 00 to 99 in a row, built at compile time: the digits of 42 are at 84 and 85.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// 0 counts as one digit.
int CountDigits(std::uint32_t value)
{
    int n = 1;
    for (; value >= 10; value /= 10)
        ++n;
    return n;
}

// Writes the number's decimal digits, two at a time; `pad` writes 0..9 as two digits too.
// Most numbers of a line are below 1,000: those take no loop.
inline char* PutDigits(char* out, std::uint32_t value, bool pad = false)
{
    if (value < 100) {
        if (value < 10 && !pad) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        std::memcpy(out, &kDigitPairs[2 * value], 2);
        return out + 2;
    }
    if (value < 1000) {
        *out = static_cast<char>('0' + value / 100);
        std::memcpy(out + 1, &kDigitPairs[2 * (value % 100)], 2);
        return out + 3;
    }
    // Longer numbers are filled from the right: 12345 puts 45 in the last two places, then 23,
    // then the single 1.
    const int n = CountDigits(value);
    char* at = out + n;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(at - 2, &kDigitPairs[2 * value], 2);
    else
        at[-1] = static_cast<char>('0' + value);
    return out + n;
}

} // namespace

// CopyNotes leaves out notes that read as end records, and ReadNotes refuses a clip that contains
// one.
bool IsClipNote(const CPattern::CNote& note) { return !note.IsEndRecord(); }

// Added notes win over existing ones of the same number and tick. With 36 and 38 at tick 0, adding
// a 36 there leaves 38, 36 and counts one replaced. `removed` marks notes by index; notes beyond
// its end are kept. When the limit is exceeded the pattern is left as it was.
CNoteMerge MergeNotes(CPattern& pattern, std::vector<CPattern::CNote> added, const std::vector<bool>& removed)
{
    CNoteMerge result;
    const std::size_t given = added.size();
    KeepLastOfEachNote(added);
    // Duplicates within the added notes count as replaced too.
    result.replaced = given - added.size();
    // The kept notes go straight into the merge, sorted by tick: notes of one tick keep their
    // order, the added ones after those already there. Its room is taken when the first
    // note goes in, and filled in order (no empty notes made first).
    std::vector<CPattern::CNote> merged;
    std::size_t kept = 0;
    std::size_t taken = 0; // the added notes merged so far
    std::size_t cursor = 0;
    const CPattern::CNote* const notes = pattern.notes.data();
    const std::size_t count = pattern.notes.size();
    const CPattern::CNote* const put = added.data();
    const std::size_t puts = added.size();
    // The marks may be shorter or longer than the notes, so reading stops at whichever ends first.
    const std::size_t marked = std::min(removed.size(), count);
    auto isRemoved = removed.begin();
    for (std::size_t i = 0; i < count; ++i) {
        // The mark iterator advances inside the condition, once for each index below `marked`, and
        // so stays in step with the note index.
        if (i < marked && *isRemoved++)
            continue;
        const CPattern::CNote note = notes[i];
        if (merged.capacity() == 0)
            merged.reserve(count + puts);
        // The added notes before the note's tick go first; those of its tick are next.
        for (; taken < puts && put[taken].tick < note.tick; ++taken)
            merged.push_back(put[taken]);
        bool replaced = false;
        // When the last added note taken is before this tick, any rival can only be at `taken` or
        // after. Otherwise the pattern's notes are out of order, rivals may already have been
        // merged, and the whole added list has to be searched.
        if (taken == 0 || put[taken - 1].tick < note.tick) {
            for (std::size_t k = taken; k < puts && put[k].tick == note.tick; ++k)
                replaced |= put[k].note == note.note;
        } else {
            replaced = IsReplaced(added, cursor, note); // a note out of tick order
        }
        if (replaced) {
            ++result.replaced;
            continue;
        }
        merged.push_back(note);
        ++kept;
    }
    // Tested before the pattern is written, so a refusal needs no undo.
    if (kept + added.size() > CPattern::MaxNotes) {
        result.result = EClipEdit::kTooManyNotes;
        result.replaced = 0;
        return result;
    }
    result.added = added.size();
    // Nothing was added or taken out, so the pattern's list is left alone and the result is not
    // marked as done.
    if (added.empty() && kept == pattern.notes.size())
        return result;
    // The merge may already hold some added notes here, but `added` still has all of them in order
    // and can be used whole.
    if (kept == 0) {
        pattern.notes = std::move(added);
    } else {
        // What remains are the added notes not yet passed by a kept note.
        merged.insert(merged.end(), added.begin() + static_cast<std::ptrdiff_t>(taken), added.end());
        pattern.notes = std::move(merged);
    }
    result.result = EClipEdit::kDone;
    return result;
}

bool CNoteSelection::Holds(const CPattern::CNote& note) const
{
    // The start is included and the end is not, so neighbouring selections share no note. A note
    // belongs by its tick alone, however far it sounds past the end.
    if (note.tick < startTick || note.tick >= endTick)
        return false;
    return everyNote || std::find(notes.begin(), notes.end(), note.note) != notes.end();
}

std::uint32_t PatternTicks(const CPattern& pattern)
{
    // Negative values become 0 before the conversion, which would otherwise turn them into huge
    // unsigned numbers.
    return static_cast<std::uint32_t>(std::max(0, pattern.GetMeasureTicks())) *
           static_cast<std::uint32_t>(std::max(0, pattern.length));
}

// With measures of 384 ticks, first measure 2 and count 1 select ticks 768 to 1151. The range is
// not cut to the pattern here; the edits do that through FitSelectionToPattern.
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

CNoteSelection FitSelectionToPattern(const CPattern& pattern, CNoteSelection selection)
{
    selection.endTick = std::min(selection.endTick, PatternTicks(pattern));
    // A selection that begins at or after the pattern's end has nothing left and becomes a default
    // one.
    if (selection.endTick <= selection.startTick)
        return {};
    return selection;
}

CNoteClip CopyNotes(const CPattern& pattern, const CNoteSelection& asked)
{
    CNoteClip clip;
    const CNoteSelection selection = FitSelectionToPattern(pattern, asked);
    if (selection.IsEmpty())
        return clip;
    clip.spanTicks = selection.endTick - selection.startTick;
    clip.measureTicks = pattern.GetMeasureTicks();
    const auto measureTicks = static_cast<std::uint32_t>(clip.measureTicks);
    // A clip counts in measures only if it takes every note number and both edges lie on measure
    // lines. Pasting then keeps each note's place within its measure.
    if (selection.everyNote && measureTicks > 0 && selection.startTick % measureTicks == 0 &&
        clip.spanTicks % measureTicks == 0)
        clip.measures = static_cast<int>(clip.spanTicks / measureTicks);
    clip.notes.reserve(pattern.notes.size());
    for (const CPattern::CNote& note : pattern.notes) {
        if (selection.Holds(note) && IsClipNote(note)) {
            CPattern::CNote copied = note;
            // Ticks are stored relative to the selection, so the clip can be put down anywhere.
            copied.tick -= selection.startTick;
            clip.notes.push_back(copied);
        }
    }
    // The pattern's name, signature and length travel along only when the clip covers it from
    // start to end; PastePattern requires them.
    if (clip.measures == pattern.length && selection.startTick == 0) {
        clip.wholePattern = true;
        clip.name = pattern.name;
        clip.timeSignature = pattern.timeSignature;
        clip.length = pattern.length;
    }
    return clip;
}

std::size_t DeleteNotes(CPattern& pattern, const CNoteSelection& asked)
{
    const CNoteSelection selection = FitSelectionToPattern(pattern, asked);
    const std::size_t before = pattern.notes.size();
    // An edge of the selection does not split a note: one that starts before it stays even if it
    // sounds into it.
    std::erase_if(pattern.notes, [&](const CPattern::CNote& note) { return selection.Holds(note); });
    return before - pattern.notes.size();
}

CNotePaste PasteNotes(CPattern& pattern, const CNoteClip& clip, std::uint32_t tick)
{
    if (clip.measures > 0) {
        const auto measureTicks = static_cast<std::uint32_t>(std::max(1, pattern.GetMeasureTicks()));
        // Clips of measures begin on a measure line: tick 500 with measures of 384 becomes 384.
        // The minimum of 1 above keeps the division defined.
        tick = tick / measureTicks * measureTicks;
    }
    return PutNotes(pattern, clip, tick, nullptr);
}

CNotePaste DuplicateNotes(CPattern& pattern, const CNoteSelection& asked, CNoteSelection& copy)
{
    CNotePaste result;
    const CNoteSelection selection = FitSelectionToPattern(pattern, asked);
    if (selection.IsEmpty())
        return result;
    const CNoteClip clip = CopyNotes(pattern, selection);
    copy = selection;
    // The copy's range is as wide as the selection and follows it directly: 384 to 768 is copied
    // to 768 to 1152.
    copy.startTick = selection.endTick;
    copy.endTick = selection.endTick + (selection.endTick - selection.startTick);
    const int oldLength = pattern.length;
    if (clip.measures > 0) {
        const int measureTicks = pattern.GetMeasureTicks();
        // The division leaves no remainder, since a clip of measures has both edges on measure
        // lines. Duplicating the last 2 of 4 measures needs 6.
        const int needed = static_cast<int>(copy.endTick / static_cast<std::uint32_t>(measureTicks));
        if (!CPattern::IsAllowedLength(needed)) {
            result.result = EClipEdit::kTooManyMeasures;
            return result;
        }
        // Must come before PutNotes, which drops notes past the pattern's present length.
        pattern.length = std::max(pattern.length, needed);
    }
    result = PutNotes(pattern, clip, copy.startTick, &copy);
    // The refused merge left the notes alone, so putting back the length undoes the whole edit.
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
    // A measure equal to the length is accepted and adds room at the end.
    if (count <= 0 || measure < 0 || measure > pattern.length)
        return EClipEdit::kNothing;
    if (!CPattern::IsAllowedLength(pattern.length + count))
        return EClipEdit::kTooManyMeasures;
    const auto measureTicks = static_cast<std::uint32_t>(pattern.GetMeasureTicks());
    const std::uint32_t from = static_cast<std::uint32_t>(measure) * measureTicks;
    const std::uint32_t shift = static_cast<std::uint32_t>(count) * measureTicks;
    // Notes on the insertion line move too. Inserting 2 measures of 384 ticks at measure 1 takes
    // tick 384 to 1152.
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
    // A count reaching past the end is cut: 5 measures from measure 2 of 4 become 2.
    count = std::min(count, pattern.length - firstMeasure);
    const auto measureTicks = static_cast<std::uint32_t>(pattern.GetMeasureTicks());
    const std::uint32_t from = static_cast<std::uint32_t>(firstMeasure) * measureTicks;
    const std::uint32_t shift = static_cast<std::uint32_t>(count) * measureTicks;
    // The difference is taken only for ticks at or after `from`, so the unsigned subtraction
    // cannot wrap.
    std::erase_if(pattern.notes, [&](const CPattern::CNote& n) { return n.tick >= from && n.tick - from < shift; });
    // Must follow the erasing: the notes left after `from` are at least `shift` beyond it, so none
    // can move below `from`.
    for (CPattern::CNote& note : pattern.notes)
        if (note.tick >= from)
            note.tick -= shift;
    // A pattern keeps at least one measure, even when the deletion covers its full length.
    pattern.length = std::max(1, pattern.length - count);
    return EClipEdit::kDone;
}

std::size_t SetSelectionVelocity(CPattern& pattern, const CNoteSelection& asked, int velocity)
{
    const CNoteSelection selection = FitSelectionToPattern(pattern, asked);
    // A velocity of 0 or less becomes 1, and one above 127 becomes 127.
    const auto value = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
    std::size_t changed = 0;
    for (CPattern::CNote& note : pattern.notes) {
        // Notes that already have the value are not counted, so a result of 0 means the pattern
        // did not change.
        if (selection.Holds(note) && note.velocity != value) {
            note.velocity = value;
            ++changed;
        }
    }
    return changed;
}

std::size_t ChangeSelectionVelocity(CPattern& pattern, const CNoteSelection& asked, int delta)
{
    const CNoteSelection selection = FitSelectionToPattern(pattern, asked);
    std::size_t changed = 0;
    // Limited first so that the addition below cannot overflow; 127 either way is enough to reach
    // both ends of the range.
    delta = std::clamp(delta, -127, 127);
    for (CPattern::CNote& note : pattern.notes) {
        if (!selection.Holds(note))
            continue;
        // Each note is limited on its own: velocities 120 and 60 raised by 20 become 127 and 80,
        // so lowering them by 20 again does not restore the first.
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
    // Replaces instead of merging: the old notes go, along with the name, signature and length.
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
    // A start has meaning only within its own arrangement; PasteSteps has it worked out anew.
    for (CArrange::CMap& step : clip.steps)
        step.start = 0;
    return clip;
}

bool DeleteSteps(CArrange& arrange, int first, int count)
{
    // Because the closing step is outside every valid run, a deletion cannot empty the
    // arrangement.
    if (!ValidSteps(arrange, first, count))
        return false;
    const auto begin = arrange.steps.begin() + first;
    arrange.steps.erase(begin, begin + count);
    arrange.Renumber();
    return true;
}

EClipEdit PasteSteps(CArrange& arrange, const CStepClip& clip, int before)
{
    // `before` must name an existing step, so the pasted ones go ahead of the closing step at the
    // latest.
    if (clip.steps.empty() || arrange.steps.empty() || before < 0 ||
        before >= static_cast<int>(arrange.steps.size()))
        return EClipEdit::kNothing;
    if (arrange.steps.size() + clip.steps.size() > static_cast<std::size_t>(CArrange::MaxSteps))
        return EClipEdit::kTooManySteps;
    // The closing step moves back by the measures pasted: from 990, a clip of 8 brings it to 998
    // and is accepted, while 9 brings it to 999 and is refused.
    long measures = arrange.GetEndMeasure();
    for (const CArrange::CMap& step : clip.steps)
        measures += std::max(1, step.measureCount);
    if (measures >= CArrange::MaxMeasures)
        return EClipEdit::kPastLastMeasure;
    std::vector<CArrange::CMap> steps = clip.steps;
    // The same minimum as in the sum above, so the length that was checked is the length that goes
    // in.
    for (CArrange::CMap& step : steps)
        step.measureCount = std::max(1, step.measureCount);
    arrange.steps.insert(arrange.steps.begin() + before, steps.begin(), steps.end());
    arrange.Renumber();
    return EClipEdit::kDone;
}

std::string FormatClip(const CNoteClip& clip)
{
    std::string data(kClipHeader);
    data.reserve(data.size() + 24 + clip.name.size() + clip.notes.size() * kNoteBytes);
    data += kNotesKind;
    PutBytes(data, clip.spanTicks, 4);
    PutBytes(data, static_cast<std::uint32_t>(clip.measureTicks), 2);
    PutBytes(data, static_cast<std::uint32_t>(clip.measures), 2);
    PutBytes(data, clip.wholePattern ? 1 : 0, 1);
    if (clip.wholePattern) {
        // Cut to 8 characters because ReadNotes refuses a longer name size.
        const std::string_view name = std::string_view(clip.name).substr(0, 8);
        PutBytes(data, static_cast<std::uint32_t>(clip.timeSignature), 1);
        PutBytes(data, static_cast<std::uint32_t>(clip.length), 2);
        PutBytes(data, static_cast<std::uint32_t>(name.size()), 1);
        data += name;
    }
    PutBytes(data, static_cast<std::uint32_t>(clip.notes.size()), 2);
    const std::size_t at = data.size();
    // The room for the notes is made in one go and filled through a pointer. The bytes written per
    // note must add up to kNoteBytes.
    data.resize(at + clip.notes.size() * kNoteBytes);
    char* out = data.data() + at;
    for (const CPattern::CNote& n : clip.notes) {
        for (int i = 0; i < 4; ++i)
            *out++ = static_cast<char>((n.tick >> (8 * i)) & 0xFFu);
        *out++ = static_cast<char>(n.note);
        *out++ = static_cast<char>(n.velocity);
        *out++ = static_cast<char>(n.length & 0xFFu);
        *out++ = static_cast<char>(n.length >> 8);
    }
    return data;
}

std::string FormatClip(const CStepClip& clip)
{
    std::string data(kClipHeader);
    data += kStepsKind;
    PutBytes(data, static_cast<std::uint32_t>(clip.steps.size()), 1);
    // The field order and widths must match what ReadSteps expects.
    for (const CArrange::CMap& s : clip.steps) {
        PutBytes(data, s.bank, 1);
        PutBytes(data, s.pattern, 2);
        PutBytes(data, s.tempo, 2);
        PutBytes(data, static_cast<std::uint32_t>(s.measureCount), 2);
    }
    return data;
}

// Positions are written as measure:beat:tick, with measure and beat counted from 1. With measures
// of 384 ticks and beats of 96, tick 500 is 116 ticks into the second measure and becomes 2:2:20.
std::string FormatClipText(const CNoteClip& clip)
{
    const auto measureTicks = static_cast<std::uint32_t>(std::max(1, clip.measureTicks));
    // Beats of the source's measure: a quarter note unless the measure is shorter.
    const std::uint32_t beatTicks = std::min<std::uint32_t>(96, measureTicks);
    // The highest tick gives the widest measure number, which bounds the length of a line.
    std::uint32_t lastTick = 0;
    for (const CPattern::CNote& n : clip.notes)
        lastTick = std::max(lastTick, n.tick);
    // The longest line: measure, beat, two digits of ticks, note, velocity, length and 6 separators.
    const std::size_t longestLine = static_cast<std::size_t>(CountDigits(lastTick / measureTicks + 1)) +
                                    static_cast<std::size_t>(CountDigits(measureTicks / beatTicks + 1)) + 2 + 3 + 3 +
                                    5 + 6;
    // Large enough for the longest possible lines, so the loop writes without checking for room.
    std::string text(clip.notes.size() * longestLine, '\0');
    char* const first = text.data();
    char* out = first;
    std::uint32_t measureStart = 0;
    std::uint32_t measure = 0;
    for (const CPattern::CNote& n : clip.notes) {
        // The division is done only when a note leaves the current measure, in either direction,
        // so notes out of order are placed correctly too.
        if (n.tick < measureStart || n.tick - measureStart >= measureTicks) {
            measure = n.tick / measureTicks;
            measureStart = measure * measureTicks;
        }
        const std::uint32_t inMeasure = n.tick - measureStart;
        out = PutDigits(out, measure + 1);
        *out++ = ':';
        out = PutDigits(out, inMeasure / beatTicks + 1);
        *out++ = ':';
        // Padded to two digits; a beat has at most 96 ticks, so the remainder is below 96 and two
        // suffice.
        out = PutDigits(out, inMeasure % beatTicks, true);
        *out++ = '\t';
        out = PutDigits(out, n.note);
        *out++ = '\t';
        out = PutDigits(out, n.velocity);
        *out++ = '\t';
        out = PutDigits(out, n.length);
        *out++ = '\n';
    }
    // Cuts off the room that shorter lines did not use.
    text.resize(static_cast<std::size_t>(out - first));
    return text;
}

std::string FormatClipText(const CStepClip& clip)
{
    std::string text;
    int number = 1;
    // The number in front is the step's place in the clip, counted from 1, not its start measure.
    for (const CArrange::CMap& s : clip.steps)
        text += Line("%d\t", number++) + FormatPatternNumber(s.bank, s.pattern) + "\t" + FormatTempo(s.tempo) +
                Line("\t%d\n", s.measureCount);
    return text;
}

CParsedClip ParseClip(std::string_view data)
{
    CParsedClip parsed;
    // Data that ends with the header has no kind byte to read and is turned away here with foreign
    // data.
    if (data.substr(0, kClipHeader.size()) != kClipHeader || data.size() == kClipHeader.size())
        return parsed;
    const char kind = data[kClipHeader.size()];
    CClipReader in(data.substr(kClipHeader.size() + 1));
    // At most one of the two results is set. An unknown kind or a failed read leaves both empty.
    if (kind == kStepsKind)
        parsed.steps = ReadSteps(in);
    else if (kind == kNotesKind)
        parsed.notes = ReadNotes(in);
    return parsed;
}
