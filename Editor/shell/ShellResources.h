#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The program's resources by id (cursors, icon, splash picture, dialog
// templates): files in the folder "Resources" of the program's data
// (GT::GetDataDirectory), listed in its index "resources.txt", one per line: kind, id, file name, then the kind's own
// fields, separated by tabs; "#" starts a comment line.
struct SResourceEntry {
    std::string kind;
    std::int32_t id = 0;
    std::string path;  // the file's full path
    std::vector<std::string> fields;
};

std::string GetResourceFolder();
// For tests and tools; an empty folder brings back the one of the program's data.
void SetResourceFolder(const std::string& folder);

// The entries of that kind and id in the index's order; none when the index or
// the entry is missing. Lines that do not read are skipped.
std::vector<SResourceEntry> FindResources(std::string_view kind, std::int32_t id);
// The picture of an id (a cursor, the icon's last size, a bitmap); empty when none.
std::string FindResourceImage(std::int32_t id);
// The bytes of a listed file, at most `limit` of them; false when it cannot be read
// or is larger.
bool ReadResourceFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);
