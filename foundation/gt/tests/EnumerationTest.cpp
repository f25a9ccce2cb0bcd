/*
 * Tests a two-way lookup table of pairs and the enumeration classes built on it. Each sample
 * enumeration supplies a static string table; the template takes its default value, its validity
 * checks, its names and its description from those rows. A sentinel pair at the end of a table
 * answers lookups that find nothing. The tests start with the table alone, then cover the
 * description and its iterator, and end with constructing, cloning, assigning and comparing
 * values.
 */
#include "foundation/gt/Enumeration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Rows with a gap at 2, so that range and membership differ.
class CLetter : public GT::CEnumeration<CLetter> {
public:
    using CEnumeration::CEnumeration;
    static const GT::CStringTable& GetStringTable() {
        // A function-local static is built on the first call and then shared, so references to the
        // table stay valid until the program ends. The pair (-1, "") is the sentinel, not a value
        // of the enumeration.
        static const GT::CStringTable table({{0, "A"}, {1, "B"}, {3, "D"}}, {-1, ""});
        return table;
    }
};

// Shares the numbers 1 and 3 with CLetter but is a separate type, which lets the tests tell a rule
// about values from a rule about types.
class CShape : public GT::CEnumeration<CShape> {
public:
    using CEnumeration::CEnumeration;
    static const GT::CStringTable& GetStringTable() {
        static const GT::CStringTable table({{1, "Square"}, {3, "Circle"}}, {-1, ""});
        return table;
    }
};

// A table with a sentinel and no rows, the edge case in which no value is valid.
class CNothing : public GT::CEnumeration<CNothing> {
public:
    using CEnumeration::CEnumeration;
    static const GT::CStringTable& GetStringTable() {
        static const GT::CStringTable table(std::vector<GT::CStringTable::CEntry>{}, {-1, ""});
        return table;
    }
};

// Collects the numbers in the order the iterator gives them. HasNext has to be asked before each
// Next, because Next past the end returns the sentinel's number instead of failing.
std::vector<int> Walk(const GT::IRangedNumberDescription<int>& description) {
    std::vector<int> numbers;
    auto iterator = description.CreateIterator();
    while (iterator->HasNext()) {
        numbers.push_back(iterator->Next());
    }
    return numbers;
}

TEST(PairTable, LookupsFallBackToTheSentinel) {
    // Duplicate number and name: the first row wins both ways.
    const GT::CStringTable table({{0, "A"}, {1, "B"}, {3, "D"}, {1, "B2"}, {4, "A"}}, {-1, ""});
    struct Case {
        int number;
        const char* name;
    };
    for (const Case& c : {Case{0, "A"}, Case{1, "B"}, Case{3, "D"}, Case{2, ""}, Case{-1, ""}, Case{99, ""}}) {
        EXPECT_EQ(table.GetSecond(c.number), c.name) << c.number;
    }
    // Names match exactly: case counts, and so does a trailing space. "A" stands in rows 0 and 4,
    // and the lookup gives 0 from the first of them.
    for (const Case& c : {Case{0, "A"}, Case{3, "D"}, Case{1, "B"}, Case{-1, "C"}, Case{-1, "d"}, Case{-1, ""},
                          Case{-1, "A "}}) {
        EXPECT_EQ(table.GetFirst(c.name), c.number) << c.name;
    }
    EXPECT_EQ(table.IndexOfFirst(1), 1u);
    // A miss gives the sentinel's index. The five rows and the sentinel make a count of 6, so that
    // index is 5.
    EXPECT_EQ(table.IndexOfFirst(7), table.GetCount() - 1);
    EXPECT_EQ(table.IndexOfSecond("B2"), 3u);
}

