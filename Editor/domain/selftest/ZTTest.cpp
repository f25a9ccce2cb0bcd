/*
 * Offers six test songs and checks the song file formats by writing lists out and reading them
 * back. Setup has to run first to create and name the songs. AddSongInfos then lists them, and
 * ReadTestSong finds one by its info and fills it on demand, except that the first one starts Run
 * instead. Run sends patterns, arrangements and kits through WriteAndRead in a temporary folder
 * and hands originals and copies to the CIsEqual functions, which describe differences in the
 * trace.
 */
#include "Editor/domain/selftest/ZTTest.h"

#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/selftest/TestSongs.h"
#include "Editor/domain/medium/ZtFile.h"
#include "foundation/gt/FileSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

namespace {

// The position is the song's index throughout: the two constants below and the cases in
// FillTestSong depend on this order.
const char* const TestSongNames[AZTTest::TestSongCount] = {"<test-0>", "<test-1>", "<test-2>",
                                                           "<test-3>", "<tick..>", "<cloneP>"};
constexpr int TickSong = 4;
constexpr int ClonePresetSong = 5;

// One report line in the trace, printf-formatted like the rest of the program's diagnostics.
void TraceLine(std::ostream& trace, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 511 characters is cut. The attribute on the declaration lets the compiler check the
// values, from parameter 3 on, against the format in parameter 2.
void TraceLine(std::ostream& trace, const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    trace << line;
}

// Lists of different sizes are reported by their counts alone, without comparing items. Otherwise
// the loop goes on after a mismatch, so that one run names each differing item. compare writes its
// details first and itemLine adds the index after them; itemLine may be null. The numbers are
// passed as int, so both formats must use %d.
template <typename List, typename Compare>
bool CompareLists(const List& a, const List& b, const char* countLine, const char* itemLine, std::ostream& trace,
                  Compare compare)
{
    if (a.size() != b.size()) {
        TraceLine(trace, countLine, static_cast<int>(a.size()), static_cast<int>(b.size()));
        return false;
    }
    bool equal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!compare(a[i], b[i], trace)) {
            if (itemLine)
                TraceLine(trace, itemLine, static_cast<int>(i));
            equal = false;
        }
    }
    return equal;
}

