#include "tools/manual/PdfOutline.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace Manual {

namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

// A PDF text string in UTF-16BE with its byte order mark, written in hex so that no
// byte of the title needs escaping.
std::string OutlineTitleString(const std::string& utf8) {
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t point = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    std::string hex = "<FEFF";
    char unit[8];
    for (char32_t point : points) {
        if (point >= 0x10000) {
            point -= 0x10000;
            std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(0xD800 + (point >> 10)));
            hex += unit;
            point = 0xDC00 + (point & 0x3FF);
        }
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(point));
        hex += unit;
    }
    return hex + ">";
}

bool IsPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The number that follows a key such as "/Size" (or "/Root", which is followed by "n 0 R").
bool FindNumberAfter(const std::string& text, const std::string& key, int& number, std::size_t* where = nullptr) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t next = at + key.size();
        if (next >= text.size() || !IsPdfSpace(text[next])) {
            continue;  // a longer name that begins with the key
        }
        while (next < text.size() && IsPdfSpace(text[next])) {
            ++next;
        }
        std::size_t end = next;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end > next && end - next < 10) {
            number = std::stoi(text.substr(next, end - next));
            if (where) {
                *where = at;
            }
            return true;
        }
    }
    return false;
}

// The object numbers of the references "n 0 R" in a text.
std::vector<int> ReadReferences(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> tokens;
    std::string token;
    while (words >> token) {
        tokens.push_back(token);
    }
    std::vector<int> numbers;
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens[i + 2] == "R" && tokens[i].find_first_not_of("0123456789") == std::string::npos &&
            tokens[i].size() < 10) {
            numbers.push_back(std::stoi(tokens[i]));
            i += 2;
        }
    }
    return numbers;
}

// What the update needs of the file as Qt wrote it.
struct SPdfLayout {
    long xrefOffset = 0;
    std::string trailer;  // the dictionary's inside
    int size = 0;
    int root = 0;
    std::map<int, long> offsets;  // object number to byte offset
};

bool ReadPdfLayout(const std::string& bytes, SPdfLayout& pdf, std::string& error) {
    const std::size_t start = bytes.rfind("startxref");
    if (start == std::string::npos) {
        error = "no startxref";
        return false;
    }
    pdf.xrefOffset = std::strtol(bytes.c_str() + start + 9, nullptr, 10);
    if (pdf.xrefOffset <= 0 || static_cast<std::size_t>(pdf.xrefOffset) >= bytes.size() ||
        bytes.compare(static_cast<std::size_t>(pdf.xrefOffset), 4, "xref") != 0) {
        error = "no cross-reference table where startxref points";
        return false;
    }
    const std::size_t trailer = bytes.find("trailer", static_cast<std::size_t>(pdf.xrefOffset));
    if (trailer == std::string::npos || trailer > start) {
        error = "no trailer";
        return false;
    }
    std::istringstream table(bytes.substr(static_cast<std::size_t>(pdf.xrefOffset) + 4,
                                          trailer - static_cast<std::size_t>(pdf.xrefOffset) - 4));
    int first = 0;
    int count = 0;
    while (table >> first >> count) {
        for (int i = 0; i < count; ++i) {
            long offset = 0;
            int generation = 0;
            std::string kind;
            if (!(table >> offset >> generation >> kind)) {
                error = "short cross-reference table";
                return false;
            }
            if (kind == "n") {
                pdf.offsets[first + i] = offset;
            }
        }
    }
    const std::size_t open = bytes.find("<<", trailer);
    const std::size_t close = bytes.rfind(">>", start);
    if (open == std::string::npos || close == std::string::npos || close < open) {
        error = "no trailer dictionary";
        return false;
    }
    pdf.trailer = bytes.substr(open + 2, close - open - 2);
    if (!FindNumberAfter(pdf.trailer, "/Size", pdf.size)) {
        error = "no /Size";
        return false;
    }
    if (!FindNumberAfter(pdf.trailer, "/Root", pdf.root)) {
        error = "no /Root";
        return false;
    }
    return true;
}

// The dictionary inside an object's "<< >>".
bool ReadObjectDictionary(const std::string& bytes, const SPdfLayout& pdf, int number, std::string& dictionary) {
    const auto found = pdf.offsets.find(number);
    if (found == pdf.offsets.end() || static_cast<std::size_t>(found->second) >= bytes.size()) {
        return false;
    }
    const std::size_t end = bytes.find("endobj", static_cast<std::size_t>(found->second));
    const std::size_t open = bytes.find("<<", static_cast<std::size_t>(found->second));
    const std::size_t close = bytes.rfind(">>", end);
    if (end == std::string::npos || open == std::string::npos || close == std::string::npos || close < open ||
        open > end) {
        return false;
    }
    dictionary = bytes.substr(open + 2, close - open - 2);
    return true;
}

