#include "platform/Shell.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(Shell, OpensADocumentAsAFileUrlWhateverItsName) {
    CUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    Platform::CDesktopShell shell;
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
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace

#include "ShellTest.moc"
