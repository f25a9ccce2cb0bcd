/*
 * Builds the built-in pattern and arrangement records from two compact tables instead of storing
 * them note by note. Grooves holds the step texts of each family, and Styles gives each style its
 * family, tempo, kit and step starts. For each style and part, PartLengths derives a length,
 * StyleNotes has a CNoteWriter turn groove lines, fills and crashes into notes, and MakeRecord
 * wraps them. BuildPatterns and BuildArranges walk Styles in the same order, because arrangements
 * refer to patterns by position alone. The two public getters build their list on the first call
 * and hand out that same list afterwards.
 */
#include "Editor/domain/presets/PresetTables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

// The style patterns are written as drum grooves: one line per drum over one
// 4/4 measure, a character per grid step ('X' accent, 'x' normal, 'o' ghost).
// Each style plays groove A in its intro, first variation, first fill and
// ending, groove B in its second variation and second fill. Pattern lengths
// follow the measures the style's arrangement gives each part, so that every
// part fills its steps exactly.

namespace {

enum Drum : std::uint8_t {
    Sticks = 31,
    Kick = 36,
    Snare = 38,
    FloorTom = 41,
    ClosedHat = 42,
    LowTom = 45,
    OpenHat = 46,
    MidTom = 48,
    Crash = 49,
    HighTom = 50,
    Ride = 51,
    Cowbell = 56,
};

struct CLine {
    Drum drum;
    const char* steps; // 16 steps for straight grooves, 12 for triplet grooves
};

// Family doubles as the index into Grooves, so its enumerators and the rows there must stay in the
// same order. grid is the number of steps in a measure, 16 or 12, and has to match the length of
// the step texts in both line sets.
struct CGroove {
    enum Family { Rock, HardRock, Heavy, Pop, Ballad, Blues, RnB, Jazz, Fusion, HipHop, Funk, House, Country, Other };
    int grid;
    std::array<CLine, 4> a;
    std::array<CLine, 4> b;
};

// Lines with an empty step text are unused.
constexpr CLine None{Kick, ""};

const std::array<CGroove, 14> Grooves{{
    /* Rock */ {16,
     {{{Kick, "X.......X.x....."}, {Snare, "....X.......X..."}, {ClosedHat, "X.x.x.x.X.x.x.x."}, None}},
     {{{Kick, "X.....x.X.x....."}, {Snare, "....X.......X..o"}, {ClosedHat, "X.x.x.x.X.x.x..."}, {OpenHat, "..............x."}}}},
    /* HardRock */ {16,
     {{{Kick, "X.x.....X.x.x..."}, {Snare, "....X.......X..."}, {ClosedHat, "X.X.X.X.X.X.X.X."}, None}},
     {{{Kick, "X.x.....X.x.x..."}, {Snare, "....X.......X..."}, {Ride, "X.x.X.x.X.x.X.x."}, None}}},
    /* Heavy */ {16,
     {{{Kick, "X.x.X.x.X.x.X.x."}, {Snare, "....X.......X..."}, {ClosedHat, "X...X...X...X..."}, None}},
     {{{Kick, "XxxxXxxxXxxxXxxx"}, {Snare, "....X.......X..."}, {Ride, "X...X...X...X..."}, None}}},
    /* Pop */ {16,
     {{{Kick, "X.....x.X......."}, {Snare, "....X.......X..."}, {ClosedHat, "X.x.x.x.X.x.x.x."}, None}},
     {{{Kick, "X.....x.X.x....."}, {Snare, "....X.......X..."}, {ClosedHat, "X.x.x.x.X.x.x..."}, {OpenHat, "..............x."}}}},
    /* Ballad */ {16,
     {{{Kick, "X.........x....."}, {Sticks, "........X......."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, None}},
     {{{Kick, "X.........x....."}, {Snare, "........X......."}, {Ride, "x.x.x.x.x.x.x.x."}, None}}},
    /* Blues */ {12,
     {{{Kick, "X.....X....."}, {Snare, "...X.....X.."}, {ClosedHat, "X.xX.xX.xX.x"}, None}},
     {{{Kick, "X....xX....."}, {Snare, "...X.....X.o"}, {Ride, "X.xX.xX.xX.x"}, None}}},
    /* RnB */ {16,
     {{{Kick, "X..x..x...x....."}, {Snare, "....X..o....X..."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, None}},
     {{{Kick, "X..x..x...x..x.."}, {Snare, "....X..o....X..o"}, {ClosedHat, "xoxoxoxoxoxoxo.."}, {OpenHat, "..............x."}}}},
    /* Jazz */ {12,
     {{{Ride, "X..X.xX..X.x"}, {ClosedHat, "...x.....x.."}, {Kick, "o..o..o..o.."}, None}},
     {{{Ride, "X..X.xX..X.x"}, {ClosedHat, "...x.....x.."}, {Snare, "..o.....o..x"}, {Kick, "o.....o....."}}}},
    /* Fusion */ {16,
     {{{Kick, "X.....x...x....."}, {Snare, "....X..o....X..o"}, {Ride, "X.xxX.xxX.xxX.xx"}, None}},
     {{{Kick, "X.....x...x....."}, {Snare, "....X..o....X..o"}, {Ride, "X.x.X.x.X.x.X.x."}, {Cowbell, "X...X...X...X..."}}}},
    /* HipHop */ {16,
     {{{Kick, "X.....X...X....."}, {Snare, "....X.......X..."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, None}},
     {{{Kick, "X..X......X..x.."}, {Snare, "....X.......X..."}, {ClosedHat, "x.x.x.x.x.x.x..."}, {OpenHat, "..............x."}}}},
    /* Funk */ {16,
     {{{Kick, "X..x..x...x..x.."}, {Snare, "....X..o.o..X..o"}, {ClosedHat, "XxxxXxxxXxxxXxxx"}, None}},
     {{{Kick, "X..x..x...x..x.."}, {Snare, "....X..o.o..X..o"}, {ClosedHat, "XxxxXxxxXxxxXx.."}, {OpenHat, "..............x."}}}},
    /* House */ {16,
     {{{Kick, "X...X...X...X..."}, {Snare, "....X.......X..."}, {OpenHat, "..x...x...x...x."}, None}},
     {{{Kick, "X...X...X...X..."}, {Snare, "....X.......X..."}, {OpenHat, "..x...x...x...x."}, {ClosedHat, "x.o.x.o.x.o.x.o."}}}},
    /* Country */ {16,
     {{{Kick, "X.......X......."}, {Snare, "o.o.X.o.o.o.X.o."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, None}},
     {{{Kick, "X...x...X...x..."}, {Snare, "o.o.X.o.o.o.X.o."}, {Ride, "x.x.x.x.x.x.x.x."}, None}}},
    /* Other */ {16,
     {{{Kick, "........X......."}, {Sticks, "........X......."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, None}},
     {{{Kick, "X..x..X...x....."}, {Cowbell, "X..X..X...X.X..."}, {ClosedHat, "x.x.x.x.x.x.x.x."}, {Snare, "....X.......X..."}}}},
}};

// starts holds the measure at which each of the nine ArrangeParts begins. The differences between
// neighbours become pattern lengths in PartLengths, so the values have to rise.
struct CStyle {
    // Padded with a blank where needed: five characters, "-" and a two-character part name make
    // eight, as in "POP1 -V1".
    const char* patternName; // five characters
    const char* arrangeName;
    CGroove::Family groove;
    std::uint8_t kit;
    std::uint16_t tempo;
    std::array<std::uint16_t, 9> starts;
};

// A style's position fixes its numbers: its patterns start at six times the index, and its
// arrangement has the index itself. Its rank within its family selects the variation in Varied.
// Inserting or moving a row therefore renumbers patterns and can change how later styles of that
// family sound. With fewer rows than PresetStyleCount, the rest would have null names.
const std::array<CStyle, PresetStyleCount> Styles{{
    {"ROCK1", "ROCK1", CGroove::Rock, 2, 1300, {0, 1, 3, 5, 7, 9, 11, 15, 18}},
    {"ROCK2", "ROCK2", CGroove::Rock, 2, 1300, {0, 2, 4, 6, 8, 10, 12, 16, 19}},
    {"ROCK3", "ROCK3", CGroove::Rock, 2, 1180, {0, 2, 5, 6, 9, 10, 14, 16, 19}},
    {"ROCK4", "ROCK4", CGroove::Rock, 2, 1180, {0, 4, 7, 8, 11, 12, 14, 18, 21}},
    {"ROCK5", "ROCK5", CGroove::Rock, 2, 1040, {0, 4, 7, 8, 11, 12, 14, 16, 19}},
    {"ROCK6", "ROCK6", CGroove::Rock, 1, 860, {0, 1, 8, 9, 16, 17, 21, 23, 26}},
    {"HdRc1", "HdRck1", CGroove::HardRock, 2, 1300, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"HdRc2", "HdRck2", CGroove::HardRock, 3, 980, {0, 2, 9, 10, 17, 18, 22, 24, 27}},
    {"HdRc3", "HdRck3", CGroove::HardRock, 2, 1260, {0, 4, 7, 8, 11, 12, 14, 19, 22}},
    {"HdRc4", "HdRck4", CGroove::HardRock, 2, 1200, {0, 3, 6, 7, 10, 11, 14, 17, 20}},
    {"HdRc5", "HdRck5", CGroove::HardRock, 2, 1180, {0, 1, 4, 5, 8, 9, 11, 12, 15}},
    {"HEVY1", "HEAVY1", CGroove::Heavy, 3, 2100, {0, 4, 10, 12, 18, 20, 24, 28, 31}},
    {"HEVY2", "HEAVY2", CGroove::Heavy, 3, 1200, {0, 2, 8, 10, 16, 18, 20, 22, 25}},
    {"HEVY3", "HEAVY3", CGroove::Heavy, 3, 1200, {0, 2, 8, 10, 16, 18, 20, 23, 26}},
    {"HEVY4", "HEAVY4", CGroove::Heavy, 2, 1620, {0, 2, 8, 10, 16, 18, 20, 23, 26}},
    {"HEVY5", "HEAVY5", CGroove::Heavy, 2, 1090, {0, 4, 7, 8, 11, 12, 14, 15, 18}},
    {"POP1 ", "POP1", CGroove::Pop, 2, 1180, {0, 2, 5, 6, 9, 10, 12, 16, 19}},
    {"POP2 ", "POP2", CGroove::Pop, 0, 1180, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP3 ", "POP3", CGroove::Pop, 2, 1180, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP4 ", "POP4", CGroove::Pop, 2, 1180, {0, 2, 5, 6, 9, 10, 12, 16, 19}},
    {"POP5 ", "POP5", CGroove::Pop, 2, 1400, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP6 ", "POP6", CGroove::Pop, 0, 960, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP7 ", "POP7", CGroove::Pop, 1, 660, {0, 3, 6, 7, 10, 11, 13, 15, 18}},
    {"POP8 ", "POP8", CGroove::Pop, 0, 1510, {0, 4, 7, 8, 15, 16, 20, 23, 26}},
    {"BALD1", "BALLAD1", CGroove::Ballad, 2, 700, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"BALD2", "BALLAD2", CGroove::Ballad, 1, 890, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
    {"BLUS1", "BLUES1", CGroove::Blues, 1, 1240, {0, 1, 4, 5, 8, 9, 12, 15, 18}},
    {"BLUS2", "BLUES2", CGroove::Blues, 0, 1920, {0, 4, 11, 12, 19, 20, 24, 28, 31}},
    {"BLUS3", "BLUES3", CGroove::Blues, 1, 1240, {0, 2, 9, 10, 17, 18, 22, 25, 28}},
    {"BLUS4", "BLUES4", CGroove::Blues, 0, 1480, {0, 4, 7, 8, 11, 12, 14, 16, 19}},
    {"R&B1 ", "R&B1", CGroove::RnB, 0, 1100, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"R&B2 ", "R&B2", CGroove::RnB, 0, 1540, {0, 2, 5, 6, 9, 10, 12, 17, 20}},
    {"R&B3 ", "R&B3", CGroove::RnB, 1, 1080, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"R&B4 ", "R&B4", CGroove::RnB, 0, 960, {0, 4, 11, 12, 19, 20, 24, 25, 28}},
    {"R&B5 ", "R&B5", CGroove::RnB, 0, 940, {0, 4, 7, 8, 11, 12, 14, 18, 21}},
    {"JAZZ1", "JAZZ1", CGroove::Jazz, 4, 1400, {0, 2, 4, 6, 8, 10, 12, 14, 17}},
    {"JAZZ2", "JAZZ2", CGroove::Jazz, 4, 1400, {0, 4, 6, 8, 10, 12, 14, 16, 19}},
    {"JAZZ3", "JAZZ3", CGroove::Jazz, 4, 1400, {0, 4, 11, 12, 19, 20, 24, 29, 32}},
    {"FUSN1", "FUSION1", CGroove::Fusion, 1, 1200, {0, 4, 11, 12, 19, 20, 24, 28, 31}},
    {"FUSN2", "FUSION2", CGroove::Fusion, 2, 1180, {0, 1, 4, 5, 8, 9, 11, 14, 17}},
    {"H.Hp1", "HipHop1", CGroove::HipHop, 5, 930, {0, 1, 8, 9, 16, 17, 21, 22, 25}},
    {"H.Hp2", "HipHop2", CGroove::HipHop, 8, 1020, {0, 2, 9, 10, 17, 18, 22, 24, 27}},
    {"FUNK ", "FUNK", CGroove::Funk, 5, 1100, {0, 1, 3, 5, 7, 9, 11, 12, 15}},
    {"HOUSE", "HOUSE", CGroove::House, 6, 1140, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"Cnty1", "Cntry1", CGroove::Country, 4, 1180, {0, 2, 5, 6, 9, 10, 12, 13, 16}},
    {"Cnty2", "Cntry2", CGroove::Country, 4, 1180, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
    {"Othr1", "Other1", CGroove::Other, 7, 960, {0, 1, 8, 9, 16, 17, 21, 23, 26}},
    {"Othr2", "Other2", CGroove::Other, 1, 1180, {0, 4, 6, 8, 10, 12, 14, 18, 21}},
    {"Othr3", "Other3", CGroove::Other, 2, 1250, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
}};

// In the order of Part, which serves as the index. The blank after E keeps that name at two
// characters like the others.
constexpr std::array<const char*, PresetPartsPerStyle> PartNames{"IN", "V1", "F1", "V2", "F2", "E "};
enum Part { Intro, Variation1, Fill1, Variation2, Fill2, Ending };
// The patterns an arrangement plays, as offsets into its style (-1: BREAK).
constexpr std::array<int, 9> ArrangeParts{Intro, Variation1, Fill1, Variation2, Fill2, Variation2, Ending, -1, Variation1};

// 384 divides evenly by both grids, giving 24 ticks a step for 16 and 32 for 12, and by the
// metronome denominators 1, 2, 4 and 8, so no hit is rounded.
constexpr int MeasureTicks = 384;
constexpr int BeatTicks = 96;

// Anything but 'X' and 'x' counts as a ghost note, so the caller has to skip '.' first, as Groove
// does.
std::uint8_t Velocity(char c)
{
    return c == 'X' ? 116 : c == 'x' ? 92 : 44;
}

// The largest number of measures, at most four, that divides every count.
int PartLength(std::initializer_list<int> counts)
{
    int common = 0;
    for (int count : counts)
        common = std::gcd(common, count);
    // HEAVY1's first variation lasts 6 measures: 4 does not divide it but 3 does, so a
    // three-measure pattern plays twice. Its second variation fills 6 measures and later 4, whose
    // common divisor 2 gives length 2. A count of 5 or 7 leaves only 1.
    for (int length = 4; length > 1; --length)
        if (common % length == 0)
            return length;
    return 1;
}

class CNoteWriter {
public:
    explicit CNoteWriter(int grid) : m_stepTicks(MeasureTicks / grid), m_grid(grid) {}

    void Add(int tick, Drum drum, std::uint8_t velocity)
    {
        m_notes.push_back({static_cast<std::uint32_t>(tick), 0, drum, velocity});
    }

    // One measure of the groove's lines from step `from` up to `to`.
    void Groove(const std::array<CLine, 4>& lines, int measure, int from, int to)
    {
        // The order of the lines decides which hit survives when two of them strike the same drum
        // on the same tick, because Take keeps the first.
        for (const CLine& line : lines) {
            const std::string_view steps(line.steps);
            for (int step = from; step < to && step < static_cast<int>(steps.size()); ++step)
                if (steps[step] != '.')
                    Add(measure * MeasureTicks + step * m_stepTicks, line.drum, Velocity(steps[step]));
        }
    }

    // A tom run down the kit from step `from` to the end of the measure, a
    // kick on every beat under it.
    void Fill(int measure, int from, bool reverse)
    {
        static constexpr std::array<Drum, 5> Toms{Snare, HighTom, MidTom, LowTom, FloorTom};
        const int stepsPerBeat = m_grid / 4;
        const int count = m_grid - from;
        for (int i = 0; i < count; ++i) {
            const int step = from + i;
            // The drum changes once a beat, counted from the start of the fill. On grid 16 a fill
            // from step 8 plays four steps on the snare and four on the high tom; reversed from
            // step 4 it plays floor tom, low tom and mid tom. The cap of 4 keeps the index inside
            // Toms.
            const int group = std::min(4, i / stepsPerBeat);
            const Drum drum = Toms[reverse ? 4 - group : group];
            // Rises from 70 on the first step to 120 on the last; with 8 steps the second one gets
            // 70 + 50 / 7 = 77. The max keeps a one-step fill from dividing by zero.
            const int velocity = 70 + 50 * i / std::max(1, count - 1);
            Add(measure * MeasureTicks + step * m_stepTicks, drum, static_cast<std::uint8_t>(velocity));
            if (step % stepsPerBeat == 0)
                Add(measure * MeasureTicks + step * m_stepTicks, Kick, 100);
        }
    }

    // Call it once, after the last Add: it moves the notes out of the writer. The explicit move is
    // needed because a plain return would copy a member.
    std::vector<CPattern::CNote> Take()
    {
        // unique compares neighbours only, so the sort has to come first, and it has to be stable
        // to keep equal hits in the order they were added. In JAZZ3 the hat line has become a
        // second ride line: on step 3 the ride's own 116 stays and the added 92 goes.
        std::stable_sort(m_notes.begin(), m_notes.end(), [](const CPattern::CNote& a, const CPattern::CNote& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.note < b.note;
        });
        // One hit per drum and tick: the first written (the groove's) stays.
        m_notes.erase(std::unique(m_notes.begin(), m_notes.end(),
                                  [](const CPattern::CNote& a, const CPattern::CNote& b) {
                                      return a.tick == b.tick && a.note == b.note;
                                  }),
                      m_notes.end());
        // Appended after sorting, so that it is last whatever tick it carries.
        m_notes.push_back(CPattern::CNote::EndRecord());
        return std::move(m_notes);
    }

    int Grid() const { return m_grid; }

private:
    std::vector<CPattern::CNote> m_notes;
    int m_stepTicks;
    int m_grid;
};

// Styles of one family differ by a kick on an off-beat and, for some, the
// ride in place of the closed hat.
std::array<CLine, 4> Varied(const std::array<CLine, 4>& lines, int member, int grid)
{
    // Indexed by member % 4. The empty first entry leaves a family's first style, and every fourth
    // after it, without an extra kick.
    static constexpr std::array<const char*, 4> ExtraKick16{"", ".......x........", "...x............",
                                                            ".............x.."};
    static constexpr std::array<const char*, 4> ExtraKick12{"", ".....x......", "..x.........", "...........x"};
    std::array<CLine, 4> varied = lines;
    if (member % 3 == 2)
        for (CLine& line : varied)
            if (line.drum == ClosedHat)
                line.drum = Ride;
    const char* extra = (grid == 12 ? ExtraKick12 : ExtraKick16)[static_cast<std::size_t>(member % 4)];
    // Takes the first unused line only. A groove with four written lines, such as Rock's second,
    // has no room and gets no extra kick.
    for (CLine& line : varied)
        if (line.steps[0] == '\0') {
            line = {Kick, extra};
            break;
        }
    return varied;
}

std::vector<CPattern::CNote> StyleNotes(const CStyle& style, int member, int part, int length)
{
    const CGroove& groove = Grooves[style.groove];
    CNoteWriter writer(groove.grid);
    const int grid = groove.grid;
    const int half = grid / 2;
    const bool useB = part == Variation2 || part == Fill2;
    const auto lines = Varied(useB ? groove.b : groove.a, member, grid);
    const int last = length - 1;
    for (int measure = 0; measure < length; ++measure) {
        // A one-measure intro is a count-in of four stick hits, the first louder, with no groove.
        if (part == Intro && length == 1) {
            for (int beat = 0; beat < 4; ++beat)
                writer.Add(beat * BeatTicks, Sticks, beat == 0 ? 110 : 90);
            continue;
        }
        // The ending closes on a single crash and kick after measures of groove A. With length 1
        // this hit is the whole pattern.
        if (part == Ending && measure == last) {
            writer.Add(measure * MeasureTicks, Crash, 120);
            writer.Add(measure * MeasureTicks, Kick, 120);
            continue;
        }
        int grooveEnd = grid;
        // In the last measure of a fill or of a longer intro, the groove gives way to a tom run.
        // That happens at half the measure, step 8 on grid 16, or after one beat, step 4, in a
        // second fill of two or more measures. Groove stops before grooveEnd and Fill starts on
        // it, so the two never overlap.
        if (measure == last && (part == Fill1 || part == Fill2 || part == Intro))
            grooveEnd = part == Fill2 && length > 1 ? grid / 4 : half;
        writer.Groove(lines, measure, 0, grooveEnd);
        if (grooveEnd < grid)
            writer.Fill(measure, grooveEnd, part == Fill2);
        if (measure == 0 && (part == Variation1 || part == Variation2))
            writer.Add(0, Crash, 110);
    }
    return writer.Take();
}

// A name that fills the field gets no terminator and a longer one is cut. notes must already close
// with the end record, since none is added here.
CPresetPatternRecord MakeRecord(const std::string& name, int timeSignature, int length,
                                std::vector<CPattern::CNote> notes)
{
    CPresetPatternRecord record{};
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
    record.timeSignature = timeSignature;
    record.length = length;
    record.notes = std::move(notes);
    return record;
}

// Counts 3 and 5 both belong to the second variation, which the arrangement plays twice, so its
// length has to divide both. Count 7 is the BREAK, which has its own one-measure pattern. The last
// step has no end and so no count. ROCK1's counts 1, 2, 2, 2, 2, 2, 4 give the lengths 1, 2, 2, 2,
// 2, 4.
std::array<int, PresetPartsPerStyle> PartLengths(const CStyle& style)
{
    std::array<int, 8> counts{};
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = style.starts[i + 1] - style.starts[i];
    return {PartLength({counts[0]}), PartLength({counts[1]}), PartLength({counts[2]}),
            PartLength({counts[3], counts[5]}), PartLength({counts[4]}), PartLength({counts[6]})};
}

// The push order is the numbering. It must agree with PresetFirstMetronome and PresetBreakPattern,
// which BuildArranges uses as indices: 49 * 6 = 294 and 294 + 32 = 326.
std::vector<CPresetPatternRecord> BuildPatterns()
{
    std::vector<CPresetPatternRecord> records;
    records.reserve(PresetBreakPattern + 1);
    for (std::size_t s = 0; s < Styles.size(); ++s) {
        const CStyle& style = Styles[s];
        // Counts the earlier styles of the same family, so HEAVY3 gets 2.
        const auto member = static_cast<int>(std::count_if(Styles.begin(), Styles.begin() + static_cast<std::ptrdiff_t>(s),
                                                           [&](const CStyle& other) { return other.groove == style.groove; }));
        const auto lengths = PartLengths(style);
        for (int part = 0; part < PresetPartsPerStyle; ++part)
            records.push_back(MakeRecord(std::string(style.patternName) + "-" + PartNames[part], 19,
                                         lengths[part], StyleNotes(style, member, part, lengths[part])));
    }
    // The low three bits of a code hold the numerator less one, the bits above them the
    // denominator's power of two. Code 19 is 2 * 8 + 3: numerator 4, denominator 1 << 2 = 4, with
    // beats at ticks 0, 96, 192 and 288. The style patterns above carry this same code for 4/4.
    for (int code = 0; code < 32; ++code) {
        int numerator = (code & 7) + 1;
        int denominator = 1 << (code / 8);
        std::vector<CPattern::CNote> notes;
        for (int beat = 0; beat < numerator; ++beat)
            notes.push_back({static_cast<std::uint32_t>(beat * MeasureTicks / denominator), 0,
                             static_cast<std::uint8_t>(beat == 0 ? 34 : 33), 100});
        notes.push_back(CPattern::CNote::EndRecord());
        records.push_back(MakeRecord("Metro", code, 1, std::move(notes)));
    }
    records.push_back(MakeRecord("BREAK", 19, 1, {CPattern::CNote::EndRecord()}));
    return records;
}

// Closes the steps with a record of filler values, so callers pass the playing steps only.
CPresetArrangeRecord MakeArrange(const char* name, std::uint8_t kit, std::vector<CPresetStepRecord> steps)
{
    CPresetArrangeRecord record{};
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, name, std::min(std::strlen(name), sizeof record.name));
    record.kitGroup = 0;
    record.kitNumber = kit;
    steps.push_back({0xFFFF, 0xFFFF, 0, 0xFF, 0xFFFF});
    record.steps = std::move(steps);
    return record;
}

std::vector<CPresetArrangeRecord> BuildArranges()
{
    std::vector<CPresetArrangeRecord> records;
    for (std::size_t i = 0; i < Styles.size(); ++i) {
        const CStyle& style = Styles[i];
        std::vector<CPresetStepRecord> steps;
        for (std::size_t k = 0; k < ArrangeParts.size(); ++k) {
            // Six times the style index plus the part: the second style's first fill is 1 * 6 + 2
            // = 8. The styles share one BREAK pattern.
            const int pattern = ArrangeParts[k] < 0 ? PresetBreakPattern
                                                    : static_cast<int>(i) * PresetPartsPerStyle + ArrangeParts[k];
            steps.push_back({style.starts[k], style.tempo, 0, 0, static_cast<std::uint16_t>(pattern)});
        }
        records.push_back(MakeArrange(style.arrangeName, style.kit, std::move(steps)));
    }
    // Pattern 294 + 19 = 313 is the metronome for code 19, which is 4/4.
    records.push_back(MakeArrange("Metro4/4", 0, {{0, 1200, 0, 0, PresetFirstMetronome + 19}}));
    return records;
}

} // namespace

const std::vector<CPresetPatternRecord>& GetPresetPatternRecords()
{
    // Built on first use, and only once even if several threads arrive together. The reference
    // stays valid until static objects are destroyed at exit.
    static const std::vector<CPresetPatternRecord> records = BuildPatterns();
    return records;
}

const std::vector<CPresetArrangeRecord>& GetPresetArrangeRecords()
{
    static const std::vector<CPresetArrangeRecord> records = BuildArranges();
    return records;
}
