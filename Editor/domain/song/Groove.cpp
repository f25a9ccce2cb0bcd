#include "Editor/domain/song/Groove.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

using Note = CPattern::CNote;

// num / den to the nearest whole number, halves away from zero; den > 0.
template <typename Int>
Int RoundedQuotient(Int num, std::type_identity_t<Int> den)
{
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

std::uint8_t Velocity(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 1, 127)); }

// Whether a note is selected, as CNoteSelection::Holds says, with the rows looked up in a
// table: every note of the pattern is asked.
class CSelected {
public:
    explicit CSelected(const CNoteSelection& selection)
        : m_start(selection.startTick), m_end(selection.endTick)
    {
        m_rows.fill(selection.everyNote);
        for (const std::uint8_t row : selection.notes)
            m_rows[row] = true;
    }
    bool operator()(const Note& note) const
    {
        return note.tick >= m_start && note.tick < m_end && m_rows[note.note];
    }

private:
    std::uint32_t m_start;
    std::uint32_t m_end;
    std::array<bool, 256> m_rows;
};

// x / d for the ticks of a pattern's notes, which come in order: the last quotient is
// taken again while x stays within its step, so that a division is made once a step
// rather than once a note. Any order gives the same quotients. d > 0.
class CSteppedQuotient {
public:
    explicit CSteppedQuotient(std::uint32_t d) : m_d(d) {}
    std::uint32_t operator()(std::uint32_t x)
    {
        if (x < m_low || x - m_low >= m_d) {
            m_quotient = x / m_d;
            m_low = m_quotient * m_d;
        }
        return m_quotient;
    }
    // The multiple of d at or below x.
    std::uint32_t Floor(std::uint32_t x) { return (*this)(x) * m_d; }

private:
    std::uint32_t m_d;
    std::uint32_t m_quotient = 0;
    std::uint32_t m_low = 0;
};

// Where a selected note goes and at which velocity; `tick` may fall outside the pattern.
struct SPlace {
    std::int64_t tick;
    std::uint8_t velocity;
};

// Gives each selected note its new place: a note whose tick stays keeps its place in
// the list; the moved ones go in by the paste's rules, those outside the pattern are
// left out. All or nothing.
template <typename Place>
CGrooveResult Replace(CPattern& pattern, const CNoteSelection& selection, Place place)
{
    CGrooveResult result;
    if (selection.IsEmpty())
        return result;
    // Moves never add notes: only a pattern already past the limit could pass it.
    if (pattern.notes.size() > CPattern::MaxNotes)
        return {EClipEdit::kTooManyNotes};
    const std::int64_t end = PatternTicks(pattern);
    const CSelected selected(selection);
    std::vector<bool> removed(pattern.notes.size());
    // Room for every note, cut to the moved ones after: a copy of the notes to write over
    // (one block move, where making as many empty notes sets each note's fields in turn).
    std::vector<Note> added(pattern.notes);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < pattern.notes.size(); ++i) {
        Note& note = pattern.notes[i];
        if (!selected(note))
            continue;
        const SPlace to = place(note);
        if (to.tick == note.tick) {
            if (to.velocity != note.velocity) {
                note.velocity = to.velocity;
                ++result.changed;
            }
            continue;
        }
        removed[i] = true;
        if (to.tick < 0 || to.tick >= end) {
            ++result.leftOut;
            continue;
        }
        ++result.changed;
        added[moved++] = {static_cast<std::uint32_t>(to.tick), note.length, note.note, to.velocity};
    }
    added.resize(moved);
    if (added.empty() && result.leftOut == 0) {
        result.result = result.changed > 0 ? EClipEdit::kDone : EClipEdit::kNothing;
        return result;
    }
    const CNoteMerge merge = MergeNotes(pattern, std::move(added), removed);
    result.replaced = merge.replaced;
    result.result = EClipEdit::kDone;
    return result;
}

// Adds notes made from each selected note (a roll's hits, a flam's grace note), the
// note itself removed when `replace`: make(index, note, add) calls add(tick, velocity)
// for each of at most `perNote` notes. All or nothing as to the note limit.
template <typename Make>
CGrooveResult AddMade(CPattern& pattern, const CNoteSelection& selection, bool replace, std::size_t perNote, Make make)
{
    CGrooveResult result;
    if (selection.IsEmpty())
        return result;
    const std::int64_t end = PatternTicks(pattern);
    const CSelected selected(selection);
    std::vector<bool> removed(replace ? pattern.notes.size() : 0);
    // Room for what every note makes, cut to what was made after.
    std::vector<Note> added(pattern.notes.size() * perNote);
    std::size_t made = 0;
    for (std::size_t i = 0; i < pattern.notes.size(); ++i) {
        const Note& note = pattern.notes[i];
        if (!selected(note))
            continue;
        ++result.changed;
        if (replace)
            removed[i] = true;
        make(i, note, [&](std::int64_t tick, std::uint8_t velocity) {
            if (tick < 0 || tick >= end)
                ++result.leftOut;
            else
                added[made++] = {static_cast<std::uint32_t>(tick), note.length, note.note, velocity};
        });
    }
    if (result.changed == 0)
        return result;
    added.resize(made);
    const CNoteMerge merge = MergeNotes(pattern, std::move(added), removed);
    if (merge.result == EClipEdit::kTooManyNotes)
        return {EClipEdit::kTooManyNotes};
    result.result = merge.result;
    result.added = merge.added;
    result.replaced = merge.replaced;
    return result;
}

} // namespace

