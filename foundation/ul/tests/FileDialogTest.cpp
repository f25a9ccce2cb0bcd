/*
 * Checks the file dialog class on three levels: filter texts and constructor values alone, DoModal
 * against a fake that records each request and plays back scripted answers, and DoModal with a
 * real QFileDialog. The Load calls read starting values from in-memory settings and also bind the
 * keys under which DoModal writes the outcome back, so a second dialog built the same way shows
 * what the first one stored. Answers for the fake have to be queued before DoModal, and a dialog
 * with no answer waiting comes back as cancelled. For the Qt dialog an action is scheduled first,
 * because DoModal blocks until that action closes it.
 */
#include "foundation/ul/Dialog.h"
#include "foundation/ul/FileDialog.h"
#include "platform/Settings.h"
#include "platform/QtTranslations.h"
#include "platform/fakes/FakeFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using UL::CFileDialogA;
using UL::CFileFilter;

TEST(FileFilterTest, DescriptionsEndInFilesAndPatternsGetTheirStar) {
    struct Case {
        const char* description;
        const char* pattern;
        const char* shownDescription;
        const char* shownPattern;
    };
    // The word "Files" is added only when the description does not already end in it, so "Files"
    // alone stays as it is. The star is added only to a pattern that starts with a bare dot.
    const std::array<Case, 4> cases{{
        {"Files", "*.mid", "Files", "*.mid"},
        {"MIDI", ".mid", "MIDI Files", "*.mid"},
        {"Standard MIDI Files", "*.mid", "Standard MIDI Files", "*.mid"},
        {"Wave", "*.wav;*.aif", "Wave Files", "*.wav;*.aif"},
    }};
    for (const Case& c : cases) {
        const CFileFilter filter(c.description, c.pattern);
        EXPECT_EQ(filter.GetDescription(), c.shownDescription);
        EXPECT_EQ(filter.GetPattern(), c.shownPattern);
    }
    // Each filter contributes "description (pattern)|pattern|", and one more bar closes the list,
    // hence the double bar at the end.
    EXPECT_EQ(CFileFilter::MakeFilterText({{"Standard MIDI Files", "*.mid"}, {"All Files", "*.*"}}),
              "Standard MIDI Files (*.mid)|*.mid|All Files (*.*)|*.*||");
}

// Without a title the dialog is "Open" or "Save As", also where Qt's own texts are Japanese.
TEST(FileDialogTest, TheDefaultCaptionIsTheSameInEveryLanguage) {
    ASSERT_TRUE(Platform::InstallQtTranslations("ja"));
    EXPECT_EQ(CFileDialogA(true).GetTitle(), "Open");
    EXPECT_EQ(CFileDialogA(false, "mid", "", 0, "", nullptr).GetTitle(), "Save As");
    EXPECT_EQ(CFileDialogA(true, "mid", "", 0, "", "Import").GetTitle(), "Import");
    Platform::InstallQtTranslations("");
}

