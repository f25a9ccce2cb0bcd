// The Qt file dialog as the program runs it, on an offscreen display.
#include "platform/QtFileDialogs.h"
#include "platform/fakes/TempFolder.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One step of a scripted visit: once the dialog's list shows `rows` entries, `then` runs.
struct SListedStep {
    int rows;
    std::function<void(QFileDialog&, QTreeView&)> then;
};

// Runs the steps against the modal dialog, then cancels it; gives up after a
// minute per step. `done` counts the steps that ran.
void Visit(std::vector<SListedStep> steps, int* done) {
    auto* waited = new QElapsedTimer;
    waited->start();
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QTreeView* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        const bool more = *done < static_cast<int>(steps.size());
        const bool ready = more && view && view->model() &&
                           view->model()->rowCount(view->rootIndex()) == steps[*done].rows;
        if (ready) {
            QApplication::processEvents();
            steps[(*done)++].then(*dialog, *view);
            waited->restart();
            return;
        }
        if (more && waited->elapsed() < 60000) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (dialog) {
            dialog->reject();
        }
    });
    poll->start();
}

// Qt keeps the dialog's state (its column widths among it) in the user's
// settings: the test starts from none and leaves the user's alone.
class CQtSettingsFolderScope {
public:
    explicit CQtSettingsFolderScope(const std::string& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder));
    }
    ~CQtSettingsFolderScope() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
};

// Qt sizes the columns for short texts when the dialog opens; a folder of files
// with longer type texts, visited later, must not have them cut.
TEST(QtFileDialogs, TheDetailColumnsFitTheTextsOfEveryFolderVisited) {
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "filedialog");
    folder.Write("files/a rather long name of a pattern file.mid", "MThd");
    folder.Write("files/kick.wav", "RIFF");
    folder.Write("files/notes of a kind nobody knows.zte-unknown-kind-of-notes", "x");
    CQtSettingsFolderScope settings(folder.Path() + "/settings");
    int done = 0;
    const QString files = QString::fromStdString(folder.Path() + "/files");
    Visit({{1, [&](QFileDialog& dialog, QTreeView&) { dialog.setDirectory(files); }},
           {3, [](QFileDialog&, QTreeView& view) {
                const QHeaderView* header = view.header();
                for (int column = 1; column < header->count(); ++column) {
                    if (header->isSectionHidden(column)) {
                        continue;
                    }
                    int widest = 0;
                    for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row) {
                        const QModelIndex index = view.model()->index(row, column, view.rootIndex());
                        widest = std::max(widest, view.sizeHintForIndex(index).width());
                    }
                    EXPECT_GE(header->sectionSize(column), widest) << "column " << column;
                    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "column " << column;
                }
            }}},
          &done);
    Platform::FileDialogRequest request;
    request.folder = folder.Path();
    request.filters = {{"All Files", {"*"}}};
    Platform::CQtFileDialogs dialogs;
    const Platform::FileDialogResult result = dialogs.Run(request);
    EXPECT_EQ(done, 2) << "the dialog did not list both folders";
    EXPECT_FALSE(result.accepted);
}

}  // namespace
