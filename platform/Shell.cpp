/*
 * Hands documents to the desktop to be opened, and works out whether the desktop has a program for
 * them. The check turns the path into a MIME type, collects the XDG configuration and data folders
 * from the environment, and reads their association files in order until one gives an answer.
 * Opening does not repeat the check, so a caller who wants it asks first.
 */
#include "platform/Shell.h"

#include "platform/Installed.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace Platform {

bool CDesktopShell::OpenDocument(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // fromLocalFile takes the path as plain text, so a name like a#1.pdf keeps its # instead of
    // having it read as the start of a URL fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

namespace {

// The XDG folders of a kind: the user's own first, then the system's.
std::vector<std::string> XdgFolders(const char* homeVariable, const char* homeDefault, const char* listVariable,
                                    const char* listDefault) {
    std::vector<std::string> folders;
    const char* home = std::getenv(homeVariable);
    // A relative value counts as unset. With homeVariable unset, HOME=/home/u and homeDefault
    // /.config, the first folder is /home/u/.config; with neither usable, only the system's
    // folders are returned.
    if (home && home[0] == '/') {
        folders.emplace_back(home);
    } else if (const char* userHome = std::getenv("HOME"); userHome && userHome[0] == '/') {
        folders.push_back(std::string(userHome) + homeDefault);
    }
    const char* list = std::getenv(listVariable);
    std::stringstream entries(list && *list ? list : listDefault);
    for (std::string entry; std::getline(entries, entry, ':');) {
        if (!entry.empty() && entry[0] == '/') {
            folders.push_back(entry);
        }
    }
    return folders;
}

// The programs a line "type=a.desktop;b.desktop;" of a group names for the type, if it has one.
std::optional<bool> NamesProgramsIn(const std::string& file, const std::string& mimeType,
                                    const std::vector<std::string>& groups) {
    // A file that cannot be opened yields no lines and so no answer, and the caller goes on to the
    // next one.
    std::ifstream input(file);
    std::string group;
    std::optional<bool> answer;
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with('[')) {
            group = line;
            continue;
        }
        // The = in the prefix keeps text/x from matching a line for text/x-c.
        if (std::find(groups.begin(), groups.end(), group) == groups.end() || !line.starts_with(mimeType + "=")) {
            continue;
        }
        const std::string programs = line.substr(mimeType.size() + 1);
        // A value of ; alone names nothing and leaves the answer open.
        const bool named = programs.find_first_not_of("; ") != std::string::npos;
        if (group == "[Removed Associations]") {
            // A removal is only remembered, because an added or default program further down the
            // same file still wins.
            if (named && !answer) {
                answer = false;
            }
        } else if (named) {
            return true;
        }
    }
    return answer;
}

}  // namespace

bool HasDesktopApplicationFor(const std::string& mimeType, const std::vector<std::string>& configFolders,
                              const std::vector<std::string>& dataFolders) {
    const std::vector<std::string> listGroups = {"[Default Applications]", "[Added Associations]",
                                                 "[Removed Associations]"};
    // The first file with an answer ends the search, a removal included, so the user's file
    // overrides the system's.
    for (const std::string& folder : configFolders) {
        if (const std::optional<bool> named = NamesProgramsIn(folder + "/mimeapps.list", mimeType, listGroups)) {
            return *named;
        }
    }
    for (const std::string& folder : dataFolders) {
        if (const std::optional<bool> named =
                NamesProgramsIn(folder + "/applications/mimeapps.list", mimeType, listGroups)) {
            return *named;
        }
        // The cache can only say yes: false arises from the removal group alone, which is not
        // asked for here, so no match moves on to the next folder.
        if (NamesProgramsIn(folder + "/applications/mimeinfo.cache", mimeType, {"[MIME Cache]"}).value_or(false)) {
            return true;
        }
    }
    return false;
}

bool CDesktopShell::CanOpenDocument(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    return HasDesktopApplicationFor(type.name().toStdString(),
                                    XdgFolders("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg"),
                                    XdgFolders("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS",
                                               "/usr/local/share:/usr/share"));
}

IShell& GetShell() { return InstalledOr<IShell, CDesktopShell>(); }

void InstallShell(IShell* shell) { InstalledSlot<IShell>() = shell; }

}  // namespace Platform