TEST(FileDialogTest, ConstructorDefaults) {
    // These two flags come back from GetFlags whatever was passed to the constructor or to
    // SetFlags, so every expectation below adds them.
    const std::uint32_t always = UL::kOfnExplorer | UL::kOfnEnableHook;
    const CFileDialogA nulls(true);
    EXPECT_EQ(nulls.GetFilter(), "All Files (*.*)|*.*|");
    EXPECT_EQ(nulls.GetTitle(), "Open");
    EXPECT_EQ(nulls.GetFlags(), UL::kOfnHideReadOnly | UL::kOfnFileMustExist | UL::kOfnEnableSizing | always);

    // Passing 0 as flags selects a default set by direction: saving gets the overwrite prompt and
    // the existing path, opening gets the existing file. The leading dot of ".mid" is dropped from
    // the extension.
    const CFileDialogA save(false, ".mid", "song", 0, "", nullptr);
    EXPECT_EQ(save.GetFilter(), "");  // an empty character string stays empty
    EXPECT_EQ(save.GetTitle(), "Save As");
    EXPECT_EQ(save.GetDefaultExtension(), "mid");
    EXPECT_EQ(save.GetInitialFileName(), "song");
    EXPECT_EQ(save.GetFlags(),
              UL::kOfnHideReadOnly | UL::kOfnOverwritePrompt | UL::kOfnPathMustExist | UL::kOfnEnableSizing | always);

    // Nonzero flags replace the default set instead of adding to it, so hide-read-only and sizing
    // are absent from the result.
    const CFileDialogA texts(true, std::string("wav"), std::string(), UL::kOfnAllowMultiSelect, std::string(),
                             std::string());
    EXPECT_EQ(texts.GetFilter(), "All Files (*.*)|*.*|");  // an empty text string gets the default
    EXPECT_EQ(texts.GetTitle(), "Open");
    EXPECT_EQ(texts.GetFlags(), UL::kOfnAllowMultiSelect | always);

    const CFileDialogA filters(true, ".mid", "", 0, std::vector<CFileFilter>{{"MIDI", ".mid"}}, "Import");
    EXPECT_EQ(filters.GetFilter(), "MIDI Files (*.mid)|*.mid||");
    EXPECT_EQ(filters.GetTitle(), "Import");

    CFileDialogA set(true);
    // The setters store what they get and do not fall back to constructor defaults: a null title
    // reads back as "", not as "Open", and a null filter does not become "All Files".
    const char* none = nullptr;
    set.SetTitle(none);
    set.SetFilter(none);
    set.SetFileName(none);
    set.SetInitialDirectory("/songs");
    set.SetDefaultExtension(".wav");
    set.SetFlags(UL::kOfnReadOnly);
    EXPECT_EQ(set.GetTitle(), "");
    EXPECT_EQ(set.GetFilter(), "");
    EXPECT_EQ(set.GetInitialFileName(), "");
    EXPECT_EQ(set.GetInitialDirectory(), "/songs");
    EXPECT_EQ(set.GetDefaultExtension(), "wav");
    EXPECT_EQ(set.GetFlags(), UL::kOfnReadOnly | always);
}

class ScriptedFileDialogTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the installed pointer already refers to a
    // finished object.
    ScriptedFileDialogTest() { Platform::InstallSettings(&settings); }
    // The destructor body runs before the members are destroyed, so the installed pointer is
    // cleared while the settings still exist.
    ~ScriptedFileDialogTest() override { Platform::InstallSettings(nullptr); }

    // Starts from a marker that no test stores, so an entry that was never written is not mistaken
    // for one stored as an empty string, as long as Read leaves the value alone when it finds
    // nothing.
    std::string Stored(const char* entry) {
        std::string value = "<missing>";
        settings.Read("MIDI", entry, value);
        return value;
    }
    // The last argument of each Load call is the fallback for a key with no stored value. All
    // three keys have to be bound here, since DoModal stores only under bound keys.
    CFileDialogA MidiDialog() {
        CFileDialogA dialog(true, ".mid", "", 0,
                            std::vector<CFileFilter>{{"Standard MIDI Files", "*.mid"}, {"Wave", "*.wav;*.aif"}});
        dialog.LoadInitialDirectory("MIDI", "InitialDirectory", "/start");
        dialog.LoadFileName("MIDI", "InitialFileName", "");
        dialog.LoadFilterIndex("MIDI", "InitialFilterIndex", 1);
        return dialog;
    }

    Platform::CMemorySettings settings;
    Platform::CFakeFileDialogs fake;
    // Declared after the fake it refers to, so it is destroyed first and never outlives it.
    Platform::CFileDialogsScope scope{fake};
};

TEST_F(ScriptedFileDialogTest, RequestCarriesFiltersFolderAndFlags) {
    // Filter positions count from 1 in the settings and in GetFilterIndex, but from 0 in the
    // request: the stored "2" arrives below as 1 and means the Wave filter.
    settings.Write("MIDI", "InitialFilterIndex", "2");
    CFileDialogA dialog = MidiDialog();
    EXPECT_EQ(dialog.DoModal(), UL::kIdCancel);
    ASSERT_EQ(fake.requests.size(), 1u);
    // Used only until the next DoModal, which appends another request and could move the earlier
    // ones if they are stored contiguously.
    const Platform::FileDialogRequest& request = fake.requests[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.folder, "/start");
    EXPECT_EQ(request.defaultSuffix, "mid");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_FALSE(request.multiSelect);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "Standard MIDI Files (*.mid)");
    EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.mid"});
    EXPECT_EQ(request.filters[1].patterns, (std::vector<std::string>{"*.wav", "*.aif"}));

    // The empty literal is a character string and stays empty, so this request has no filters. The
    // std::string arguments further down take the default instead and give one filter, "*.*".
    CFileDialogA save(false, "", "", 0, "", "");
    save.DoModal();
    EXPECT_TRUE(fake.requests[1].confirmOverwrite);
    EXPECT_FALSE(fake.requests[1].open);
    EXPECT_TRUE(fake.requests[1].filters.empty());
    CFileDialogA all(false, std::string(), std::string(), 0, std::string());
    all.DoModal();
    ASSERT_EQ(fake.requests[2].filters.size(), 1u);
    EXPECT_EQ(fake.requests[2].filters[0].patterns, std::vector<std::string>{"*.*"});
}