// Page objects in reading order, through nested page trees.
bool CollectPages(const std::string& bytes, const SPdfLayout& pdf, int node, std::vector<int>& pages, int depth) {
    std::string dictionary;
    if (depth > 32 || !ReadObjectDictionary(bytes, pdf, node, dictionary)) {
        return false;
    }
    // A leaf has no kids; an inner node of the page tree lists them.
    const std::size_t kids = dictionary.find("/Kids");
    if (kids == std::string::npos) {
        pages.push_back(node);
        return true;
    }
    const std::size_t open = dictionary.find('[', kids);
    const std::size_t close = dictionary.find(']', kids);
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    for (int kid : ReadReferences(dictionary.substr(open + 1, close - open - 1))) {
        if (!CollectPages(bytes, pdf, kid, pages, depth + 1)) {
            return false;
        }
    }
    return true;
}

// Moves the page's annotations out of its dictionary into a list of references, whether
// the dictionary holds the array or names an array object. False when they cannot be read.
bool TakeAnnotations(const std::string& bytes, const SPdfLayout& pdf, std::string& dictionary,
                     std::string& references) {
    const std::size_t at = dictionary.find("/Annots");
    if (at == std::string::npos) {
        return true;
    }
    std::size_t open = dictionary.find_first_not_of(" \r\n\t", at + 7);
    std::string array;
    std::size_t end = 0;
    if (open != std::string::npos && dictionary[open] == '[') {
        end = dictionary.find(']', open);
        if (end == std::string::npos) {
            return false;
        }
        array = dictionary.substr(open + 1, end - open - 1);
        ++end;
    } else {
        int object = 0;
        std::size_t key = 0;
        const auto found = FindNumberAfter(dictionary, "/Annots", object, &key) ? pdf.offsets.find(object)
                                                                               : pdf.offsets.end();
        end = dictionary.find('R', at);
        if (found == pdf.offsets.end() || end == std::string::npos) {
            return false;
        }
        ++end;
        const std::size_t from = static_cast<std::size_t>(found->second);
        const std::size_t stop = bytes.find("endobj", from);
        const std::size_t left = bytes.find('[', from);
        const std::size_t right = bytes.find(']', from);
        if (stop == std::string::npos || left == std::string::npos || right == std::string::npos || right < left ||
            right > stop) {
            return false;
        }
        array = bytes.substr(left + 1, right - left - 1);
    }
    for (int number : ReadReferences(array)) {
        references += " " + std::to_string(number) + " 0 R";
    }
    dictionary.erase(at, end - at);
    return true;
}

}  // namespace