// A private folder for the cycle files: a fixed path could be a planted link
// or another user's file.
class CCycleFolder {
public:
    CCycleFolder()
    {
        std::string pattern = GT::GetTempFolder();
        if (!pattern.empty() && pattern.back() != '/')
            pattern += '/';
        pattern += "zte-selftest-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // it creates the folder for the current user alone. On failure m_path stays empty, which
        // Run checks.
        if (::mkdtemp(pattern.data()))
            m_path = pattern + "/";
    }
    ~CCycleFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            // The overload with an error code reports a failed removal there instead of throwing
            // out of the destructor.
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    // A copy would delete the folder while the other object still used it.
    CCycleFolder(const CCycleFolder&) = delete;
    CCycleFolder& operator=(const CCycleFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Writes the list as a new song file followed by "<dummy/>", then reads it
// back through the reader; the file's header comes first, as on the medium.
template <typename File, typename List>
bool WriteAndRead(const std::string& path, std::uint64_t size, const List& list, List& readBack,
                  const std::function<bool(std::ostream&, const List&)>& write,
                  const std::function<bool(std::istream&, List&)>& read)
{
    // Zeros at the full written size, so stretches that nothing writes to end up as zeros in the
    // file.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::stringstream image(bytes, std::ios::in | std::ios::out | std::ios::binary);
    // The position returns to 0 after the header, so write starts from the beginning of the file.
    // The first failing step ends the cycle with false.
    if (!WriteZtHeader(File(), image) || !image.seekp(0) || !write(image, list))
        return false;
    {
        // The inner scope closes the file before it is opened again for reading. Flushing first
        // turns a failed write, for example on a full disk, into a false result here.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << image.str() << "<dummy/>";
        if (!out.flush())
            return false;
    }
    std::ifstream in(path, std::ios::binary);
    return in && read(in, readBack);
}

}  // namespace

// ---- Comparisons ---------------------------------------------------------------------------------------------

bool CIsEqual::Steps(const CArrange::CMap& a, const CArrange::CMap& b, std::ostream& trace)
{
    bool equal = true;
    if (a.measureCount != b.measureCount) {
        TraceLine(trace, "differ MeasureCount() %d <-> %d \n", a.measureCount, b.measureCount);
        equal = false;
    }
    if (a.start != b.start || a.pattern != b.pattern || a.tempo != b.tempo || a.bank != b.bank) {
        TraceLine(trace, "differ CArrange::CMap %d/%d/%d/%d <-> %d/%d/%d/%d \n", a.start, a.pattern, a.tempo, a.bank,
                  b.start, b.pattern, b.tempo, b.bank);
        equal = false;
    }
    return equal;
}

bool CIsEqual::Arranges(const CArrange& a, const CArrange& b, std::ostream& trace)
{
    bool equal = true;
    if (a.steps.size() != b.steps.size()) {
        TraceLine(trace, "differ CArrange::CMap count %d <-> %d \n", static_cast<int>(a.steps.size()),
                  static_cast<int>(b.steps.size()));
        equal = false;
    } else {
        // The call stands before "&& equal" so that it runs, and reports, even after an earlier
        // step has differed.
        for (std::size_t i = 0; i < a.steps.size(); ++i)
            equal = Steps(a.steps[i], b.steps[i], trace) && equal;
    }
    if (a.kitGroup != b.kitGroup) {
        TraceLine(trace, "differ KitGroup() %d <-> %d \n", a.kitGroup, b.kitGroup);
        equal = false;
    }
    if (a.kitNumber != b.kitNumber) {
        TraceLine(trace, "differ KitNumber() %d <-> %d \n", a.kitNumber, b.kitNumber);
        equal = false;
    }
    if (a.name != b.name) {
        TraceLine(trace, "differ Name() '%s' <-> '%s' \n", a.name.c_str(), b.name.c_str());
        equal = false;
    }
    return equal;
}

bool CIsEqual::ArrangeLists(const CArranges& a, const CArranges& b, std::ostream& trace)
{
    return CompareLists(a, b, "differ CArrange count %d <-> %d \n", " <--- arrange %d \n", trace, &Arranges);
}

bool CIsEqual::Patterns(const CPattern& a, const CPattern& b, std::ostream& trace)
{
    bool equal = true;
    if (a.name != b.name) {
        TraceLine(trace, "differ Name() '%s' <-> '%s' \n", a.name.c_str(), b.name.c_str());
        equal = false;
    }
    if (a.length != b.length || a.timeSignature != b.timeSignature) {
        TraceLine(trace, "differ Length() %d/%d <-> %d/%d \n", a.length, a.timeSignature, b.length, b.timeSignature);
        equal = false;
    }
    if (a.notes.size() != b.notes.size()) {
        TraceLine(trace, "differ CPattern::CNote count %d <-> %d \n", static_cast<int>(a.notes.size()),
                  static_cast<int>(b.notes.size()));
        equal = false;
    } else if (a.notes != b.notes) {
        // The notes are compared as a whole, so the line gives no index.
        TraceLine(trace, "differ CPattern::CNote \n");
        equal = false;
    }
    return equal;
}

bool CIsEqual::PatternLists(const CPatterns& a, const CPatterns& b, std::ostream& trace)
{
    return CompareLists(a, b, "differ CPattern count %d <-> %d \n", " <--- pattern %d \n", trace, &Patterns);
}

bool CIsEqual::DrumKits(const CDrumKit& a, const CDrumKit& b, std::ostream& trace)
{
    // The file holds names of eight characters padded with blanks, and one
    // record for each of the notes 24 to 88: a note without a record is a
    // blank record there.
    const auto trimmed = [](std::string name) {
        // Zeros at the end count as padding as well as blanks. The trace line below still prints
        // the names untrimmed.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        return name;
    };
    bool equal = true;
    if (trimmed(a.name) != trimmed(b.name)) {
        TraceLine(trace, "differ Name() '%s' <-> '%s' \n", a.name.c_str(), b.name.c_str());
        equal = false;
    }
    const CDrumKit::CNote blank;
    for (int n = CDrumKit::FirstNote; n < CDrumKit::FirstNote + CDrumKit::NoteCount; ++n) {
        const CDrumKit::CNote* x = a.FindNote(n);
        const CDrumKit::CNote* y = b.FindNote(n);
        const CDrumKit::CNote& p = x ? *x : blank;
        const CDrumKit::CNote& q = y ? *y : blank;
        if (p.choke != q.choke || p.toneGroup != q.toneGroup || p.tone != q.tone || p.pan != q.pan ||
            p.level != q.level) {
            TraceLine(trace, "differ CDrumKit::CNote %d \n", n);
            equal = false;
        }
    }
    return equal;
}

bool CIsEqual::DrumKitLists(const CDrumKits& a, const CDrumKits& b, std::ostream& trace)
{
    return CompareLists(a, b, "differ CDrumKit count %d <-> %d \n", " <--- drum kit %d \n", trace, &DrumKits);
}

bool CIsEqual::Tones(const CTone& a, const CTone& b, std::ostream& trace)
{
    bool equal = true;
    if (a.FileName != b.FileName) {
        TraceLine(trace, "differ FileName() '%s' <-> '%s' \n", a.FileName.c_str(), b.FileName.c_str());
        equal = false;
    }
    if (a.Id != b.Id) {
        TraceLine(trace, "differ Id() '%s' <-> '%s' \n", a.Id.c_str(), b.Id.c_str());
        equal = false;
    }
    return equal;
}

bool CIsEqual::ToneLists(const CTones& a, const CTones& b, std::ostream& trace)
{
    return CompareLists(a, b, "differ CTone count %d <-> %d \n", " <--- tone %d \n", trace, &Tones);
}

// ---- Test songs ----------------------------------------------------------------------------------------------

AZTTest::AZTTest() = default;
AZTTest::~AZTTest() = default;

std::ostream& AZTTest::Trace() const
{
    return m_trace ? *m_trace : std::cerr;
}

// FillTestSong reads through the stored pointer later, so the preset has to stay alive as long as
// songs are asked for. A second call starts over with new songs. They get only names, tone ids and
// infos here; the notes come when a song is requested.
void AZTTest::Setup(CPreset* preset)
{
    m_preset = preset;
    m_songs.clear();
    for (int kind = 0; kind < TestSongCount; ++kind) {
        CSong song(preset);
        NameTestSong(song);
        for (std::size_t i = 0; i < song.tones.size(); ++i)
            song.tones[i].Id = FormatNumbered("Tone.", static_cast<int>(i) + 1);
        song.info.SetName(TestSongNames[kind]);
        // IsTestFolder recognises test songs by this beginning. The first folder becomes
        // "~/[<test-0>]".
        song.info.folder = std::string("~/[") + TestSongNames[kind] + "]";
        m_songs.push_back(song);
    }
}

void AZTTest::AddSongInfos(CSongInfos& infos) const
{
    for (const CSong& song : m_songs)
        infos.push_back(song.info);
}

// Fills a copy, so the stored song stays as Setup left it and each call starts from the same
// state. index is not checked and must lie between 0 and 5; 0 has no case and adds no content.
CSong AZTTest::FillTestSong(int index) const
{
    CSong song = m_songs[static_cast<std::size_t>(index)];
    switch (index) {
    case 1: FillTestSong1(song); break;
    case 2: FillTestSong2(song); break;
    case 3: FillTestSong3(song); break;
    case TickSong: FillTickSong(song); break;
    case ClonePresetSong:
        // Without a preset nothing is cloned, but the song still gets its free tone slots and the
        // protect mark.
        if (m_preset)
            FillClonePresetSong(song, *m_preset);
        // The song's own tone list has every slot free: the cloned kits play
        // the preset's tones. The copy below binds them to this list.
        song.tones.assign(CSong::ToneCount, CTone());
        song.info.protect = true;
        break;
    default: break;
    }
    // Has to come after the filling, so that the steps just written are covered. Run does the same
    // to the arrangements it reads back, and the two must match.
    for (CArrange& arrange : song.arranges)
        arrange.Normalise();
    return song;
}

// Returns true only once song has been filled. The first test song acts as a switch: choosing it
// runs the self test, whose result is visible in the trace alone, and returns false with song
// untouched.
bool AZTTest::ReadTestSong(const CSong::CInfo& info, CSong& song)
{
    for (std::size_t i = 0; i < m_songs.size(); ++i) {
        if (!(m_songs[i].info == info))
            continue;
        if (i == 0) {
            Run();
            return false;
        }
        // The copy binds its kits to its own tone list.
        song = FillTestSong(static_cast<int>(i));
        return true;
    }
    return false;
}

// Looks at the folder text only, while IsTestSong compares the whole info with those that Setup
// made.
bool AZTTest::IsTestFolder(const CSong& song) const
{
    return song.info.folder.starts_with("~/[");
}

bool AZTTest::IsTestSong(const CSong::CInfo& info) const
{
    for (const CSong& song : m_songs)
        if (song.info == info)
            return true;
    return false;
}

// Each cycle runs whatever the one before it gave, so a single call covers the three file types.
// The result is true only if all three lists came back equal.
bool AZTTest::Run()
{
    std::ostream& trace = Trace();
    if (m_songs.size() != TestSongCount) {
        trace << "self test: Setup has not run \n";
        return false;
    }
    // Has to live through the three cycles, since its destructor removes their files when Run
    // returns.
    CCycleFolder folder;
    if (folder.Path().empty()) {
        trace << "self test: no folder for the cycle files \n";
        return false;
    }
    // The fullest lists the test songs have: the tick song's patterns and
    // arrangements, the cloned preset's kits.
    const CSong ticks = FillTestSong(TickSong);
    const CSong clone = FillTestSong(ClonePresetSong);

    CPatterns patterns;
    trace << "-[befor]-- patterns \n";
    // False here means that writing or reading failed. The comparison is then skipped, so "after"
    // is followed by no line about differences.
    bool patternsEqual = WriteAndRead<CPatternFile, CPatterns>(folder.Path() + "test.tempPatterns",
                                                             CPatternFile::WrittenSize, ticks.patterns, patterns,
                                                             WritePatternFile, ReadPatternFile);
    trace << "-[after]-- patterns \n";
    patternsEqual = patternsEqual && CIsEqual::PatternLists(ticks.patterns, patterns, trace);

    CArranges arranges;
    trace << "-[befor]-- arranges \n";
    bool arrangesEqual = WriteAndRead<CArrangeFile, CArranges>(folder.Path() + "test.tempArranges",
                                                             CArrangeFile::WrittenSize, ticks.arranges, arranges,
                                                             WriteArrangeFile, ReadArrangeFile);
    // FillTestSong has normalised the originals, so the copies need the same step before they can
    // be compared.
    for (CArrange& arrange : arranges)
        arrange.Normalise();
    trace << "-[after]-- arranges \n";
    arrangesEqual = arrangesEqual && CIsEqual::ArrangeLists(ticks.arranges, arranges, trace);

    CDrumKits kits;
    trace << "-[befor]-- drum kits \n";
    // With fewer than nine kits in the preset, nothing was cloned and the cycle runs on the kits
    // that NameTestSong prepared.
    bool kitsEqual = WriteAndRead<CDrumKitFile, CDrumKits>(folder.Path() + "test.tempDrumKits",
                                                         CDrumKitFile::WrittenSize, clone.drumKits, kits,
                                                         WriteDrumKitFile, ReadDrumKitFile);
    trace << "-[after]-- drum kits \n";
    kitsEqual = kitsEqual && CIsEqual::DrumKitLists(clone.drumKits, kits, trace);

    return patternsEqual && arrangesEqual && kitsEqual;
}