TEST_F(ScriptedFileDialogTest, OkStoresFolderFileNameAndFilterIndex) {
    // An answer holds the folders visited, then whether the user accepted, the chosen paths and
    // the filter position counted from 0. Position 1 here becomes filter index 2 below.
    fake.answers.push_back({{"/songs"}, {true, {"/songs/take..one.mid"}, 1}});
    CFileDialogA dialog = MidiDialog();
    EXPECT_EQ(dialog.DoModal(), UL::kIdOk);
    EXPECT_EQ(dialog.GetPathName(), "/songs/take..one.mid");
    EXPECT_EQ(dialog.GetFileName(), "take..one.mid");
    // Title and extension split at the last dot only, so the two dots inside the name survive. The
    // folder path keeps its closing slash, whereas the stored folder has none.
    EXPECT_EQ(dialog.GetFileTitle(), "take..one");
    EXPECT_EQ(dialog.GetFileExt(), "mid");
    EXPECT_EQ(dialog.GetFolderPath(), "/songs/");
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    EXPECT_EQ(Stored("InitialDirectory"), "/songs");
    EXPECT_EQ(Stored("InitialFileName"), "take..one.mid");
    EXPECT_EQ(Stored("InitialFilterIndex"), "2");

    // The stored values are offered next time.
    CFileDialogA again = MidiDialog();
    again.DoModal();
    EXPECT_EQ(fake.requests.back().folder, "/songs");
    EXPECT_EQ(fake.requests.back().fileName, "take..one.mid");
    EXPECT_EQ(fake.requests.back().filterIndex, 1);
}

TEST_F(ScriptedFileDialogTest, CancelKeepsTheLastFolderAndIndexButNotTheName) {
    settings.Write("MIDI", "InitialFileName", "old.mid");
    // The user goes to "/a", then "/b", and cancels on the second filter. The last folder and
    // index 2 are still stored, while the path getters stay empty and the earlier file name is
    // left alone.
    fake.answers.push_back({{"/a", "/b"}, {false, {}, 1}});
    CFileDialogA dialog = MidiDialog();
    EXPECT_EQ(dialog.DoModal(), UL::kIdCancel);
    EXPECT_EQ(dialog.GetPathName(), "");
    EXPECT_EQ(dialog.GetFolderPath(), "");
    EXPECT_EQ(Stored("InitialDirectory"), "/b");
    EXPECT_EQ(Stored("InitialFileName"), "old.mid");
    EXPECT_EQ(Stored("InitialFilterIndex"), "2");

    // Without profile keys nothing is written.
    CFileDialogA unbound(true);
    unbound.DoModal();
    EXPECT_EQ(Stored("InitialDirectory"), "/b");
}

TEST_F(ScriptedFileDialogTest, PathPartsOfOddNames) {
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* ext;
        const char* folder;
    };
    // Only dots after the last slash count, so the one in "/x.y/" does not start an extension. A
    // path without a slash has an empty folder.
    const std::array<Case, 4> cases{{
        {"/x/.hidden", ".hidden", "", "hidden", "/x/"},  // a leading dot starts the extension
        {"/x/noext", "noext", "noext", "", "/x/"},
        {"/x.y/file.tar.gz", "file.tar.gz", "file.tar", "gz", "/x.y/"},
        {"relative.wav", "relative.wav", "relative", "wav", ""},
    }};
    for (const Case& c : cases) {
        // One answer is queued right before the DoModal that uses it, which keeps the cases apart.
        fake.answers.push_back({{}, {true, {c.path}, 0}});
        CFileDialogA dialog(true);
        ASSERT_EQ(dialog.DoModal(), UL::kIdOk);
        EXPECT_EQ(dialog.GetFileName(), c.name) << c.path;
        EXPECT_EQ(dialog.GetFileTitle(), c.title) << c.path;
        EXPECT_EQ(dialog.GetFileExt(), c.ext) << c.path;
        EXPECT_EQ(dialog.GetFolderPath(), c.folder) << c.path;
    }
    // A closing slash is added only where it is missing, so the root folder does not turn into
    // "//".
    EXPECT_EQ(UL::MakeFolderCaption("Open", "/home/songs"), "Open - /home/songs/");
    EXPECT_EQ(UL::MakeFolderCaption("Open", "/"), "Open - /");
}