bool AppendOutline(const std::string& path, const std::vector<SOutlineEntry>& entries,
                   const std::vector<SPageLink>& links, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    SPdfLayout pdf;
    if (!ReadPdfLayout(bytes, pdf, error)) {
        return false;
    }
    std::string catalog;
    if (!ReadObjectDictionary(bytes, pdf, pdf.root, catalog)) {
        error = "no catalog";
        return false;
    }
    int pagesRoot = 0;
    if (!FindNumberAfter(catalog, "/Pages", pagesRoot)) {
        error = "no page tree";
        return false;
    }
    std::vector<int> pages;
    if (!CollectPages(bytes, pdf, pagesRoot, pages, 0) || pages.empty()) {
        error = "unreadable page tree";
        return false;
    }

    // Object numbers: the outline's root, then one a bookmark. Parents: sections hang
    // under the chapter before them.
    const int outlineRoot = pdf.size;
    const int count = static_cast<int>(entries.size());
    std::vector<int> parent(entries.size(), outlineRoot);
    int chapter = -1;
    for (int i = 0; i < count; ++i) {
        if (entries[i].level > 1 && chapter >= 0) {
            parent[i] = outlineRoot + 1 + chapter;
        } else {
            chapter = i;
        }
        if (entries[i].page < 0 || entries[i].page >= static_cast<int>(pages.size())) {
            error = "a bookmark beyond the last page: " + entries[i].title;
            return false;
        }
    }
    std::map<int, std::vector<int>> children;  // object number to its children's numbers
    for (int i = 0; i < count; ++i) {
        children[parent[i]].push_back(outlineRoot + 1 + i);
    }

    std::string update = bytes.back() == '\n' ? "" : "\n";
    std::map<int, long> written;
    auto begin = [&](int number) {
        written[number] = static_cast<long>(bytes.size() + update.size());
        update += std::to_string(number) + " 0 obj\n<<\n";
    };
    auto end = [&] { update += ">>\nendobj\n"; };
    auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    auto childLinks = [&](int number) {
        const std::vector<int>& kids = children[number];
        if (!kids.empty()) {
            // Chapters start closed (a negative count), the top level is open.
            const int shown = number == outlineRoot ? static_cast<int>(kids.size()) : -static_cast<int>(kids.size());
            update += "/First " + ref(kids.front()) + "\n/Last " + ref(kids.back()) + "\n/Count " +
                      std::to_string(shown) + "\n";
        }
    };

    begin(pdf.root);
    update += catalog + "\n/Outlines " + ref(outlineRoot) + "\n/PageMode /UseOutlines\n";
    end();
    begin(outlineRoot);
    update += "/Type /Outlines\n";
    childLinks(outlineRoot);
    end();
    for (int i = 0; i < count; ++i) {
        const int number = outlineRoot + 1 + i;
        const std::vector<int>& siblings = children[parent[i]];
        std::size_t at = 0;
        while (siblings[at] != number) {
            ++at;
        }
        begin(number);
        char destination[96];
        std::snprintf(destination, sizeof destination, "[%d 0 R /XYZ null %.1f null]", pages[entries[i].page],
                      entries[i].top);
        update += "/Title " + OutlineTitleString(entries[i].title) + "\n/Parent " + ref(parent[i]) + "\n/Dest " +
                  destination + "\n";
        if (at > 0) {
            update += "/Prev " + ref(siblings[at - 1]) + "\n";
        }
        if (at + 1 < siblings.size()) {
            update += "/Next " + ref(siblings[at + 1]) + "\n";
        }
        childLinks(number);
        end();
    }

    // Links: each linked page again, its dictionary with the annotations added.
    int next = outlineRoot + 1 + count;
    std::map<int, std::vector<const SPageLink*>> linksOfPage;
    for (const SPageLink& link : links) {
        if (link.page < 0 || link.page >= static_cast<int>(pages.size()) || link.targetPage < 0 ||
            link.targetPage >= static_cast<int>(pages.size())) {
            error = "a link beyond the last page";
            return false;
        }
        linksOfPage[link.page].push_back(&link);
    }
    for (const auto& [page, pageLinks] : linksOfPage) {
        std::string dictionary;
        if (!ReadObjectDictionary(bytes, pdf, pages[page], dictionary)) {
            error = "unreadable page";
            return false;
        }
        // Qt names an array object of the page's annotations (often empty); they are kept.
        std::string annotations;
        if (!TakeAnnotations(bytes, pdf, dictionary, annotations)) {
            continue;
        }
        for (const SPageLink* link : pageLinks) {
            const int number = next++;
            begin(number);
            char text[192];
            std::snprintf(text, sizeof text,
                          "/Type /Annot\n/Subtype /Link\n/Rect [%.1f %.1f %.1f %.1f]\n/Border [0 0 0]\n"
                          "/Dest [%d 0 R /XYZ null %.1f null]\n",
                          link->left, link->bottom, link->right, link->top, pages[link->targetPage], link->targetTop);
            update += text;
            end();
            annotations += " " + ref(number);
        }
        begin(pages[page]);
        update += dictionary + "\n/Annots [" + annotations + " ]\n";
        end();
    }

    const long xref = static_cast<long>(bytes.size() + update.size());
    update += "xref\n";
    // Consecutive numbers share a subsection.
    for (auto it = written.begin(); it != written.end();) {
        auto last = it;
        while (std::next(last) != written.end() && std::next(last)->first == last->first + 1) {
            ++last;
        }
        update += std::to_string(it->first) + " " + std::to_string(last->first - it->first + 1) + "\n";
        for (auto entry = it; entry != std::next(last); ++entry) {
            char line[32];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", entry->second);
            update += line;
        }
        it = std::next(last);
    }
    // The old trailer's entries stay but for the size and the link to the section before.
    std::string trailer = pdf.trailer;
    for (const char* key : {"/Size", "/Prev"}) {
        int number = 0;
        std::size_t at = 0;
        while (FindNumberAfter(trailer, key, number, &at)) {
            std::size_t end = at + std::string(key).size();
            while (end < trailer.size() && (IsPdfSpace(trailer[end]) || (trailer[end] >= '0' && trailer[end] <= '9'))) {
                ++end;
            }
            trailer.erase(at, end - at);
        }
    }
    update += "trailer\n<<\n/Size " + std::to_string(next) + "\n/Prev " + std::to_string(pdf.xrefOffset) +
              "\n" + trailer + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << update;
    file.flush();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace Manual