std::string GrooveGridName(int gridTicks)
{
    static const std::pair<int, const char*> names[] = {
        {96, "1/4"}, {64, "1/4T"}, {48, "1/8"},  {32, "1/8T"}, {24, "1/16"},
        {16, "1/16T"}, {12, "1/32"}, {8, "1/32T"}, {6, "1/64"}, {4, "1/64T"}};
    for (const auto& [ticks, name] : names)
        if (ticks == gridTicks)
            return name;
    char text[32];
    std::snprintf(text, sizeof text, "%d ticks", gridTicks);
    return text;
}

int SwingOffset(int gridTicks, int amount)
{
    amount = std::clamp(amount, kSwingStraight, kSwingMost);
    const std::int64_t pair = 2 * std::int64_t{gridTicks};
    const std::int64_t at = amount == 66 ? RoundedQuotient(pair * 2, 3) : RoundedQuotient(pair * amount, 100);
    return static_cast<int>(at - gridTicks);
}

CGrooveRandom::CTwister::CTwister(std::uint32_t seed)
{
    m_state[0] = seed;
    for (std::size_t i = 1; i < kWords; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
}

void CGrooveRandom::CTwister::Twist()
{
    constexpr std::size_t kShift = 397;
    // Without a branch, and in runs whose lengths are multiples of four (224 + 3 + 396 + 1),
    // so that the compiler can take four words at a time.
    const auto mixed = [&](std::size_t i, std::size_t next, std::size_t shifted) {
        const std::uint32_t y = (m_state[i] & 0x80000000u) | (m_state[next] & 0x7FFFFFFFu);
        m_state[i] = m_state[shifted] ^ (y >> 1) ^ (0x9908B0DFu & (0u - (y & 1u)));
    };
    for (std::size_t i = 0; i < 224; ++i)
        mixed(i, i + 1, i + kShift);
    for (std::size_t i = 224; i < kWords - kShift; ++i)
        mixed(i, i + 1, i + kShift);
    for (std::size_t i = kWords - kShift; i < kWords - 1; ++i)
        mixed(i, i + 1, i + kShift - kWords);
    mixed(kWords - 1, 0, kShift - 1);
    for (std::size_t k = 0; k < kWords; ++k) {
        std::uint32_t y = m_state[k];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        m_out[k] = y ^ (y >> 18);
    }
    m_next = 0;
}

CGrooveRandom::CSpan::CSpan(int low, int high)
{
    if (high < low)
        std::swap(low, high);
    m_low = low;
    m_range = static_cast<std::uint64_t>(std::int64_t{high} - low) + 1;
    // The largest multiple of the range below 2^32: draws at or above it are drawn again.
    m_limit = (std::uint64_t{1} << 32) / m_range * m_range;
    // 2^64 / range rounded up (0 for a range of 1), for the remainder without a division.
    m_inverse = ~std::uint64_t{0} / m_range + 1;
}

CGrooveResult Swing(CPattern& pattern, const CNoteSelection& selection, const CSwingSettings& settings)
{
    const std::int64_t grid = settings.gridTicks;
    const std::int64_t measure = pattern.GetMeasureTicks();
    if (grid <= 0 || measure <= 0)
        return {};
    const std::int64_t offset = SwingOffset(settings.gridTicks, settings.amount);
    const std::int64_t most = SwingOffset(settings.gridTicks, kSwingMost);
    CSteppedQuotient measures(static_cast<std::uint32_t>(measure));
    CSteppedQuotient pairs(static_cast<std::uint32_t>(2 * grid));
    return Replace(pattern, selection, [&](const Note& note) {
        const std::int64_t inMeasure = note.tick - measures.Floor(note.tick);
        const std::int64_t pairStart = pairs.Floor(static_cast<std::uint32_t>(inMeasure));
        const std::int64_t inPair = inMeasure - pairStart;
        // A second step straight or swung by any amount short of the most: a note at the
        // most (75%) is where a straight note of the next finer grid sits, and stays.
        if (pairStart + 2 * grid > measure || inPair < grid || inPair >= grid + most)
            return SPlace{note.tick, note.velocity};
        return SPlace{std::int64_t{note.tick} - inPair + grid + offset, note.velocity};
    });
}

CGrooveResult Quantize(CPattern& pattern, const CNoteSelection& selection, const CQuantizeSettings& settings)
{
    // In 32 bits: ticks stay below 999 measures of 8/1, and the arithmetic is most of the edit's time.
    const std::int32_t grid = settings.gridTicks;
    const std::int32_t measure = pattern.GetMeasureTicks();
    const std::int32_t strength = std::clamp(settings.strength, 1, 100);
    if (grid <= 0 || measure <= 0)
        return {};
    const std::int32_t swing = SwingOffset(settings.gridTicks, settings.swing);
    CSteppedQuotient measures(static_cast<std::uint32_t>(measure));
    CSteppedQuotient steps(static_cast<std::uint32_t>(grid));
    return Replace(pattern, selection, [&](const Note& note) {
        const auto inMeasure = static_cast<std::int32_t>(note.tick - measures.Floor(note.tick));
        // The nearest grid step, k steps from the measure's start: a step of the measure or
        // the next measure's start; halfway goes later.
        auto k = static_cast<std::int32_t>(steps(static_cast<std::uint32_t>(inMeasure)));
        const std::int32_t lower = k * grid;
        const std::int32_t upper = std::min(lower + grid, measure);
        const bool later = (inMeasure - lower) * 2 >= upper - lower;
        std::int32_t step = later ? upper : lower;
        k += later ? 1 : 0;
        // The second step of a pair that the measure holds whole takes the swing.
        if (step < measure && k % 2 == 1 && (k + 1) * grid <= measure)
            step += swing;
        const std::int32_t moved = RoundedQuotient((step - inMeasure) * strength, 100);
        return SPlace{std::int64_t{note.tick} + moved, note.velocity};
    });
}

CGrooveResult Humanize(CPattern& pattern, const CNoteSelection& selection, const CHumanizeSettings& settings)
{
    const int timing = std::clamp(settings.timing, 0, 24);
    const int velocity = std::clamp(settings.velocity, 0, 40);
    const std::int32_t measure = std::max(1, pattern.GetMeasureTicks());
    const std::int64_t last = std::int64_t{PatternTicks(pattern)} - 1;
    // Two draws for every selected note, whatever is kept, so that one note's settings do
    // not change what the next one draws: all are drawn first, in the notes' order, in a
    // loop of their own (the twister's state stays in registers there).
    std::size_t count = 0;
    if (!selection.IsEmpty()) {
        const CSelected selected(selection);
        for (const Note& note : pattern.notes)
            count += selected(note) ? 1 : 0;
    }
    std::vector<std::int16_t> draws(2 * count);
    {
        CGrooveRandom random(settings.seed);
        const CGrooveRandom::CSpan ticks(-timing, timing);
        const CGrooveRandom::CSpan louder(-velocity, velocity);
        for (std::size_t i = 0; i < draws.size(); i += 2) {
            draws[i] = static_cast<std::int16_t>(random.Draw(ticks));
            draws[i + 1] = static_cast<std::int16_t>(random.Draw(louder));
        }
    }
    const std::int16_t* draw = draws.data();
    CSteppedQuotient measures(static_cast<std::uint32_t>(measure));
    return Replace(pattern, selection, [&](const Note& note) {
        const int dt = *draw++;
        const int dv = *draw++;
        const bool keep = settings.keepMeasureStarts && measures.Floor(note.tick) == note.tick;
        const std::int64_t tick = keep ? note.tick : std::clamp<std::int64_t>(std::int64_t{note.tick} + dt, 0, last);
        return SPlace{tick, Velocity(note.velocity + dv)};
    });
}

CGrooveResult ShapeVelocity(CPattern& pattern, const CNoteSelection& selection, const CVelocitySettings& settings)
{
    const std::int64_t measure = std::max(1, pattern.GetMeasureTicks());
    // The ramp's span: of each row, or of the whole selection (index 256).
    std::array<std::int64_t, 257> first;
    std::array<std::int64_t, 257> last;
    first.fill(std::numeric_limits<std::int64_t>::max());
    last.fill(-1);
    if (settings.shape == EVelocityShape::kRamp) {
        const CSelected selected(selection);
        for (const Note& note : pattern.notes) {
            if (!selected(note))
                continue;
            const std::size_t span = settings.perRow ? note.note : 256;
            first[span] = std::min<std::int64_t>(first[span], note.tick);
            last[span] = std::max<std::int64_t>(last[span], note.tick);
        }
    }
    CGrooveRandom random(settings.seed);
    const CGrooveRandom::CSpan range(std::clamp(settings.low, 1, 127), std::clamp(settings.high, 1, 127));
    const std::int64_t grid = std::max(1, settings.gridTicks);
    const std::int64_t every = std::max(1, settings.every);
    return Replace(pattern, selection, [&](const Note& note) -> SPlace {
        std::int64_t v = note.velocity;
        switch (settings.shape) {
        case EVelocityShape::kSet:
            v = settings.value;
            break;
        case EVelocityShape::kScale:
            v = RoundedQuotient(v * std::clamp(settings.percent, 1, 400), 100);
            break;
        case EVelocityShape::kRamp: {
            const std::size_t span = settings.perRow ? note.note : 256;
            const std::int64_t length = last[span] - first[span];
            const std::int64_t at = note.tick - first[span];
            const std::int64_t rise = settings.end - settings.start;
            v = settings.start;
            if (length > 0)
                v += settings.curved ? RoundedQuotient(rise * at * at, length * length) : RoundedQuotient(rise * at, length);
            break;
        }
        case EVelocityShape::kAccent: {
            const std::int64_t inMeasure = note.tick % measure;
            if (inMeasure % grid == 0 && inMeasure / grid % every == 0)
                v += settings.accent;
            break;
        }
        case EVelocityShape::kRandom:
            v = random.Draw(range);
            break;
        }
        return {note.tick, Velocity(v)};
    });
}

CGrooveResult Nudge(CPattern& pattern, const CNoteSelection& selection, std::int32_t ticks)
{
    if (ticks == 0)
        return {};
    const std::int64_t end = PatternTicks(pattern);
    const CSelected selected(selection);
    for (const Note& note : pattern.notes) {
        const std::int64_t to = std::int64_t{note.tick} + ticks;
        if (selected(note) && (to < 0 || to >= end)) {
            CGrooveResult blocked;
            blocked.blocked = true;
            return blocked;
        }
    }
    return Replace(pattern, selection,
                   [&](const Note& note) { return SPlace{std::int64_t{note.tick} + ticks, note.velocity}; });
}

CGrooveResult Roll(CPattern& pattern, const CNoteSelection& selection, const CRollSettings& settings)
{
    const std::int64_t hits = std::clamp(settings.hits, 2, 8);
    const std::int64_t ramp = std::clamp(settings.ramp, -127, 127);
    // Each hit's velocity less the note's, and its place over a length of a grid step:
    // the same for every note.
    std::array<std::int64_t, 8> louder{};
    std::array<std::int64_t, 8> after{};
    for (std::int64_t i = 0; i < hits; ++i) {
        louder[static_cast<std::size_t>(i)] = RoundedQuotient(ramp * i, hits - 1);
        after[static_cast<std::size_t>(i)] = RoundedQuotient(i * settings.gridTicks, hits);
    }
    // Up to the row's next note: the next later tick of each note's number.
    std::vector<std::int64_t> next;
    if (settings.gridTicks <= 0) {
        next.resize(pattern.notes.size());
        std::array<std::int64_t, 256> later;
        later.fill(PatternTicks(pattern));
        std::size_t groupEnd = pattern.notes.size();
        for (std::size_t i = pattern.notes.size(); i-- > 0;) {
            if (i + 1 < pattern.notes.size() && pattern.notes[i].tick != pattern.notes[i + 1].tick) {
                for (std::size_t k = i + 1; k < groupEnd; ++k)
                    later[pattern.notes[k].note] = pattern.notes[k].tick;
                groupEnd = i + 1;
            }
            next[i] = later[pattern.notes[i].note];
        }
    }
    const auto count = static_cast<std::size_t>(hits);
    return AddMade(pattern, selection, true, count, [&](std::size_t index, const Note& note, auto add) {
        if (settings.gridTicks <= 0) {
            const std::int64_t length = next[index] - note.tick;
            for (std::size_t i = 0; i < count; ++i)
                after[i] = RoundedQuotient(static_cast<std::int64_t>(i) * length, hits);
        }
        for (std::size_t i = 0; i < count; ++i)
            add(note.tick + after[i], Velocity(note.velocity + louder[i]));
    });
}

CGrooveResult Flam(CPattern& pattern, const CNoteSelection& selection, const CFlamSettings& settings)
{
    const std::int64_t before = std::clamp(settings.ticks, 1, 24);
    const std::int64_t percent = std::clamp(settings.percent, 1, 100);
    return AddMade(pattern, selection, false, 1, [&](std::size_t, const Note& note, auto add) {
        add(note.tick - before, Velocity(RoundedQuotient(note.velocity * percent, 100)));
    });
}
