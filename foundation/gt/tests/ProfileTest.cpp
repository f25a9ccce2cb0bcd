/*
 * Tests the profile functions, the version check built on them, the language string table and the
 * timeout table. The profile functions take no settings argument: they work on whatever settings
 * object a CSettingsScope has put in place, which the fixture does for its tests. The timeout
 * table gets its time in the same way through a CClockScope, so the test moves the clock by hand
 * and never sleeps.
 */
#include "foundation/gt/LanguageStringTable.h"
#include "foundation/gt/Profile.h"
#include "foundation/gt/TimeoutTable.h"
#include "foundation/gt/Version.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeSettings.h"
#include "platform/fakes/TempFolder.h"

#include <ZteVersion.h>
#include <gtest/gtest.h>

namespace {

// Gives each test its own settings object. The order of the members matters: m_scope refers to
// m_settings, so it must be constructed after it and destroyed before it.
class GtProfile : public ::testing::Test {
protected:
    Platform::CMemorySettings m_settings;
    Platform::CSettingsScope m_scope{m_settings};
};

TEST_F(GtProfile, IntegersAreDecimalTextAndReadLikeToLong) {
    GT::WriteProfileInt("Audio", "Latency", -25);
    std::string stored;
    ASSERT_TRUE(m_settings.Read("audio", "LATENCY", stored));
    EXPECT_EQ(stored, "-25");
    EXPECT_EQ(GT::GetProfileInt("AUDIO", "latency", 7), -25);

    // An entry that exists never gives the default: "abc" and the empty text read as 0, not 99.
    // Digits count up to the first character that does not fit, so "12abc" is 12, and a 0x prefix
    // is read as hexadecimal.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12abc", 12}, {"abc", 0}, {"", 0}, {" 42", 42}, {"0x10", 16}, {"2147483647", 2147483647},
    };
    for (const auto& [text, value] : cases) {
        GT::WriteProfileString("Audio", "Value", text);
        EXPECT_EQ(GT::GetProfileInt("Audio", "Value", 99), value) << text;
    }
    EXPECT_EQ(GT::GetProfileInt("Audio", "Missing", 99), 99);
    EXPECT_EQ(GT::GetProfileString("Missing", "Entry", "fallback"), "fallback");
}

TEST_F(GtProfile, SectionsAndEntriesWithMixedCaseRoundTripThroughTheIniFile) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "profile");
    const std::string path = folder / "Quorix/ZT-315MX Rhythm Editor.ini";
    {
        Platform::CIniSettingsFile file(path);
        // Takes the place of the fixture's settings until the block ends, so the writes go to the
        // file.
        Platform::CSettingsScope scope(file);
        GT::WriteProfileString("FileDialog", "InitialDirectory", "/home/u/Tones");
        GT::WriteProfileString("filedialog", "InitialFileName", "Kick 01.wav");
        GT::WriteProfileInt("FILEDIALOG", "InitialFilterIndex", 2);
        GT::WriteProfileString("MainFrame", "Placement", "10,20,650,500");
    }
    // A second object on the same path, made after the first has gone, so the reads below see only
    // what reached the disk.
    Platform::CIniSettingsFile file(path);
    Platform::CSettingsScope scope(file);
    EXPECT_EQ(GT::GetProfileString("fileDIALOG", "initialdirectory", ""), "/home/u/Tones");
    EXPECT_EQ(GT::GetProfileString("FileDialog", "INITIALFILENAME", ""), "Kick 01.wav");
    EXPECT_EQ(GT::GetProfileInt("FileDialog", "InitialFilterIndex", 0), 2);
    EXPECT_EQ(GT::GetProfileString("mainframe", "placement", ""), "10,20,650,500");
    // The spelling written first stays: the entries written under "filedialog" and "FILEDIALOG"
    // join the [FileDialog] section instead of opening their own.
    EXPECT_EQ(Platform::ReadWholeFile(path),
              "[FileDialog]\nInitialDirectory=/home/u/Tones\nInitialFileName=Kick 01.wav\nInitialFilterIndex=2\n\n"
              "[MainFrame]\nPlacement=10,20,650,500\n");
}

TEST_F(GtProfile, ProfilePathsNameSectionAndEntry) {
    GT::CIniProfile& profile = GT::CIniProfile::GetInstance();
    profile.WriteInt("Window/Left", 10);
    // Without a '/' the path serves as both section and entry, so this is the entry Window in the
    // section Window.
    profile.WriteString("Window", "whole");
    EXPECT_EQ(GT::GetProfileInt("Window", "Left", 0), 10);
    EXPECT_EQ(GT::GetProfileString("Window", "Window", ""), "whole");
    EXPECT_EQ(profile.GetString("window/WINDOW", ""), "whole");
    EXPECT_EQ(profile.GetInt("Window/Top", -1), -1);
    profile.WriteString("A/B/C", "x");  // only the first '/' separates
    EXPECT_EQ(GT::GetProfileString("A", "B/C", ""), "x");
}

