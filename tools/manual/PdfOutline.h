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

// Writes the PDF in `pdf` to `path` with the bookmarks (chapters closed, their sections
// under them), the reader's bookmark pane open, and the links added to the annotations
// the pages have already. The pages' contents are written as they are. False, with the
// reason in `error`, when `pdf` is damaged (qpdf would repair it with a warning) or the
// file cannot be written; `path` is then left as it was, since it is replaced only whole.
bool WriteWithOutline(const std::string& pdf, const std::string& path, const std::vector<SOutlineEntry>& entries,
                      const std::vector<SPageLink>& links, std::string& error);

}  // namespace Manual
