// The built-in self tests: the generated test songs, the write-and-read cycles
// and the message walk-through.
#include "Editor/domain/selftest/DomainTest.h"
#include "Editor/domain/selftest/TestSongs.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "foundation/gt/FileSystem.h"
#include "platform/fakes/TempFolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

using Platform::EMessageAnswer;
using testing::HasSubstr;
using testing::Not;

// The cycle folders in the temporary folder, to see that none is left behind.
std::set<std::string> CycleFolders()
{
    std::set<std::string> folders;
    std::error_code error;
    // With the error code passed in, a folder that can't be opened yields an end iterator, so the
    // set comes back empty instead of the test throwing here.
    for (const auto& entry : std::filesystem::directory_iterator(GT::GetTempFolder(), error))
        if (entry.path().filename().string().starts_with("zte-selftest-"))
            folders.insert(entry.path().string());
    return folders;
}

// Gives each test a CZTTest that works on the fixture's preset, writes to a stream the test can
// read and clear, and has already listed its song infos.
class SelfTestTest : public CModelFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the next line hands the model's preset to the self
        // test by address.
        CModelFixture::SetUp();
        test.Setup(&model.GetPreset());
        test.SetTrace(&trace);
        test.AddSongInfos(infos);
        // The tests index infos from 0 to 5 unchecked. A failed assertion in SetUp makes gtest
        // skip the test body, so none of them reads past the end.
        ASSERT_EQ(infos.size(), 6u);
    }

    CZTTest test;
    std::ostringstream trace;
    CSongInfos infos;
};

TEST_F(SelfTestTest, TheTestSongsLookLikeSongsOfTheDevice)
{
    const char* names[] = {"<test-0>", "<test-1>", "<test-2>", "<test-3>", "<tick..>", "<cloneP>"};
    for (std::size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].name, names[i]);
        EXPECT_EQ(infos[i].folder, std::string("~/[") + names[i] + "]");
        EXPECT_TRUE(test.IsTestSong(infos[i]));
    }
    // Differs from a listed info in the protect flag alone, so a matching name and folder must not
    // be enough to count as a test song.
    CSong::CInfo other = infos[1];
    other.protect = true;
    EXPECT_FALSE(test.IsTestSong(other));
    CSong song;
    EXPECT_FALSE(test.ReadTestSong(other, song)) << "no test song has that info";

    CSong read(&model.GetPreset());
    // The folder check goes by the form of the path: a bracketed name under ~/ passes even when no
    // test song bears it.
    read.info.folder = "~/[anything]";
    EXPECT_TRUE(test.IsTestFolder(read));
    read.info.folder = "/media/ZT/QUORIX/ZT0/SONG0001.ZT0/";
    EXPECT_FALSE(test.IsTestFolder(read));
}

