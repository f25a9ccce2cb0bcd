/*
 * Checks that documents are handed to the desktop as file URLs, and that the lookup of a program
 * for a type follows the association files. No viewer is started: a URL handler inside the test
 * receives what would be opened. The lookup gets its folders as arguments, so each step can write
 * its own files and ask again.
 */
#include "platform/Shell.h"
#include "platform/fakes/TempFolder.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Keeps the URLs it is given. Qt calls the handler's slot by name, which is why the class needs
// Q_OBJECT and the moc include at the end.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(Shell, OpensADocumentAsAFileUrlWhateverItsName) {
    CUrlCatcher catcher;
    // From here on, file URLs opened in this process go to the catcher instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    Platform::CDesktopShell shell;
    // The second name would break if it were pasted into a shell command or an unencoded URL: #
    // would begin a fragment and %20 would decode to a blank. The third is UTF-8 outside ASCII.
    const std::string paths[] = {
        "/opt/editor/Manual/ZT-315MXRhythmEditorManualE.pdf",
        "/tmp/a b/\"quoted\" $(touch x); rm -rf ~ #%20.pdf",
        "/tmp/\xe3\x83\x9e\xe3\x83\x8b\xe3\x83\xa5\xe3\x82\xa2\xe3\x83\xab.pdf",
    };
    for (const std::string& path : paths) {
        ASSERT_TRUE(shell.OpenDocument(path)) << path;
        ASSERT_FALSE(catcher.urls.isEmpty());
        EXPECT_TRUE(catcher.urls.back().isLocalFile());
        EXPECT_EQ(catcher.urls.back().toLocalFile().toStdString(), path);
    }
    EXPECT_FALSE(shell.OpenDocument(""));
    // The handler refers to a local object, so it is removed before that object is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Which program opens a PDF file is read from the desktop's associations as xdg-open reads
// them: the user's choices first, a type removed there counting as none.
TEST(Shell, APdfHasAProgramOnlyWhereAnAssociationNamesOne) {
    Platform::CTempFolder folder{ZTE_BINARY_DIR, "shell-associations"};
    const std::string config = folder / "config";
    const std::string userData = folder / "data";
    const std::string systemData = folder / "system";
    const auto write = [&](const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next lookup. Writing to an existing path replaces its whole content.
        std::ofstream(path) << text;
    };
    const std::string pdf = "application/pdf";
    const auto has = [&] { return Platform::HasDesktopApplicationFor(pdf, {config}, {userData, systemData}); };
    EXPECT_FALSE(has()) << "no association file at all";
    write(systemData + "/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;\n");
    EXPECT_FALSE(has()) << "only other types";
    // Lines ending in a carriage return and a line feed must be understood as well.
    write(systemData + "/applications/mimeinfo.cache",
          "[MIME Cache]\ntext/plain=editor.desktop;\r\napplication/pdf=viewer.desktop;\r\n");
    EXPECT_TRUE(has()) << "a program installed for the type";
    write(config + "/mimeapps.list", "[Removed Associations]\napplication/pdf=viewer.desktop;\n");
    EXPECT_FALSE(has()) << "the user removed it";
    // This overwrites the list, so the removal of the step before is gone too.
    write(config + "/mimeapps.list", "[Default Applications]\napplication/pdf=\n");
    EXPECT_TRUE(has()) << "an empty choice names nothing: the installed program stays";
    // With the installed cache deleted, only the list in the user's data folder can supply a
    // program.
    std::filesystem::remove(systemData + "/applications/mimeinfo.cache");
    write(userData + "/applications/mimeapps.list", "[Added Associations]\napplication/pdf=reader.desktop;\n");
    EXPECT_TRUE(has()) << "the user's own association";
    // A type that merely begins with a known one does not match.
    EXPECT_FALSE(Platform::HasDesktopApplicationFor("application/pdfx", {config}, {userData, systemData}));
}

}  // namespace

#include "ShellTest.moc"