// The real Qt dialog, driven from inside its own event loop.
class QtFileDialogTest : public ::testing::Test {
protected:
    // Failures are reported with EXPECT because the fatal ASSERT macros return from the function,
    // which a constructor does not allow. The file has to exist on disk since the open dialog asks
    // for an existing one.
    QtFileDialogTest() {
        Platform::InstallSettings(&settings);
        EXPECT_TRUE(QDir(root.path()).mkpath("Songs"));
        QFile file(root.filePath("Songs/take.mid"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ~QtFileDialogTest() override { Platform::InstallSettings(nullptr); }

    // Runs the action on the file dialog once it is open.
    static void WhenOpen(std::function<void(QFileDialog&)> action) {
        // Schedule this before DoModal: the zero timer fires only once an event loop runs, which
        // is then the dialog's own. The action has to accept or reject the dialog, or DoModal does
        // not return. Callers may capture locals by reference because they are still inside
        // DoModal when it runs.
        QTimer::singleShot(0, [action] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            action(*dialog);
        });
    }
    // Binds only the folder, so the filter choice and file name of one dialog do not carry over to
    // the next.
    CFileDialogA WaveDialog() {
        CFileDialogA dialog(true, "", "", 0, std::string("Wave Files (*.wav;*.aif)|*.wav;*.aif|MIDI (*.mid)|*.mid||"));
        dialog.LoadInitialDirectory("Tone", "InitialDirectory", root.path().toStdString());
        return dialog;
    }

    QTemporaryDir root{QString::fromUtf8(ZTE_BINARY_DIR) + QStringLiteral("/ul-filedialog-XXXXXX")};
    Platform::CMemorySettings settings;
};

TEST_F(QtFileDialogTest, ChosenFileAndFolderAreOfferedNextTime) {
    const QString songs = root.filePath("Songs");
    QString caption;
    QStringList nameFilters;
    WhenOpen([&](QFileDialog& dialog) {
        // Caption and filters are copied out before the folder changes, so the check below sees
        // the dialog as it opened, on the root folder.
        caption = dialog.windowTitle();
        nameFilters = dialog.nameFilters();
        dialog.setDirectory(songs);
        dialog.selectNameFilter(dialog.nameFilters().at(1));
        dialog.selectFile(root.filePath("Songs/take.mid"));
        // QFileDialog makes accept protected while QDialog has it public. The cast makes the call
        // compile, and since accept is virtual, QFileDialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    CFileDialogA first = WaveDialog();
    ASSERT_EQ(first.DoModal(), UL::kIdOk);
    EXPECT_EQ(caption, QStringLiteral("Open - ") + root.path() + QLatin1Char('/'));
    // Qt separates patterns inside the parentheses with spaces, so the semicolon of "*.wav;*.aif"
    // has been replaced.
    EXPECT_EQ(nameFilters, (QStringList{"Wave Files (*.wav *.aif)", "MIDI (*.mid)"}));
    EXPECT_EQ(first.GetPathName(), root.filePath("Songs/take.mid").toStdString());
    EXPECT_EQ(first.GetFilterIndex(), 2);
    std::string stored;
    ASSERT_TRUE(settings.Read("Tone", "InitialDirectory", stored));
    EXPECT_EQ(stored, songs.toStdString());

    QString offered;
    // The first dialog was accepted in "Songs", so the second opens there instead of at the
    // fallback, and its caption follows the folder.
    WhenOpen([&](QFileDialog& dialog) {
        offered = dialog.directory().absolutePath();
        caption = dialog.windowTitle();
        dialog.reject();
    });
    CFileDialogA second = WaveDialog();
    EXPECT_EQ(second.DoModal(), UL::kIdCancel);
    EXPECT_EQ(offered, songs);
    EXPECT_EQ(caption, QStringLiteral("Open - ") + songs + QLatin1Char('/'));
    EXPECT_EQ(second.GetPathName(), "");
}

}  // namespace