TEST_F(SelfTestTest, EachTestSongIsFilledAsItsKindRequires)
{
    CSong song;
    // The same song object serves all the reads below and is never cleared in between, so each
    // read has to replace what the one before left.
    ASSERT_TRUE(test.ReadTestSong(infos[1], song));
    EXPECT_EQ(song.info, infos[1]);
    EXPECT_EQ(song.preset, &model.GetPreset());
    ASSERT_EQ(song.patterns.size(), 100u);
    EXPECT_EQ(song.patterns[0].name, "Patt.001");
    // The note fields are tick, length, note number and velocity; the second note here has
    // velocity 0.
    EXPECT_EQ(song.patterns[23].notes, (std::vector<CPattern::CNote>{{0, 12, 46, 95}, {22, 12, 46, 0}}));
    EXPECT_EQ(song.arranges[4].name, "Arrange5");
    EXPECT_EQ(song.tones[199].Id, "Tone.200");
    for (const CDrumKit& kit : song.drumKits) {
        EXPECT_EQ(kit.notes.size(), 65u);
        EXPECT_EQ(kit.songTones, &song.tones) << "kits play the copy's own tones";
    }
    ASSERT_EQ(song.arranges[0].steps.size(), 2u);
    EXPECT_EQ(song.arranges[0].steps[0].measureCount, 998);

    ASSERT_TRUE(test.ReadTestSong(infos[2], song));
    ASSERT_EQ(song.patterns[3].notes.size(), 14u);
    EXPECT_EQ(song.patterns[3].notes.back().velocity, 127);
    EXPECT_EQ(song.patterns[3].length, 8);

    ASSERT_TRUE(test.ReadTestSong(infos[3], song));
    EXPECT_EQ(song.patterns[0].notes.size(), 4999u);
    EXPECT_EQ(song.patterns[0].length, 100);

    // Reading again gives the same song, not one filled twice.
    ASSERT_TRUE(test.ReadTestSong(infos[4], song));
    // The count after the first read is compared with the count after the second: 4895 both times,
    // where a song filled twice over would give 9790.
    const int records = song.patterns.CountNoteRecords(-1);
    ASSERT_TRUE(test.ReadTestSong(infos[4], song));
    EXPECT_EQ(song.patterns.CountNoteRecords(-1), records);
    EXPECT_EQ(records, 4895);
    ASSERT_EQ(song.arranges[0].steps.size(), 10u);
    EXPECT_EQ(song.arranges[0].steps[1].tempo, 900);
    EXPECT_EQ(song.arranges[0].steps[9].pattern, 96);

    ASSERT_TRUE(test.ReadTestSong(infos[5], song));
    EXPECT_TRUE(song.info.protect);
    // The clone is checked against fixed places in the preset: pattern 100 becomes 0, arrangement
    // 14 becomes 4 and drum kit 4 becomes 0.
    EXPECT_EQ(song.patterns[0].notes, model.GetPreset().patterns[100].notes);
    // A copy, so that normalising it leaves the preset alone. The song's steps are expected in
    // normalised form, which the preset's own need not have.
    CArrange expected = model.GetPreset().arranges[14];
    expected.Normalise();
    EXPECT_EQ(song.arranges[4].steps, expected.steps);
    EXPECT_EQ(song.drumKits[0].notes.size(), model.GetPreset().drumKits[4].notes.size());
    // The kit must point at the tones inside this song, not at those of the preset it was taken
    // from.
    EXPECT_EQ(song.drumKits[0].songTones, &song.tones);
    EXPECT_EQ(song.tones.size(), 200u);
}

TEST_F(SelfTestTest, TheCyclesPassAndLeaveNoFileBehind)
{
    // The cycles' folders go to a temporary folder of this test's own: other programs run
    // the cycles at the same time in the shared one.
    const Platform::CTempFolder temporary(ZTE_BINARY_DIR, "selftest-tmp");
    environment.Set("TMPDIR", temporary.Path());
    // Stops unless the new TMPDIR has taken effect, for otherwise both snapshots would list the
    // shared folder, where other programs' cycle folders come and go.
    ASSERT_EQ(GT::GetTempFolder(), temporary.Path());
    const std::set<std::string> before = CycleFolders();
    EXPECT_TRUE(test.Run()) << trace.str();
    EXPECT_THAT(trace.str(), Not(HasSubstr("differ")));
    // A run that did nothing would also leave no "differ" line, so this heading proves that the
    // cycles reached the drum kits.
    EXPECT_THAT(trace.str(), HasSubstr("-[after]-- drum kits"));
    EXPECT_EQ(CycleFolders(), before);
    EXPECT_FALSE(std::filesystem::exists("../test.tempPatterns"));

    // Reading test song 0 runs them instead of giving a song.
    trace.str("");
    CSong song;
    // False is also the answer for an unknown info, so only the trace, emptied just before, shows
    // that the cycles ran.
    EXPECT_FALSE(test.ReadTestSong(infos[0], song));
    EXPECT_THAT(trace.str(), HasSubstr("-[befor]-- patterns"));
}

