/*
 * Finds the program's data files by kind and id in a tab-separated index, and reads files into
 * memory under a size limit. Each lookup loads and parses the index again, so a changed index or
 * folder counts from the next call on. The one piece of shared state is the folder override, which
 * wins over the default folder whenever it is not empty.
 */
#include "Editor/shell/ShellResources.h"

#include "foundation/gt/FileSystem.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace {

// A static inside the function is built at the first call, so the override can be used at any
// point of program start.
std::string& Override() {
    static std::string folder;
    return folder;
}

// The index is a few dozen lines; anything far larger is not ours.
constexpr std::size_t kIndexLimit = 1 << 20;

// Empty fields are kept: "a", tab, tab, "b" gives three parts, and a line without a tab gives one.
// The result therefore has at least one part.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return parts;
        }
        start = tab + 1;
    }
}

}  // namespace

std::string GetResourceFolder() {
    return Override().empty() ? GT::GetDataDirectory() + "/Resources/" : Override();
}

void SetResourceFolder(const std::string& folder) {
    // The slash is added here because file names are appended to the folder as they stand.
    Override() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::vector<SResourceEntry> FindResources(std::string_view kind, std::int32_t id) {
    std::vector<SResourceEntry> found;
    const std::string folder = GetResourceFolder();
    std::vector<std::uint8_t> bytes;
    if (!ReadResourceFile(folder + "resources.txt", kIndexLimit, bytes)) {
        return found;
    }
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> parts = SplitTabs(line);
        std::int32_t lineId = 0;
        // At least three parts are required, which also keeps the begin() + 3 below within the
        // vector.
        if (parts.size() < 3 || parts[0] != kind || parts[2].empty() ||
            parts[2].find('/') != std::string::npos || parts[2] == "..") {
            continue;  // files lie in the folder itself, never elsewhere
        }
        // The number must fill its whole field: "12" passes, "12x", " 12" and an empty field do
        // not.
        const auto [rest, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), lineId);
        if (error != std::errc() || rest != parts[1].data() + parts[1].size() || lineId != id) {
            continue;
        }
        SResourceEntry entry;
        entry.kind = parts[0];
        entry.id = lineId;
        entry.path = folder + parts[2];
        entry.fields.assign(std::make_move_iterator(parts.begin() + 3), std::make_move_iterator(parts.end()));
        found.push_back(std::move(entry));
    }
    return found;
}

std::string FindResourceImage(std::int32_t id) {
    // The order decides when an id exists in several kinds: a cursor hides a bitmap, and a bitmap
    // hides an icon.
    for (const char* kind : {"cursor", "bitmap", "icon"}) {
        const std::vector<SResourceEntry> entries = FindResources(kind, id);
        if (!entries.empty()) {
            return entries.back().path;
        }
    }
    return {};
}

bool ReadResourceFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.clear();
    char buffer[4096];
    // The last block is usually short and makes read fail, so gcount decides whether there is
    // still data. A file of 5000 bytes comes as 4096 and then 904.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        // Checked before the block is added, so the vector does not grow past the limit. After a
        // false result it may hold the blocks read so far.
        if (bytes.size() + static_cast<std::size_t>(file.gcount()) > limit) {
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    }
    return !file.bad();
}
