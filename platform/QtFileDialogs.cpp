/*
 * Turns a request into a modal Qt file dialog and the dialog's final state into a result. Run
 * configures a dialog on the stack, blocks in exec, then reads folder, paths and filter back from
 * it before it is destroyed. The name filters built on the way in are matched again on the way out
 * to find the chosen index.
 */
#include "platform/QtFileDialogs.h"

#include "platform/Installed.h"
#include "platform/QtWindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace Platform {

namespace {

// With patterns *.wav and *.aif, "Wave Files (*.wav;*.aif)" has its bracket at 11; the inner text
// splits into the same list, so the result is "Wave Files (*.wav *.aif)".
QString NameFilter(const FileFilter& filter) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) {
        patterns << QString::fromStdString(pattern);
    }
    QString description = QString::fromStdString(filter.description).trimmed();
    // "Wave Files (*.wav;*.aif)" carries its patterns already; Qt wants them once, blank-separated.
    const int open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && description.endsWith(QLatin1Char(')'))) {
        const QString inner = description.mid(open + 1, description.size() - open - 2);
        // Order and spelling must match exactly; any other bracketed text, as in "Audio (mono)",
        // stays part of the description.
        if (inner.split(QLatin1Char(';'), Qt::SkipEmptyParts) == patterns) {
            description = description.left(open).trimmed();
        }
    }
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

IFileDialogs& GetFileDialogs() { return InstalledOr<IFileDialogs, CQtFileDialogs>(); }

void InstallFileDialogs(IFileDialogs* fileDialogs) { InstalledSlot<IFileDialogs>() = fileDialogs; }

FileDialogResult CQtFileDialogs::Run(const FileDialogRequest& request) {
    QFileDialog dialog(ToWidget(request.parent), QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.open) {
        // multiSelect is tested first, so it takes existing files whatever fileMustExist says.
        dialog.setFileMode(request.multiSelect     ? QFileDialog::ExistingFiles
                           : request.fileMustExist ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    }
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        filters << NameFilter(filter);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index out of range leaves Qt's own initial selection.
        if (request.filterIndex >= 0 && request.filterIndex < filters.size()) {
            dialog.selectNameFilter(filters[request.filterIndex]);
        }
    }
    if (!request.defaultSuffix.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    }
    if (!request.fileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.fileName));
    }

    // The detail view's columns fit their texts: a file's type ("MIDI audio", longer
    // in other languages) is not cut while the name column keeps the rest.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must follow the call for all sections, which would overwrite the name column's mode.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    QString reported;
    // Called by the signal and directly before and after exec; `reported` keeps the same folder
    // from being announced twice in a row. The handle passed on dies with Run.
    auto report = [&](const QString& folder) {
        if (request.folderChanged && folder != reported) {
            reported = folder;
            request.folderChanged(ToHandle(&dialog), folder.toStdString());
        }
    };
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, report);
    report(dialog.directory().absolutePath());

    FileDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    // The folder shown last, however the dialog got there.
    report(dialog.directory().absolutePath());
    for (const QString& path : dialog.selectedFiles()) {
        result.paths.push_back(path.toStdString());
    }
    // indexOf gives -1 when there are no filters or none matches; that becomes 0.
    result.filterIndex = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    // A cancelled dialog can still have selected files, so they are dropped; filterIndex is kept.
    if (!result.accepted) {
        result.paths.clear();
    }
    return result;
}

}  // namespace Platform
