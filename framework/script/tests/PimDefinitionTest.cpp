/*
 * Checks how script text turns into element and type definitions, how definitions are looked up by
 * type, and how "$" macros in tag contents are replaced. Most tests read or build a small
 * definition and compare its type and its ordered tag list. The macro tests change a tag list in
 * place, so they also fix what is left in it after a failure.
 */
#include "framework/script/PimDefinition.h"

#include <gtest/gtest.h>

namespace {

TEST(PimElementDefinition, KeepsTagsInOrderAndTheLastType) {
    CPimElementDefinition definition;
    // Text between elements and the comment leave no trace in the result, and the second type
    // element overrides the first.
    ASSERT_TRUE(definition.Read("<type>T</type>\n<x>1</x>loose text<y> 2\n</y>"
                                "<!-- gone --><x>&amp;<z>3</z></x><type>U</type>"));
    EXPECT_EQ(definition.type, "U");
    // A repeated name gives a second entry instead of replacing the first. Contents are raw: the
    // blank and line feed around 2 stay, the entity is not decoded, and the nested z element
    // remains plain text.
    EXPECT_EQ(definition.tags, (CPimTags{{"x", "1"}, {"y", " 2\n"}, {"x", "&amp;<z>3</z>"}}));
}

TEST(PimElementDefinition, ReadingStopsAtAnEmptyTag) {
    CPimElementDefinition definition;
    // Stopping at "<>" still counts as success; the b element after it is simply not read.
    ASSERT_TRUE(definition.Read("<a>1</a><><b>2</b>"));
    EXPECT_EQ(definition.tags, (CPimTags{{"a", "1"}}));
}

TEST(PimElementDefinition, WriteGivesTextThatReadsBackTheSame) {
    CPimElementDefinition definition;
    definition.type = "knob";
    definition.tags = {{"name", "tempo"}, {"position", "10, 20"}, {"name", "again"}};
    std::string text = "old";
    ASSERT_TRUE(definition.Write(text));
    // The old text is replaced, not extended. The type comes first, then the tags in list order,
    // one element to a line, with both name entries kept.
    EXPECT_EQ(text, "<type>knob</type>\n<name>tempo</name>\n<position>10, 20</position>\n<name>again</name>\n");
    CPimElementDefinition back;
    ASSERT_TRUE(back.Read(text));
    EXPECT_EQ(back, definition);

    CPimElementDefinition untyped;
    untyped.tags = {{"a", "1"}};
    ASSERT_TRUE(untyped.Write(text));
    // An empty type writes no type element at all.
    EXPECT_EQ(text, "<a>1</a>\n");
}

TEST(PimElementDefinition, WritingAnEmptyDefinitionLeavesTheTextAlone) {
    std::string text = "unchanged";
    // Nothing to write is a success that does not touch the text, unlike the test above, where a
    // definition with content replaces it.
    EXPECT_TRUE(CPimElementDefinition{}.Write(text));
    EXPECT_EQ(text, "unchanged");
}

TEST(PimTypeDefinition, SortsChildrenIntoNodesLeavesAndOwnTags) {
    CPimTypeDefinition definition;
    // The struct and panel elements are expected as nodes, value and control as leaves, and
    // address and size as tags of the definition itself. Nodes and leaves each keep the order of
    // the text.
    ASSERT_TRUE(definition.Read("<type>part</type>"
                                "<address>00 10</address>"
                                "<struct><type>sub</type><name>a</name></struct>"
                                "<value><type>int1x7</type><name>level</name></value>"
                                "<panel><type>p</type></panel>"
                                "<control><type>knob</type></control>"
                                "<size>00 20</size>"));
    EXPECT_EQ(definition.type, "part");
    // The two tags stand on either side of the child elements, yet end up next to each other in
    // source order.
    EXPECT_EQ(definition.tags, (CPimTags{{"address", "00 10"}, {"size", "00 20"}}));
    ASSERT_EQ(definition.nodes.size(), 2u);
    EXPECT_EQ(definition.nodes[0].type, "sub");
    EXPECT_EQ(definition.nodes[0].tags, (CPimTags{{"name", "a"}}));
    EXPECT_EQ(definition.nodes[1].type, "p");
    ASSERT_EQ(definition.leaves.size(), 2u);
    EXPECT_EQ(definition.leaves[0].type, "int1x7");
    EXPECT_EQ(definition.leaves[0].tags, (CPimTags{{"name", "level"}}));
    EXPECT_EQ(definition.leaves[1].type, "knob");
}

TEST(PimTypeDefinitions, FindsTheFirstOfAName) {
    CPimTypeDefinitions definitions;
    CPimTypeDefinition first;
    first.type = "voice";
    first.tags = {{"which", "first"}};
    // Copying gives both definitions the same type; the "which" tag is what tells the test which
    // one was found.
    CPimTypeDefinition second = first;
    second.tags = {{"which", "second"}};
    CPimTypeDefinition untyped;
    untyped.tags = {{"which", "untyped"}};
    definitions.Append(first);
    definitions.Append(second);
    // An empty name is no wildcard: it finds nothing here, and the untyped definition once that
    // has been appended.
    EXPECT_EQ(definitions.Find(""), nullptr);
    definitions.Append(untyped);

    ASSERT_NE(definitions.Find("voice"), nullptr);
    EXPECT_EQ(definitions.Find("voice")->tags, first.tags);
    // Names match exactly, in case and in full length.
    EXPECT_EQ(definitions.Find("Voice"), nullptr);
    EXPECT_EQ(definitions.Find("voic"), nullptr);
    ASSERT_NE(definitions.Find(""), nullptr);
    EXPECT_EQ(definitions.Find("")->tags, untyped.tags);
}

TEST(PimResolveMacros, SubstitutesParametersByTheirRules) {
    struct Case {
        const char* name;
        CPimTags parameters;
        const char* content;
        bool ok;
        const char* result;
    };
    // Parameters are tried in list order and match as prefixes. With n listed before name, "$name"
    // becomes "S" plus the remaining "ame"; with name first it becomes "L". An unknown macro is an
    // error when it comes first, but after one successful substitution it stays in the text, as in
    // "1 $x 1".
    const Case cases[] = {
        {"no macro", {}, "plain", true, "plain"},
        {"one macro", {{"n", "7"}}, "wq.part[$n]", true, "wq.part[7]"},
        {"back to back", {{"a", "1"}, {"b", "2"}}, "$a$b", true, "12"},
        {"letters after the name stay", {{"idx", "3"}}, "$idxth", true, "3th"},
        {"shorter name listed first wins", {{"n", "S"}, {"name", "L"}}, "$name", true, "Same"},
        {"longer name listed first wins", {{"name", "L"}, {"n", "S"}}, "$name $n", true, "L S"},
        {"inserted text is not rescanned", {{"p", "$q"}, {"q", "no"}}, "$p", true, "$q"},
        {"first unknown macro fails", {{"a", "1"}}, "$x $a", false, nullptr},
        {"unknown after a substitution is kept", {{"a", "1"}}, "$a $x $a", true, "1 $x 1"},
        {"no parameters and a dollar", {}, "cost $", false, nullptr},
        {"lone dollar at the end after a substitution", {{"a", "1"}}, "$a$", true, "1$"},
        {"parameter names are case-sensitive", {{"Name", "x"}}, "$name", false, nullptr},
        {"multibyte content", {{"名", "ドラム"}}, "[$名]", true, "[ドラム]"},
    };
    for (const auto& c : cases) {
        CPimTags target{{"t", c.content}};
        EXPECT_EQ(PimResolveMacros(c.parameters, target), c.ok) << c.name;
        // Failing cases have no expected text (the result is null), so their content is not
        // compared.
        if (c.ok) {
            EXPECT_EQ(target[0].content, c.result) << c.name;
        }
    }
}

TEST(PimResolveMacros, EarlierContentsStaySubstitutedWhenALaterOneFails) {
    const CPimTags parameters{{"n", "5"}};
    CPimTags target{{"a", "$n"}, {"b", "$m"}, {"c", "$n"}};
    EXPECT_FALSE(PimResolveMacros(parameters, target));
    // Contents are handled in order: a is already "5" when b fails on the unknown m, and c is
    // never reached. A caller that gets false may therefore hold a partly substituted list.
    EXPECT_EQ(target, (CPimTags{{"a", "5"}, {"b", "$m"}, {"c", "$n"}}));
}

TEST(PimResolveMacros, AListMayServeAsItsOwnParameters) {
    CPimTags tags{{"a", "x$b"}, {"b", "[$a]"}};
    EXPECT_TRUE(PimResolveMacros(tags, tags));
    // Both results use the contents from before the call. Had b picked up the new content of a, it
    // would read "[x[$a]]" instead of "[x$b]".
    EXPECT_EQ(tags, (CPimTags{{"a", "x[$a]"}, {"b", "[x$b]"}}));
}

}  // namespace