TEST(SelfTestCompare, EveryDifferenceLeavesItsLine)
{
    CArrange a;
    a.steps = {MakeTestStep(0, 3, 1), MakeTestStep(3, 2, 1)};
    // Differs from the first arrangement in three places, and one call must report all three: the
    // comparison may not stop at the first difference.
    CArrange b = a;
    b.steps[1].measureCount = 4;
    b.kitGroup = 1;
    b.kitNumber = 2;
    CTone t1;
    t1.FileName = "SOUND001.ZT0";
    t1.Id = "songTone.001";
    CTone t2 = t1;
    t2.Id = "songTone.002";

    struct Case {
        const char* what;
        std::function<bool(std::ostream&)> compare;
        // The exact text expected, trailing blanks included. An empty string also means that the
        // comparison must return true.
        const char* lines;
    };
    // Unequal counts give the count line alone. In the last case tone 0 is equal and leaves
    // nothing, while tone 1 leaves its own line and then its index, counted from 0.
    const Case cases[] = {
        {"equal arrangements", [&](std::ostream& t) { return CIsEqual::Arranges(a, a, t); }, ""},
        {"arrangements", [&](std::ostream& t) { return CIsEqual::Arranges(a, b, t); },
         "differ MeasureCount() 2 <-> 4 \ndiffer KitGroup() 0 <-> 1 \ndiffer KitNumber() 0 <-> 2 \n"},
        {"step counts", [&](std::ostream& t) { CArrange c = a; c.steps.pop_back(); return CIsEqual::Arranges(a, c, t); },
         "differ CArrange::CMap count 2 <-> 1 \n"},
        {"arrangement counts",
         [&](std::ostream& t) { return CIsEqual::ArrangeLists(CArranges{a, a}, CArranges{a}, t); },
         "differ CArrange count 2 <-> 1 \n"},
        {"tones", [&](std::ostream& t) { return CIsEqual::Tones(t1, t2, t); },
         "differ Id() 'songTone.001' <-> 'songTone.002' \n"},
        {"tone counts", [&](std::ostream& t) { return CIsEqual::ToneLists(CTones{t1}, CTones{t1, t1}, t); },
         "differ CTone count 1 <-> 2 \n"},
        {"a differing tone", [&](std::ostream& t) { return CIsEqual::ToneLists(CTones{t1, t1}, CTones{t1, t2}, t); },
         "differ Id() 'songTone.001' <-> 'songTone.002' \n <--- tone 1 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stream for each case, so that no line of an earlier one is compared again.
        std::ostringstream trace;
        EXPECT_EQ(c.compare(trace), std::string(c.lines).empty());
        EXPECT_EQ(trace.str(), c.lines);
    }
}

TEST_F(SelfTestTest, TheMessageWalkThroughStopsAtTheFirstCancel)
{
    CDomainTest& domainTest = CDomainTest::GetInstance();
    domainTest.Setup(&model.GetPreset());
    // The cycles' trace goes to standard error here, as for a developer.
    box.answers = {EMessageAnswer::Ok, EMessageAnswer::Ok, EMessageAnswer::Cancel, EMessageAnswer::Ok};
    // Cancelling ends the walk but is no failure, so the result is still true.
    EXPECT_TRUE(domainTest.Run());
    // Four answers are queued and the third is Cancel: three boxes appear and the last Ok is left
    // over. Going on after the cancel would show a fourth.
    ASSERT_EQ(box.shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The boxes follow the message table from entry 0, each with the Japanese text, an empty
        // line and the English text.
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        EXPECT_EQ(box.shown[static_cast<std::size_t>(i)].text,
                  std::string(entry->japanese) + "\n\n" + entry->english);
        EXPECT_EQ(box.shown[static_cast<std::size_t>(i)].buttons, Platform::EMessageButtons::OkCancel);
        EXPECT_EQ(box.shown[static_cast<std::size_t>(i)].icon, Platform::EMessageIcon::Question);
    }
}

}  // namespace
