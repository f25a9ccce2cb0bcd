/*
 * Pins down how the tag reader splits script text into tags and raw content. A helper alternates
 * ReadTag and ReadContent until no tag is left and returns the pairs, which the table compares
 * with the expected ones. Two further tests cover the state after the end of the input and very
 * deep nesting. Content is compared unparsed: nested elements and entities must come back as
 * written, while comments disappear.
 */
#include "framework/script/PimTagReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

namespace {

using Elements = std::vector<std::pair<std::string, std::string>>;

// Reads one level: every tag with its content, as the definition readers do.
Elements ReadElements(const std::string& text) {
    std::istringstream input(text);
    CPimTagReader reader(input);
    Elements elements;
    std::string tag;
    std::string content;
    // ReadContent must follow its ReadTag, because the content ends at the closing tag of the tag
    // read last. The loop stops at the first empty tag, which is why nothing after <> is
    // collected.
    while (reader.ReadTag(tag)) {
        reader.ReadContent(content);
        elements.emplace_back(tag, content);
    }
    return elements;
}

TEST(PimTagReader, ReadsTagsAndRawContent) {
    struct Case {
        const char* name;
        const char* text;
        Elements elements;
    };
    const Case cases[] = {
        {"text between elements is ignored", "lead\n<a>1</a> mid \n<b>2</b>tail", {{"a", "1"}, {"b", "2"}}},
        {"comments between elements", "<!-- one --><a>1</a><!--two-->", {{"a", "1"}}},
        {"a '>' inside a comment", "<!-- x > y --><a>1</a>", {{"a", "1"}}},
        {"'<!-->' is a whole comment", "<!--><a>1</a>", {{"a", "1"}}},
        {"comment inside content is removed", "<a>1<!-- no > </a> -->2</a>", {{"a", "12"}}},
        {"nested element of the same name",
         "<panel>x<panel>y</panel>z</panel><b>2</b>",
         {{"panel", "x<panel>y</panel>z"}, {"b", "2"}}},
        {"white space and entities stay as written",
         "<a>\n  &lt;x&gt; &amp; y \n</a>",
         {{"a", "\n  &lt;x&gt; &amp; y \n"}}},
        {"other elements inside content stay", "<a><b>1</b><c/></a>", {{"a", "<b>1</b><c/>"}}},
        {"a missing closing tag takes the rest", "<a>1<b>2</b>", {{"a", "1<b>2</b>"}}},
        {"a piece cut by the end is dropped", "<a>1<b", {{"a", "1"}}},
        {"an empty tag ends the reading", "<a>1</a><><b>2</b>", {{"a", "1"}}},
        {"a tag cut by the end is no tag", "text <abc", {}},
        {"an unterminated comment runs to the end", "<!-- a > b <c>1</c>", {}},
        {"tags are taken whole, case kept", "<Tag x=\"1\">v</Tag x=\"1\">", {{"Tag x=\"1\"", "v"}}},
        {"a stray closing tag is returned as a tag", "</a><b>1</b>", {{"/a", "<b>1</b>"}}},
        {"a bare '<' in text hides the closing tag", "<a>1 < 2</a><b>3</b>", {{"a", "1 < 2</a><b>3</b>"}}},
        {"UTF-8 text passes through", "<名前>ドラム</名前>", {{"名前", "ドラム"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadElements(c.text), c.elements) << c.name;
    }
}

TEST(PimTagReader, KeepsGivingTheEmptyTagAfterTheEnd) {
    std::istringstream input("<a>");
    CPimTagReader reader(input);
    std::string tag;
    EXPECT_TRUE(reader.ReadTag(tag));
    EXPECT_EQ(reader.GetLastTag(), "a");
    // Asking again after the end must stay harmless, so a caller may repeat ReadTag without
    // checking for the end of the stream first.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(reader.ReadTag(tag));
        EXPECT_EQ(tag, "");
    }
}

TEST(PimTagReader, DeepNestingOfOneNameIsCountedNotRecursed) {
    // This outer element encloses all the others; its closing tag is appended after the loops.
    std::string text = "<a>";
    for (int i = 0; i < 100000; ++i) {
        text += "<a>";
    }
    for (int i = 0; i < 100000; ++i) {
        text += "</a>";
    }
    text += "</a><b>end</b>";
    const Elements elements = ReadElements(text);
    ASSERT_EQ(elements.size(), 2u);
    // Each inner level adds <a> and </a>, 3 + 4 = 7 bytes, so the raw content is 700000 bytes
    // long. The outer pair is not part of it.
    EXPECT_EQ(elements[0].second.size(), 100000u * 7);
    EXPECT_EQ(elements[1], (std::pair<std::string, std::string>{"b", "end"}));
}

}  // namespace