TEST_F(GtProfile, VersionChangesUntilStored) {
    const std::string version = GT::GetExeVersionString("FileVersion");
    EXPECT_EQ(version, std::to_string(ZteVersion::kMajor) + "." + std::to_string(ZteVersion::kMinor) + "." +
                           std::to_string(ZteVersion::kPatch) + "." + std::to_string(ZteVersion::kBuild));
    // Nothing is stored yet, and a missing version counts as a changed one.
    EXPECT_TRUE(GT::IsVersionChanged()) << "first run";
    GT::StoreVersionInProfile();
    EXPECT_EQ(GT::GetStoredVersion(), version);
    EXPECT_FALSE(GT::IsVersionChanged());
    // Any stored text other than the current version counts as a change, an older one included.
    GT::WriteProfileString("Version", "FileVersion", "0.9.0.0");
    EXPECT_TRUE(GT::IsVersionChanged());

    int numbers[4] = {-1, -1, -1, -1};
    // ProductVersion separates its four numbers with commas, where FileVersion uses dots. The
    // result must be 4, or some of the numbers would still be -1.
    ASSERT_EQ(std::sscanf(GT::GetInstanceVersionString("ProductVersion").c_str(), "%d,%d,%d,%d", &numbers[0],
                          &numbers[1], &numbers[2], &numbers[3]),
              4);
    EXPECT_EQ(numbers[0], ZteVersion::kMajor);
    EXPECT_EQ(GT::GetExeVersionString("ProductName"), ZteVersion::kApplicationTitle);
    EXPECT_FALSE(GT::GetExeVersionString("LegalCopyright").empty());
    EXPECT_EQ(GT::GetExeVersionString("NoSuchName"), "");
}

TEST(LanguageStringTable, GivesTheTextOfTheSelectedLanguageWithoutFallingBack) {
    GT::CLanguageStringTable table;
    table.SetString(0, 28, "Not connected.");
    table.SetString(1, 28, "\xe6\x8e\xa5\xe7\xb6\x9a\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe"
                           "\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82");
    table.SetString(0, 29, "English only.");
    EXPECT_EQ(table.GetString(28), "Not connected.");
    // Text 29 exists in language 0 only, and the table is complete only when both languages have
    // the same texts.
    EXPECT_FALSE(table.IsComplete());

    table.SetLanguage(GT::CLanguageStringTable::kJapanese);
    EXPECT_EQ(table.GetString(28), "\xe6\x8e\xa5\xe7\xb6\x9a\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81"
                                   "\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82");
    // A text missing in the selected language comes back empty, even though language 0 has it.
    EXPECT_EQ(table.GetString(29), "");
    EXPECT_EQ(table.GetStringOf(0, 29), "English only.");
    table.SetLanguage(2);  // not a language: ignored
    EXPECT_EQ(table.GetLanguage(), GT::CLanguageStringTable::kJapanese);
    EXPECT_EQ(table.GetStringOf(5, 28), "");
    for (const int notALanguage : {-1, 2}) {  // neither stored nor removed anywhere
        table.SetString(notALanguage, 30, "nowhere");
        table.RemoveString(notALanguage, 28);
    }
    EXPECT_EQ(table.GetStringOf(0, 30), "");
    EXPECT_EQ(table.GetStringOf(1, 30), "");
    EXPECT_EQ(table.GetStringOf(0, 28), "Not connected.");

    table.SetString(1, 29, "\xe8\x8b\xb1\xe8\xaa\x9e");
    EXPECT_TRUE(table.IsComplete());
    table.SetString(1, 29, "replaced");
    EXPECT_EQ(table.GetString(29), "replaced");
    table.RemoveString(1, 29);
    EXPECT_EQ(table.GetString(29), "");
    table.Clear();
    EXPECT_EQ(table.GetStringOf(0, 28), "");
    // An empty table lacks nothing in either language, so it counts as complete.
    EXPECT_TRUE(table.IsComplete());
}

TEST(TimeoutTable, MeasuresAcrossTheClockWrap) {
    // The clock starts 0x100 ticks before the 32-bit count wraps, so advancing it by 0x200 takes
    // it to 0x100, a smaller number than at the start.
    Platform::CFakeClock clock(0xFFFFFF00u);
    Platform::CClockScope scope(clock);
    GT::CTimeoutTable table;
    EXPECT_TRUE(table.IsExpired(0)) << "never started";
    EXPECT_EQ(table.GetRemaining(0), 0);
    EXPECT_EQ(table.GetElapsed(0), 0);

    table.Start(0, 1000);
    table.Start(1, 100);
    clock.Advance(0x200);  // the tick count wraps here
    EXPECT_EQ(table.GetElapsed(0), 0x200);
    // 1000 - 512 leaves 488 ticks. Timer 1 had only 100, so its remaining time below is -412: it
    // goes negative and does not stop at 0.
    EXPECT_EQ(table.GetRemaining(0), 1000 - 0x200);
    EXPECT_FALSE(table.IsExpired(0));
    EXPECT_TRUE(table.IsExpired(1));
    EXPECT_EQ(table.GetRemaining(1), 100 - 0x200);

    table.Restart(1);
    EXPECT_FALSE(table.IsExpired(1));
    table.Restart(7);  // unknown: ignored
    EXPECT_TRUE(table.IsExpired(7));
    clock.Advance(1000);
    // By now both timers have run out, timer 0 after 1512 ticks. One call starts them again, each
    // with its own duration.
    table.Restart(GT::CTimeoutTable::kAll);
    EXPECT_EQ(table.GetRemaining(0), 1000);
    table.Remove(0);
    // A removed timer is like one never started: expired. Timer 1 must not be touched by the
    // removal.
    EXPECT_TRUE(table.IsExpired(0));
    EXPECT_FALSE(table.IsExpired(1));
    table.Remove(GT::CTimeoutTable::kAll);
    EXPECT_TRUE(table.IsExpired(1));
}

}  // namespace
