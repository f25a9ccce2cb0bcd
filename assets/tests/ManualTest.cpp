// The manuals as a reader gets them: valid PDFs whose text can be found and copied,
// with bookmarks that lead to their chapters, the English one naming every button
// of the main window and every message, the Japanese one in Japanese. Poppler's
// own tools and qpdf judge the files.
#include "Editor/domain/messages/AppMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SToolRun {
    int status = -1;
    std::string output;  // standard output and standard error together
};

SToolRun RunPdfTool(const std::string& command) {
    SToolRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.output.append(chunk.data(), got);
    }
    run.status = ::pclose(pipe);
    return run;
}

std::string QuotedPath(const std::string& path) { return "'" + path + "'"; }

std::string ManualPath(int language) {
    for (int i = 0; i < GetAppMessageCount(); ++i) {
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        if (entry->id == 9) {
            return std::string(ZTE_BINARY_DIR) + "/app/" + (language == 0 ? entry->english : entry->japanese);
        }
    }
    return {};
}

// Line breaks and spaces fall where the page's width puts them: compare without any.
std::string WithoutSpaces(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f') {
            kept += c;
        }
    }
    return kept;
}

// The whole text with each page's last line, its page number, left out, so that a
// paragraph running over a page break reads on.
std::string TextWithoutPageNumbers(const std::string& path) {
    const SToolRun run = RunPdfTool("pdftotext -enc UTF-8 " + QuotedPath(path) + " -");
    std::string text;
    std::stringstream pages(run.output);
    std::string page;
    while (std::getline(pages, page, '\f')) {
        while (!page.empty() && page.back() == '\n') {
            page.pop_back();
        }
        const std::size_t lastLine = page.rfind('\n');
        const std::string last = lastLine == std::string::npos ? page : page.substr(lastLine + 1);
        const bool number = !last.empty() && last.find_first_not_of("0123456789") == std::string::npos;
        text += (number ? page.substr(0, lastLine == std::string::npos ? 0 : lastLine) : page) + "\n";
    }
    return text;
}

struct SBookmark {
    int page = 0;
    std::string title;
};

std::string UnescapeXmlText(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), character);
        }
    }
    return text;
}

// The outline as pdftohtml reads it ("<item page="n">title</item>" in nested
// "<outline>" elements), and how deep it nests.
std::vector<SBookmark> ReadBookmarks(const std::string& path, int& depth) {
    const std::string xml = RunPdfTool("pdftohtml -xml -stdout -i -q " + QuotedPath(path)).output;
    std::vector<SBookmark> bookmarks;
    const std::string itemStart = "<item page=\"";
    for (std::size_t at = xml.find(itemStart); at != std::string::npos; at = xml.find(itemStart, at + 1)) {
        const std::size_t number = at + itemStart.size();
        const std::size_t text = xml.find("\">", number);
        const std::size_t end = xml.find("</item>", number);
        if (text == std::string::npos || end == std::string::npos || end < text) {
            break;
        }
        bookmarks.push_back({std::atoi(xml.substr(number, text - number).c_str()),
                             UnescapeXmlText(xml.substr(text + 2, end - text - 2))});
    }
    depth = 0;
    int open = 0;
    for (std::size_t at = xml.find("outline>"); at != std::string::npos; at = xml.find("outline>", at + 1)) {
        if (at >= 2 && xml.compare(at - 2, 2, "</") == 0) {
            --open;
        } else if (at >= 1 && xml[at - 1] == '<') {
            depth = std::max(depth, ++open);
        }
    }
    return bookmarks;
}

