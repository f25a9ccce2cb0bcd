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

// A clickable area of a page that leads to a place in the document (a row of the contents).
struct SPageLink {
    int page = 0;  // from 0
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;  // points from the page's bottom left
    int targetPage = 0;
    double targetTop = 0.0;
};

// Adds the bookmarks and the links to a PDF as an incremental update: a new catalog that
// names the outline and opens the reader's bookmark pane, the outline's objects, the
// linked pages again with their link annotations, a new cross-reference section and
// trailer. The bytes written before stay as they are. Works on files with a classic
// cross-reference table, as Qt writes them. A page that has annotations already keeps
// them and gets no links.
bool AppendOutline(const std::string& path, const std::vector<SOutlineEntry>& entries,
                   const std::vector<SPageLink>& links, std::string& error);

}  // namespace Manual
