/*
 * Exercises the two settings stores through the INI text they share. The in-memory store is fed
 * and inspected as text, which shows how names are matched and how loosely hand-written input is
 * parsed. The file store is checked by writing with one object and reading with another, so that
 * values have to pass through the disk, and by looking at the permissions and neighbouring files a
 * write leaves behind. The last test sets environment variables and checks the path derived from
 * them.
 */
#include "platform/Settings.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>

namespace {

TEST(Settings, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    Platform::CMemorySettings settings;
    // The first write fixes the spelling that is stored. The second finds the same entry without
    // regard to case and replaces only its value, and the third joins the existing section, so the
    // text has one header and two entries.
    settings.Write("AudioOut", "DeviceName", "first");
    settings.Write("AUDIOOUT", "devicename", "second");
    settings.Write("audioout", "Rate", "44100");
    std::string value;
    ASSERT_TRUE(settings.Read("audioOut", "DEVICENAME", value));
    EXPECT_EQ(value, "second");
    EXPECT_EQ(settings.ToIniText(), "[AudioOut]\nDeviceName=second\nRate=44100\n");
    // A marker value shows that a failed Read leaves the caller's string alone, so a default
    // placed there beforehand survives.
    value = "untouched";
    EXPECT_FALSE(settings.Read("AudioOut", "Missing", value));
    EXPECT_FALSE(settings.Read("Missing", "Rate", value));
    EXPECT_EQ(value, "untouched");
}

TEST(Settings, AnyTextRoundTripsThroughTheFile) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "settings");
    const std::string path = folder / "Quorix/Editor.ini";
    // A line of the form name=value would lose or misread these without escaping: line breaks and
    // blanks at the ends of a value, names that look like a header or a comment, and an equals
    // sign within a name. The byte string is given its length, 12, because construction from a
    // plain literal would stop at the NUL after three characters.
    const std::pair<std::string, std::string> cases[] = {
        {"Plain", "C:/Songs/SONG0001.ZT0"},
        {"Backslash", "a\\b\\\\c\\x41"},
        {"Blanks", "  padded\t "},
        {"Lines", "one\ntwo\r\nthree"},
        {"Empty", ""},
        {"Syntax", "[not a section]=still a value;#"},
        {"Bytes", std::string("nul\0byte\x7f\xe3\x81\x82", 12)},
        {"name=with=equals", "v"},
        {"[Bracketed]", "v"},
        {";Comment-like", "v"},
        {" spaced name ", "v"},
    };
    {
        Platform::CIniSettingsFile file(path);
        for (const auto& [entry, value] : cases) {
            ASSERT_TRUE(file.Write("Mixed Section", entry, value)) << entry;
        }
        ASSERT_TRUE(file.Write("[Odd]=Section", "Entry", "x"));
    }
    // A second object has to load everything from the file; asking the first one could be answered
    // from its memory.
    Platform::CIniSettingsFile reread(path);
    for (const auto& [entry, value] : cases) {
        std::string got;
        // The section is asked for in capitals, so matching without case must also hold for names
        // loaded from the file.
        ASSERT_TRUE(reread.Read("MIXED SECTION", entry, got)) << entry;
        EXPECT_EQ(got, value) << entry;
    }
    std::string got;
    ASSERT_TRUE(reread.Read("[odd]=section", "entry", got));
    EXPECT_EQ(got, "x");

    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 077 keeps the group and other bits. Mode 0600 gives 0, while 0644 would leave 044
    // and fail.
    EXPECT_EQ(info.st_mode & 077, 0u) << "settings are the user's own";
    ASSERT_EQ(::stat((folder / "Quorix").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(Settings, WritingTheFileRemovesItsLeftoverTemporariesOnly) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "settings-leftovers");
    const std::string otherProcess = std::to_string(::getpid() + 1);
    // Writes of earlier runs, killed before they took the file's place.
    const std::vector<std::string> leftovers = {".Editor.ini." + otherProcess + ".0.tmp", ".Editor.ini.x1Y2z3.tmp"};
    // Near misses that a loose pattern would delete: .Editor.ini.*.tmp, for instance, also matches
    // .Editor.ini.1.tmp.
    const std::vector<std::string> others = {
        ".Other.ini." + otherProcess + ".0.tmp", // another file's
        ".Editor.ini.tmp", ".Editor.ini.1.tmp", "Editor.ini." + otherProcess + ".0.tmp", ".Editor.ini.x1Y2z3.tmp~",
    };
    for (const std::string& name : leftovers) {
        folder.Write("Quorix/" + name, "partial");
    }
    for (const std::string& name : others) {
        folder.Write("Quorix/" + name, "kept");
    }
    const std::string outside = folder.Write("outside", "kept");
    // The name has the form of a leftover, but it is a symbolic link. It must stay, and the file
    // it points to must keep its content.
    const std::string link = folder / ("Quorix/.Editor.ini." + otherProcess + ".9.tmp");
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);

    Platform::CIniSettingsFile file(folder / "Quorix/Editor.ini");
    ASSERT_TRUE(file.Write("Section", "Entry", "value"));
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(folder / ("Quorix/" + name))) << name;
    }
    for (const std::string& name : others) {
        EXPECT_EQ(Platform::ReadWholeFile(folder / ("Quorix/" + name)), "kept") << name;
    }
    // is_symlink looks at the link itself and does not follow it.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Platform::ReadWholeFile(outside), "kept");
}