TEST(PairTable, SentinelIsNeverMatchedAsARow) {
    // A sentinel that looks like a real row still only answers misses.
    const GT::CStringTable table({{5, "Five"}}, {0, "None"});
    EXPECT_EQ(table.GetSecond(0), "None");
    EXPECT_EQ(table.IndexOfFirst(0), 1u);
    EXPECT_EQ(table.GetFirst("None"), 0);
    EXPECT_EQ(table.IndexOfSecond("None"), 1u);

    const GT::CStringTable empty(std::vector<GT::CStringTable::CEntry>{}, {-1, "?"});
    // The count includes the sentinel, so a table without rows has a count of 1.
    EXPECT_EQ(empty.GetCount(), 1u);
    EXPECT_EQ(empty.GetSecond(-1), "?");
    EXPECT_EQ(empty.GetFirst("?"), -1);
}

TEST(PairTable, ArrayConstructorAndAssignReplaceEverything) {
    const GT::CStringTable::CEntry rows[] = {{7, "Seven"}, {8, "Eight"}, {9, "Nine"}};
    // The length 2 takes in just the first two of the three rows, so 9 is a miss. With the
    // sentinel the count is 3.
    GT::CStringTable table(rows, 2, {-1, ""});
    EXPECT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(table.GetSecond(8), "Eight");
    EXPECT_EQ(table.GetSecond(9), "");

    // The sentinel is replaced along with the rows, so misses now answer -2 and "none" in place of
    // -1 and "".
    table.Assign({{1, "One"}}, {-2, "none"});
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.GetSecond(7), "none");
    EXPECT_EQ(table.GetFirst("Seven"), -2);
    EXPECT_EQ(table.GetFirst("One"), 1);
}

TEST(PairTable, WorksWithOtherKeyAndValueTypes) {
    enum class EMode { kOff, kForward, kAlternate };
    const GT::CPairTable<std::int32_t, EMode> table({{0, EMode::kOff}, {1, EMode::kForward}, {2, EMode::kAlternate}},
                                                    {0, EMode::kOff});
    EXPECT_EQ(table.GetSecond(2), EMode::kAlternate);
    // The sentinel here equals a real row, so the answer for 5 looks the same as a genuine kOff.
    // IndexOfFirst could still tell the two apart.
    EXPECT_EQ(table.GetSecond(5), EMode::kOff);
    EXPECT_EQ(table.GetFirst(EMode::kForward), 1);
}

