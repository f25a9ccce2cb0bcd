#include "Editor/shell/ShellResources.h"

#include "foundation/gt/FileSystem.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string& Override() {
    static std::string folder;
    return folder;
}

bool NamesId(const std::string& stem, const std::string& id) {
    if (stem == id) {
        return true;
    }
    if (stem.size() <= id.size() || stem.compare(stem.size() - id.size(), id.size(), id) != 0) {
        return false;
    }
    const char separator = stem[stem.size() - id.size() - 1];
    return separator == '-' || separator == '_';
}

}  // namespace

std::string GetResourceFolder() {
    return Override().empty() ? GT::GetModuleDirectory() + "/Resources/" : Override();
}

void SetResourceFolder(const std::string& folder) {
    Override() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string FindResourceImage(std::int32_t id) {
    static const std::array<std::string, 4> kImageTypes = {".png", ".xpm", ".bmp", ".cur"};
    const std::string wanted = std::to_string(id);
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(GetResourceFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        std::string type = path.extension().string();
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(kImageTypes.begin(), kImageTypes.end(), type) != kImageTypes.end() &&
            NamesId(path.stem().string(), wanted) && it->is_regular_file(error)) {
            found.push_back(path.string());
        }
    }
    // The same answer whatever order the folder lists in.
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}
