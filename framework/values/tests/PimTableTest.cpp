/*
 * Checks how string and number tables are read, written, searched and built from scripts. The
 * first tests drive a string table directly, through tags or appended entries. The last two go
 * through the fixture's Build, which turns script text into named tables that the resource manager
 * looks up by kind and name. They share the fixture's managers and error stream, so a test that
 * redirects the stream has to put it back.
 */
#include "ValueTreeFixture.h"

#include "framework/values/PimTable.h"

#include <gtest/gtest.h>

namespace {

CPimTags Tags(std::initializer_list<CPimTag> tags) { return CPimTags(tags); }

// Plain commas split the items and outer blanks are trimmed, yet \c still yields a comma inside an
// item and \s a leading space that survives. Empty items are dropped, and an unknown escape such
// as \q stays as written.
TEST(PimStringTable, ReadsEscapedItemsFromEveryTableTag) {
    CPimStringTable table;
    CPimTags tags = Tags({{"name", "names"}, {"table", " one , t\\cwo,,\\sthree"}, {"other", "x"},
                          {"table", "back\\\\slash, a\\qb"}});
    ASSERT_TRUE(table.Read(tags));
    EXPECT_EQ(table.GetName(), "names");
    EXPECT_EQ(table.GetEntries(), (std::vector<std::string>{"one", "t,wo", " three", "back\\slash", "a\\qb"}));
    // Read takes out the tags it consumes and leaves the others to the caller.
    EXPECT_EQ(tags, Tags({{"other", "x"}}));
    EXPECT_EQ(table.IndexOf("t,wo"), 1u);
    // A text that is not found gives the entry count, here 5.
    EXPECT_EQ(table.IndexOf("nothing"), 5u);

    CPimTags written;
    table.Write(written);
    // Commas and backslashes are escaped again, but the leading space of the third item is written
    // raw, hence two spaces before "three".
    EXPECT_EQ(written, Tags({{"name", "names"}, {"table", "one, t\\cwo,  three, back\\\\slash, a\\\\qb"}}));
}

TEST(PimStringTable, EditorClearsAndAppends) {
    CPimStringTable table;
    table.Append("a");
    table.Clear();
    table.Append("b");
    table.Append("c");
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.GetAt(1), "c");
}

// With entries in rising order, the result is the last one not above the wanted number: 0.7 lies
// between 0.5 and 2, so index 2. A text below the first entry, or without a number, gives 0.
TEST(PimStringTable, FindsTheFloorEntryByItsNumber) {
    CPimStringTable seconds;
    for (const char* text : {"-1.5 s", "0 s", "0.5 s", "2 s", "10 s"}) {
        seconds.Append(text);
    }
    const struct {
        const char* text;
        std::size_t index;
    } cases[] = {
        {"0.5", 2}, {"0.7 s", 2}, {"2", 3}, {"100", 4}, {"-3", 0}, {"-1", 0}, {"none", 0}, {"1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(seconds.FindFloorIndex(c.text), c.index);
    }
    // An empty table gives 0 too, so the index must be checked against the count before use.
    EXPECT_EQ(CPimStringTable().FindFloorIndex("3"), 0u);
    CPimStringTable withText;
    for (const char* text : {"off", "1", "5"}) {
        withText.Append(text); // an entry without a number ranks below every text
    }
    EXPECT_EQ(withText.FindFloorIndex("3"), 1u);
}

using CResourceManagerTest = CValueTreeFixture;

// String tables drop empty items, so " , " fails for having none left; number tables refuse an
// empty item outright, even after a trailing comma.
TEST_F(CResourceManagerTest, BuildsTablesAndReportsBadOnes) {
    const struct {
        const char* script;
        const char* messages; // null: builds
    } cases[] = {
        {"<stringTable><name>s</name><table>a,b</table></stringTable>"
         "<numberTable><name>n</name><table>1, 010,0x10</table></numberTable>",
         nullptr},
        {"<numberTable><name>n</name><table>1,,2</table></numberTable>",
         "Number table has invalid element. : 1,,2\n"
         "Unable to convert element definitions  to integer table.\n"},
        {"<numberTable><name>n</name><table>1,2,</table></numberTable>",
         "Number table has invalid element. : 1,2,\n"
         "Unable to convert element definitions  to integer table.\n"},
        {"<numberTable><name>n</name></numberTable>",
         "Number table n has no element.\nUnable to convert element definitions  to integer table.\n"},
        {"<stringTable><name>s</name><table> , </table></stringTable>",
         "String table s has no element.\nUnable to convert element definitions  to string table.\n"},
        {"<stringTable><name>s</name><table>a</table><size>2</size></stringTable>",
         "String Table s unknown tags. : size, \n"},
        {"<stringTable><name>s</name><table>a</table></stringTable>"
         "<stringTable><name>s</name><table>b</table></stringTable>",
         "String table s is duplicated.\n"},
        {"<numberTable><name>n</name><table>1</table></numberTable>"
         "<numberTable><name>n</name><table>2</table></numberTable>",
         "String table n is duplicated.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The scripts reuse the names s and n, so tables of the preceding case have to go first.
        resources.Close();
        CPimTextOutStringStream fresh;
        resources.SetErrorOutput(&fresh);
        EXPECT_EQ(Build(c.script), c.messages == nullptr);
        EXPECT_EQ(fresh.GetText(), c.messages ? c.messages : "");
    }
    // Each fresh stream dies with its loop pass, so the manager must not keep pointing at the last
    // one.
    resources.SetErrorOutput(&errors);
}

TEST_F(CResourceManagerTest, FindsTablesByName) {
    ASSERT_TRUE(Build("<stringTable><name>s</name><table>a,b</table></stringTable>"
                      "<numberTable><name>n</name><table>1, 010,0x10</table></numberTable>"))
        << errors.GetText();
    const CPimIntegerTable* numbers = resources.GetNumberTables().Find("n");
    ASSERT_NE(numbers, nullptr);
    // Number prefixes count: 010 is octal 8 and 0x10 is 16.
    EXPECT_EQ(numbers->GetEntries(), (std::vector<std::int32_t>{1, 8, 16}));
    EXPECT_EQ(resources.GetStringTables().Find("s")->GetCount(), 2u);
    EXPECT_EQ(resources.GetStringTables().Find("n"), nullptr);
    EXPECT_TRUE(resources.GetStringTableDefinitions().empty());
    CPimTextOutStringStream dump;
    resources.Dump(dump);
    EXPECT_EQ(dump.GetText(), "    <!-- bitmaps -->\n    <!-- to writers -->\n    <!-- string tables -->\n"
                              "    <!-- integer tables -->\n");
    resources.Close();
    EXPECT_EQ(resources.GetNumberTables().Find("n"), nullptr);
}

} // namespace