int CountPages(const std::string& info) {
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

class ManualPdf : public ::testing::TestWithParam<int> {};

TEST_P(ManualPdf, IsAValidPdfWhoseBookmarksLeadToTheirChapters) {
    const std::string path = ManualPath(GetParam());
    ASSERT_TRUE(std::ifstream(path).good()) << path << " was not built";
    const SToolRun info = RunPdfTool("pdfinfo " + QuotedPath(path));
    ASSERT_EQ(info.status, 0) << info.output;
    // pdfinfo prints its complaints about a damaged file among the fields.
    EXPECT_EQ(info.output.find("Error"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("A4"), std::string::npos) << info.output;
    const int pages = CountPages(info.output);
    EXPECT_GE(pages, 12) << info.output;
    // qpdf reads every object and stream and the cross-reference table, and says so
    // (exit status 3) of a fault it could work around.
    const SToolRun check = RunPdfTool("qpdf --check " + QuotedPath(path));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;

    int depth = 0;
    const std::vector<SBookmark> bookmarks = ReadBookmarks(path, depth);
    ASSERT_GE(bookmarks.size(), 20u);
    EXPECT_EQ(depth, 2) << "chapters with their sections below them";
    int previous = 1;
    for (const SBookmark& bookmark : bookmarks) {
        EXPECT_GE(bookmark.page, previous) << bookmark.title;
        ASSERT_LE(bookmark.page, pages) << bookmark.title;
        previous = bookmark.page;
        // The heading is on the page the bookmark opens, as text.
        const SToolRun page = RunPdfTool("pdftotext -enc UTF-8 -f " + std::to_string(bookmark.page) + " -l " +
                                         std::to_string(bookmark.page) + " " + QuotedPath(path) + " -");
        EXPECT_NE(WithoutSpaces(page.output).find(WithoutSpaces(bookmark.title)), std::string::npos)
            << bookmark.title << " on page " << bookmark.page;
    }
}

// The pages one page of the contents' links open, as pdftohtml resolves them ("#n").
std::set<int> ContentsLinkTargets(const std::string& path, int contentsPage) {
    const std::string page = std::to_string(contentsPage);
    std::string html =
        RunPdfTool("pdftohtml -stdout -i -q -s -noframes -f " + page + " -l " + page + " " + QuotedPath(path)).output;
    // The document's outline follows the page; its links are the bookmarks'.
    html = html.substr(0, html.find("<a name=\"outline\">"));
    std::set<int> targets;
    const std::string href = "href=\"";
    for (std::size_t at = html.find(href); at != std::string::npos; at = html.find(href, at + 1)) {
        const std::size_t hash = html.find('#', at);
        const std::size_t end = html.find('"', at + href.size());
        if (hash != std::string::npos && hash < end) {
            targets.insert(std::atoi(html.c_str() + hash + 1));
        }
    }
    return targets;
}

TEST_P(ManualPdf, ContentsRowsLeadToTheirChapters) {
    const std::string path = ManualPath(GetParam());
    int depth = 0;
    const std::vector<SBookmark> bookmarks = ReadBookmarks(path, depth);
    // The title, then the contents, then the chapters and sections the contents lists.
    ASSERT_GT(bookmarks.size(), 2u);
    std::set<int> listed;
    for (std::size_t i = 2; i < bookmarks.size(); ++i) {
        listed.insert(bookmarks[i].page);
    }
    // The contents fills the pages up to the first chapter's.
    std::set<int> targets;
    for (int page = bookmarks[1].page; page < std::max(bookmarks[2].page, bookmarks[1].page + 1); ++page) {
        const std::set<int> onPage = ContentsLinkTargets(path, page);
        targets.insert(onPage.begin(), onPage.end());
    }
    EXPECT_EQ(targets, listed);
}

INSTANTIATE_TEST_SUITE_P(Languages, ManualPdf, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& language) {
                             return std::string(language.param == 0 ? "English" : "Japanese");
                         });

// What the main window's buttons say: the script's labels and pad captions, and the
// connect button's two words, which the program draws itself.
std::vector<std::string> MainWindowButtonLabels() {
    std::ifstream file(std::string(ZTE_SOURCE_DIR) + "/assets/script/Script.xml", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string script = content.str();
    const std::size_t start = script.find("<type>mainWindow</type>");
    const std::size_t end = script.find("</panelType>", start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    const std::string main = script.substr(start, end - start);
    std::vector<std::string> labels = {"CONNECT", "DISCONNECT"};
    for (const std::string tag : {"label", "padLabel"}) {
        const std::string open = "<" + tag + ">";
        for (std::size_t at = main.find(open); at != std::string::npos; at = main.find(open, at + 1)) {
            const std::size_t text = at + open.size();
            labels.push_back(main.substr(text, main.find('<', text) - text));
        }
    }
    return labels;
}

TEST(Manual, TheEnglishOneNamesEveryButtonOfTheMainWindowAndEveryMessage) {
    const std::string text = WithoutSpaces(TextWithoutPageNumbers(ManualPath(0)));
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> labels = MainWindowButtonLabels();
    // READ SONG, IMPORT, CLEAR, WRITE, LOAD TONE, COPY TONE and the twelve pads at least.
    ASSERT_GE(labels.size(), 20u);
    for (const std::string& label : labels) {
        EXPECT_NE(text.find(WithoutSpaces(label)), std::string::npos) << label;
    }
    ASSERT_EQ(GetAppMessageCount(), 31);
    for (int i = 0; i < GetAppMessageCount(); ++i) {
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        EXPECT_NE(text.find(WithoutSpaces(entry->english)), std::string::npos)
            << "message " << entry->id << ": " << entry->english;
        EXPECT_NE(text.find("Message" + std::to_string(entry->id)), std::string::npos) << entry->id;
    }
}

TEST(Manual, TheJapaneseOneIsJapaneseAndQuotesTheProgramsOwnTexts) {
    const std::string text = WithoutSpaces(TextWithoutPageNumbers(ManualPath(1)));
    ASSERT_FALSE(text.empty());
    // Characters by their UTF-8 lead byte: E3 to E9 hold kana, CJK punctuation and the
    // kanji (U+3000 to U+9FFF), EF BC to EF BF the full-width forms.
    std::size_t characters = 0;
    std::size_t japanese = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        ++characters;
        const unsigned char second = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        japanese += (byte >= 0xE3 && byte <= 0xE9) || (byte == 0xEF && second >= 0xBC && second <= 0xBF);
    }
    EXPECT_GT(japanese * 2, characters) << japanese << " of " << characters;
    for (int i = 0; i < GetAppMessageCount(); ++i) {
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        EXPECT_NE(text.find(WithoutSpaces(entry->japanese)), std::string::npos)
            << "message " << entry->id << ": " << entry->japanese;
    }
    // The menu items and the dialog as the program shows them in Japanese.
    for (const char* quoted : {"オーディオデバイスの設定", "ドライバの種類", "出力デバイス", "ZT-315MXRhythmEditorマニュアル"}) {
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    }
}

}  // namespace
