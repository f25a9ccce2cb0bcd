#pragma once

// Every file of a song folder with its bytes, for tests that must see that an
// operation changed no file of it, or exactly the ones it should.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using CFolderBytes = std::map<std::string, std::string>;

inline CFolderBytes FolderBytes(const std::string& folder)
{
    CFolderBytes files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// The names of the files changed, added or gone between two looks at a
// folder: a failure names them instead of printing whole files.
inline std::vector<std::string> ChangedFiles(const CFolderBytes& before, const CFolderBytes& after)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before)
        if (const auto found = after.find(name); found == after.end() || found->second != bytes)
            names.push_back(name);
    for (const auto& [name, bytes] : after)
        if (!before.contains(name))
            names.push_back(name);
    return names;
}