TEST(EnumerationDescription, RangeAndWalkFollowTheRows) {
    const CLetter letter;
    const auto& description = letter.GetDescription();
    EXPECT_TRUE(description.IsEnumeration());
    // The range comes from the rows alone. If the sentinel's -1 counted, the minimum would be -1.
    EXPECT_EQ(description.GetMinimum(), 0);
    EXPECT_EQ(description.GetMaximum(), 3);
    EXPECT_EQ(Walk(description), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(description.GetName(3), "D");
    // 2 lies within the range from 0 to 3 but has no row, so its name is the sentinel's empty
    // string.
    EXPECT_EQ(description.GetName(2), "");
    // One description per type, shared by every value.
    EXPECT_EQ(&description, &CLetter(3).GetDescription());
    EXPECT_NE(static_cast<const void*>(&description), static_cast<const void*>(&CShape().GetDescription()));
}

TEST(EnumerationDescription, ExhaustedIteratorStaysOnTheSentinel) {
    auto iterator = CLetter().GetDescription().CreateIterator();
    // CLetter has three rows, so three steps use up the iterator.
    for (int i = 0; i < 3; ++i) {
        iterator->Next();
    }
    EXPECT_FALSE(iterator->HasNext());
    EXPECT_EQ(iterator->Next(), -1);
    EXPECT_EQ(iterator->Next(), -1);
}

TEST(EnumerationDescription, SentinelOnlyTableHasNoValues) {
    const CNothing nothing;
    const auto& description = nothing.GetDescription();
    // A range of 0 to 0 does not make 0 valid here. Validity is membership in the table, and code
    // that tests only the range would accept a value that does not exist.
    EXPECT_EQ(description.GetMinimum(), 0);
    EXPECT_EQ(description.GetMaximum(), 0);
    EXPECT_TRUE(Walk(description).empty());
    // Default construction is not validated and gives 0, while passing the same 0 explicitly
    // throws.
    EXPECT_EQ(nothing.GetValue(), 0);
    for (int value : {-1, 0, 1}) {
        EXPECT_FALSE(nothing.IsValid(value)) << value;
    }
    EXPECT_THROW(CNothing(0), CNothing::CError);
}

TEST(Enumeration, ConstructionValidatesAgainstTheTable) {
    // The default is not a fixed 0: CShape has no row for 0 and starts at 1, its first row and
    // lowest number.
    EXPECT_EQ(CLetter().GetValue(), 0);
    EXPECT_EQ(CShape().GetValue(), 1);
    EXPECT_EQ(CLetter(3).GetValue(), 3);
    EXPECT_EQ(CLetter(std::string("D")).GetValue(), 3);
    EXPECT_EQ(CLetter(1).ToString(), "B");

    struct Case {
        int value;
        const char* name;
    };
    // A null name selects construction by number. 2 is the gap inside the range, and -1 and ""
    // belong to the sentinel, which must not be accepted as a value either.
    for (const Case& c : {Case{2, nullptr}, Case{-1, nullptr}, Case{4, nullptr}, Case{0, "d"}, Case{0, "C"},
                          Case{0, ""}}) {
        try {
            if (c.name != nullptr) {
                CLetter letter{std::string(c.name)};
            } else {
                CLetter letter(c.value);
            }
            ADD_FAILURE() << "accepted " << c.value << " " << (c.name ? c.name : "");
        } catch (const GT::IRangedNumber<int>::CError& error) {
            // The error names the table's range, not the rejected value.
            EXPECT_EQ(error.GetMinimum(), 0);
            EXPECT_EQ(error.GetMaximum(), 3);
        }
    }
}

TEST(Enumeration, CloneBuildsTheTemplateClassAndValidates) {
    const CLetter letter(1);
    auto byValue = letter.Clone(3);
    EXPECT_EQ(byValue->GetValue(), 3);
    EXPECT_EQ(byValue->ToString(), "D");
    // The clone is a CEnumeration<CLetter>, the base of CLetter, so callers may not count on
    // getting a CLetter back.
    EXPECT_NE(dynamic_cast<GT::CEnumeration<CLetter>*>(byValue.get()), nullptr);

    auto byName = letter.Clone(std::string("A"));
    EXPECT_EQ(byName->GetValue(), 0);

    EXPECT_THROW(letter.Clone(2), GT::IRangedNumber<int>::CError);
    EXPECT_THROW(letter.Clone(std::string("a")), GT::IRangedNumber<int>::CError);
    // The failed clones leave the object they were called on unchanged.
    EXPECT_EQ(letter.GetValue(), 1);
}

TEST(Enumeration, AssignTakesOnlyTheSameEnumeration) {
    CLetter target(1);
    // 3 is a valid CLetter number too, yet the assignment is ignored without an exception because
    // the source is another enumeration.
    target.Assign(CShape(3));
    EXPECT_EQ(target.GetValue(), 1);

    target.Assign(CLetter(3));
    EXPECT_EQ(target.GetValue(), 3);

    // A clone is of the template class, which is the same enumeration.
    auto clone = target.Clone(0);
    target.Assign(*clone);
    EXPECT_EQ(target.GetValue(), 0);

    target.Assign(target);
    EXPECT_EQ(target.GetValue(), 0);
}

TEST(Enumeration, EqualityComparesValuesNotTypes) {
    // Equality is looser than Assign: two different enumerations are equal when their numbers are.
    EXPECT_TRUE(CLetter(1) == CShape(1));
    EXPECT_TRUE(CLetter(3) == CShape(3));
    EXPECT_FALSE(CLetter(0) == CShape(1));
    EXPECT_TRUE(CLetter(1) != CLetter(3));
    const CLetter same(1);
    EXPECT_TRUE(same.Equals(same));
}

TEST(Enumeration, CopyKeepsTheValue) {
    CLetter letter(3);
    const CLetter copy(letter);
    EXPECT_EQ(copy.GetValue(), 3);
    letter = CLetter(0);
    EXPECT_EQ(letter.ToString(), "A");
    EXPECT_EQ(copy.ToString(), "D");
}

}  // namespace
