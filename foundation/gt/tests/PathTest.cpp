/*
 * Checks the GT path helpers against literal paths: splitting, trailing separators, valid names,
 * media types, separator conversion and absolute paths. The larger checks are tables whose loops
 * pass the path to the expectation message, so a failure names its row. The tests share no state
 * and can run in any order. Only the relative case of MakeAbsolutePath depends on the
 * surroundings, namely the working directory of the process.
 */
#include "foundation/gt/Path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// CPath cuts the file name at runs of dots; SplitPath splits at the last dot, a leading one
// too (".mid" is an extension without a title, where std::filesystem gives it none), and
// keeps the name whole.
TEST(Path, SplitsIntoFolderTitleAndExtension) {
    // For "a..b...c.mid" CPath gets the pieces a, b, c and mid: the last becomes the extension,
    // the others are joined by single dots to "a.b.c". SplitPath gives "a..b...c" for the same
    // name.
    const struct {
        const char* path;
        char separator;
        const char* folder;
        const char* title;
        const char* extension;
        const char* splitTitle;  // SplitPath's title, for '/' paths
    } cases[] = {
        {"/media/u/ZT/song.tar.gz", '/', "/media/u/ZT/", "song.tar", ".gz", "song.tar"},
        {"file..txt", '/', "", "file", ".txt", "file."},
        {"a..b...c.mid", '/', "", "a.b.c", ".mid", "a..b...c"},
        {"file.", '/', "", "file", ".", "file"},
        {".mid", '/', "", "", ".mid", ""},
        {".hidden.mid", '/', "", ".hidden", ".mid", ".hidden"},
        {"dir/..", '/', "dir/", "", ".", "."},
        {"Songs/SONG0001.ZT0/", '/', "Songs/SONG0001.ZT0/", "", "", ""},
        {"a//b.mid", '/', "a//", "b", ".mid", "b"},
        {"C:\\dir\\x.wav", '\\', "C:\\dir\\", "x", ".wav", nullptr},
        {"back\\slash/\"quo.ted\".wav", '/', "back\\slash/", "\"quo.ted\"", ".wav", "\"quo.ted\""},
        {"", '/', "", "", "", ""},
        // One token: the title is the name as it stands, not its escaped form.
        {"dir/back\\slash", '/', "dir/", "back\\slash", "", "back\\slash"},
        {"\"quoted\" name", '/', "", "\"quoted\" name", "", "\"quoted\" name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const GT::CPath path(c.path, c.separator);
        EXPECT_EQ(path.GetFolder(), c.folder);
        EXPECT_EQ(path.GetTitle(), c.title);
        EXPECT_EQ(path.GetExtension(), c.extension);
        // The file name is put together from title and extension, so for "a..b...c.mid" it is
        // "a.b.c.mid" and not the name as written in the path.
        EXPECT_EQ(path.GetFileName(), std::string(c.title) + c.extension);

        if (c.splitTitle) {
            // Starts non-empty, so the check below proves that SplitPath clears the drive rather
            // than leaving it alone.
            std::string drive = "x";
            std::string folder;
            std::string title;
            std::string extension;
            GT::SplitPath(c.path, &drive, &folder, &title, &extension);
            EXPECT_EQ(drive, "");
            // No character may get lost: the three parts put together must give the path back,
            // dots and separators included.
            EXPECT_EQ(folder + title + extension, c.path);
            EXPECT_EQ(title, c.splitTitle);
        }
    }
}

TEST(Path, SplitIntoArraysCutsLongPartsAndSkipsNullOutputs) {
    // The title must be longer than kMaxTitle - 1 characters, or nothing would be cut and the test
    // would prove nothing.
    const std::string longTitle(400, 't');
    char folder[GT::kMaxFolder];
    char title[GT::kMaxTitle];
    char extension[GT::kMaxExtension];
    GT::SplitPathSz(("/d/" + longTitle + ".wav").c_str(), nullptr, folder, title, extension);
    EXPECT_STREQ(folder, "/d/");
    // kMaxTitle counts the terminating null, which leaves kMaxTitle - 1 characters of text.
    EXPECT_EQ(std::string(title), longTitle.substr(0, GT::kMaxTitle - 1));
    EXPECT_STREQ(extension, ".wav");
    // The buffer still holds "/d/" from the call above, so this shows that a null path empties the
    // outputs it is given.
    GT::SplitPathSz(nullptr, nullptr, folder, nullptr, nullptr);
    EXPECT_STREQ(folder, "");
}

TEST(Path, TrailingSeparators) {
    // The columns are the results of SetTrailingBackslash with true, then with false, and of
    // StripTrailingBackslash. The last two differ only for the root.
    const struct {
        const char* path;
        const char* added;
        const char* removed;
        const char* stripped;
    } cases[] = {
        {"/", "/", "/", ""},  // the root keeps its separator unless stripped
        {"/media/u/ZT/", "/media/u/ZT/", "/media/u/ZT", "/media/u/ZT"},
        {"/media/u/ZT", "/media/u/ZT/", "/media/u/ZT", "/media/u/ZT"},
        {"", "/", "", ""},
        {"dir\\", "dir\\/", "dir\\", "dir\\"},  // a backslash is a name character here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::SetTrailingBackslash(c.path, true), c.added) << c.path;
        EXPECT_EQ(GT::SetTrailingBackslash(c.path, false), c.removed) << c.path;
        EXPECT_EQ(GT::StripTrailingBackslash(c.path), c.stripped) << c.path;
    }
    std::string text = "a,";
    GT::AppendIfMissing(text, ',');
    EXPECT_EQ(text, "a,");
    GT::RemoveTrailingChar(text, ',');
    // The second call finds no comma at the end and must leave "a" alone.
    GT::RemoveTrailingChar(text, ',');
    EXPECT_EQ(text, "a");
}

TEST(Path, ValidPathsAndNames) {
    for (const char* path : {"/", "C:", "a:b", "dir\\\\file", "\\\\server\\share", "relative"}) {
        EXPECT_TRUE(GT::IsValidPath(path)) << path;
    }
    EXPECT_FALSE(GT::IsValidPath(""));
    // The explicit length of 8 keeps the null character inside the string; built from the literal
    // alone it would end at "/tmp/a".
    EXPECT_FALSE(GT::IsValidPath(std::string("/tmp/a\0b", 8)));

    for (const char* name : {"Song 1", "kick,snare", "\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0"}) {
        EXPECT_TRUE(GT::IsValidFileName(name)) << name;
    }
    // A file name is held to more than a path: separators and colons are refused here, and so is a
    // leading dot.
    for (const char* name : {"", ".hidden", "a\"b", "a*b", "a/b", "a:b", "a<b", "a>b", "a?b", "a\\b", "a|b"}) {
        EXPECT_FALSE(GT::IsValidFileName(name)) << name;
    }
    EXPECT_FALSE(GT::IsValidFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(GT::IsValidListName("Kit A"));
    // The same name passes as a file name above; a list name may hold neither a comma nor a
    // semicolon.
    EXPECT_FALSE(GT::IsValidListName("kick,snare"));
    EXPECT_FALSE(GT::IsValidListName("kick;snare"));

    EXPECT_TRUE(GT::IsShortcutPath("Manual.LNK"));
    // The dot counts, not a title before it: ".lnk" is a shortcut, "lnk" is not.
    EXPECT_TRUE(GT::IsShortcutPath(".lnk"));
    EXPECT_FALSE(GT::IsShortcutPath("lnk"));
    EXPECT_FALSE(GT::IsShortcutPath("Manual.pdf"));
}

TEST(Path, MediaTypesByExtension) {
    // Type 8 is the answer for whatever is not recognised, which includes an extension given
    // without its dot.
    const std::pair<const char*, int> cases[] = {
        {".wav", 0}, {".WAV", 0}, {".aif", 1}, {".AIFF", 1}, {".mp3", 2}, {".mid", 3}, {".bmp", 4}, {".jpg", 5},
        {".jpe", 5}, {".JPEG", 5}, {".png", 6}, {".gif", 7}, {".tif", 8}, {"", 8}, {"wav", 8},
    };
    for (const auto& [extension, type] : cases) {
        EXPECT_EQ(GT::GetMediaFileType(extension), type) << extension;
    }
    // Going back from a type gives one extension, though ".aiff" has type 1 too; 8 and numbers out
    // of range give an empty text.
    EXPECT_EQ(GT::GetMediaFileExtension(1), ".aif");
    EXPECT_EQ(GT::GetMediaFileExtension(8), "");
    EXPECT_EQ(GT::GetMediaFileExtension(-1), "");
    EXPECT_EQ(GT::GetMediaFileTypeOfPath("/home/u/Kick.Snare.Wav"), 0);
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(GT::GetMediaFileTypeOfPath("/home/u.wav/noext"), 8);
}

TEST(Path, ConvertsSeparatorsAndMakesPathsAbsolute) {
    EXPECT_EQ(GT::ConvertPathSeparators("C:\\a\\b/c", true), "C:/a/b/c");
    EXPECT_EQ(GT::ConvertPathSeparators("/a/b", false), "\\a\\b");
    // UTF-8 text never carries these bytes inside a character.
    const std::string japanese = "\xe8\xa1\xa8/\xe3\x82\xbd";
    EXPECT_EQ(GT::ConvertPathSeparators(japanese, false), "\xe8\xa1\xa8\\\xe3\x82\xbd");

    EXPECT_EQ(GT::MakeAbsolutePath("/a/./b/../c"), "/a/c");
    EXPECT_EQ(GT::MakeAbsolutePath("x/y"), (std::filesystem::current_path() / "x/y").string());
    // An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(GT::MakeAbsolutePath(""), "");
}

}  // namespace
