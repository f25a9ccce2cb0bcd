#pragma once

#include <string>
#include <vector>

namespace Manual {

// One bookmark: chapters are level 1, their sections level 2.
struct SOutlineEntry {
    int level = 1;
    std::string title;  // UTF-8
    int page = 0;       // from 0
    double top = 0.0;   // points from the bottom of the page
};

// Adds the bookmarks to a PDF as an incremental update: a new catalog that names the
// outline and opens the reader's bookmark pane, the outline's objects, a new cross
// reference section and trailer. The bytes written before stay as they are. Works on
// files with a classic cross-reference table, as Qt writes them.
bool AppendOutline(const std::string& path, const std::vector<SOutlineEntry>& entries, std::string& error);

}  // namespace Manual