TEST(Settings, HandWrittenFilesAreReadLeniently) {
    Platform::CMemorySettings settings;
    // Blanks and the carriage return around a name or value are dropped, so the first Left reads
    // as 10. The second [window] header continues the first section, and lines without a usable
    // name or equals sign are passed over.
    settings.FromIniText(
        "orphan=before any section\n"
        "; comment\n"
        "# comment\n"
        "[Window]\r\n"
        "  Left = 10 \r\n"
        "left=20\n"
        "no equals sign\n"
        "=no name\n"
        "Path=C:\\Songs\\x4\n"
        "[window]\n"
        "Top=5\n"
        "[unclosed\n"
        "Width=7\n");
    std::string value;
    // An entry ahead of the first header is not given to the section that follows it.
    EXPECT_FALSE(settings.Read("Window", "orphan", value));
    ASSERT_TRUE(settings.Read("Window", "Left", value));
    EXPECT_EQ(value, "10");  // the first of repeated names holds
    ASSERT_TRUE(settings.Read("Window", "Path", value));
    EXPECT_EQ(value, "C:\\Songs\\x4");  // backslashes that are no escape of ours stay
    ASSERT_TRUE(settings.Read("Window", "Top", value));
    EXPECT_EQ(value, "5");
    ASSERT_TRUE(settings.Read("Window", "Width", value));  // "[unclosed" is no header
    EXPECT_EQ(value, "7");
}

TEST(Settings, ApplicationPathFollowsXdgConfigHome) {
    Platform::CEnvironmentVariablesScope environment;
    environment.Set("XDG_CONFIG_HOME", "/cfg/home/");
    // The variable ends in a slash, which must not be doubled in the path.
    EXPECT_EQ(Platform::ApplicationSettingsPath("Quorix", "ZT-315MX Rhythm Editor"),
              "/cfg/home/Quorix/ZT-315MX Rhythm Editor.ini");
    // A slash within either name becomes an underscore, so a name can neither add a folder level
    // nor climb out: "../x" turns into the single folder ".._x".
    EXPECT_EQ(Platform::ApplicationSettingsPath("../x", "a/b"), "/cfg/home/.._x/a_b.ini");
    environment.Set("XDG_CONFIG_HOME", "relative");  // ignored, as the XDG rules say
    environment.Set("HOME", "/home/someone");
    EXPECT_EQ(Platform::ApplicationSettingsPath("Quorix", "T"), "/home/someone/.config/Quorix/T.ini");
}

}  // namespace
