/*
 * Checks expressions in postfix order, where operands come before their operator, and value names
 * whose brackets contain such expressions. The evaluation table and the splitting test need no
 * value tree. The others build three pads with the levels 10, 20 and 30, so the value found tells
 * which pad an index chose. They also check which values a reference depends on and what it keeps
 * when resolving fails.
 */
#include "ValueTreeFixture.h"

#include "framework/values/PimExpression.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct CExpressionCase {
    const char* text;
    // Empty when the evaluation has to fail.
    std::optional<std::int32_t> result;
};

TEST(PimExpression, EvaluatesNumbersAndOperators) {
    // Exactly one number must be left at the end, so "1, 2" and an empty text fail. A minus sign
    // is only an operator: -7 is written "0, 7, -". Operators with < or & are accepted in their
    // escaped spelling alone. A leading 0 means octal and 0x hexadecimal. The bounds of @clip may
    // come in either order: with 5 and 1, 9 gives 5 and 0 gives 1.
    const CExpressionCase cases[] = {
        {"", {}},
        {" , ,", {}},
        {"1, 2", {}},
        {"1, 2, +", 3},
        {"5, 2, -", 3},
        {"7, 2, /", 3},
        {"-7", {}},
        {"0, 7, -, 2, %", -1},
        {"010", 8},
        {"0x10", 16},
        {"3, 1, 5, @clip", 3},
        {"9, 5, 1, @clip", 5},
        {"0, 5, 1, @clip", 1},
        {"1, 10, 20, ?", 10},
        {"0, 10, 20, ?", 20},
        {"0, !", 1},
        {"4, !", 0},
        {"0, ~", -1},
        {"0, 5, -, @abs", 5},
        {"6, 3, &amp;", 2},
        {"6, 3, |", 7},
        {"6, 0, &amp;&amp;", 0},
        {"6, 0, ||", 1},
        {"3, 3, ==", 1},
        {"3, 4, !=", 1},
        {"3, 4, &lt;", 1},
        {"3, 4, &gt;", 0},
        {"4, 4, &lt;=", 1},
        {"3, 4, &gt;=", 0},
        {"3, 4, @min", 3},
        {"3, 4, @max", 4},
        {"3, 4, &lt", {}},
        {"3, 4, <", {}},
        {"3, 4, &&", {}},
        {"+", {}},
        {"1, ?", {}},
        // Wrapping arithmetic and the cases a division must not trap on.
        {"2147483647, 1, +", INT32_MIN},
        {"0, 2147483647, -, 1, -, @abs", INT32_MIN},
        {"0, 2147483647, -, 1, -, 0, 1, -, /", INT32_MIN},
        {"0, 2147483647, -, 1, -, 0, 1, -, %", 0},
        {"7, 0, /", 0},
        {"7, 0, %", 0},
        {"65536, 65536, *", 0},
    };
    for (const CExpressionCase& c : cases) {
        SCOPED_TRACE(c.text);
        CPimValueReferences references;
        std::int32_t result = 0;
        const bool ok = PimEvaluateExpressionAddRefs(c.text, result, references);
        // Stops here on a mismatch, because reading an empty result below would be undefined.
        ASSERT_EQ(ok, c.result.has_value());
        if (ok) {
            EXPECT_EQ(result, *c.result);
        }
    }
}

TEST(PimExpression, SplitsOutsideBracketsOnly) {
    std::vector<std::string> tokens;
    ASSERT_TRUE(PimSplitExpression(" a[b, 1, +] ,\t2 ,, ==\n", tokens));
    // Commas inside brackets don't split, blanks around a token are trimmed and empty tokens
    // vanish.
    EXPECT_EQ(tokens, (std::vector<std::string>{"a[b, 1, +]", "2", "=="}));
    EXPECT_FALSE(PimSplitExpression("a[1, 2", tokens));
    EXPECT_FALSE(PimSplitExpression("a]", tokens));
    std::size_t start = 0, end = 0;
    ASSERT_TRUE(PimFindIndexBrackets("x[a[1]].y[2]", start, end));
    // `start` is the first character inside the brackets and `end` the position of the matching
    // closing one, so the inner pair is skipped. On entry `start` says where to begin searching,
    // which is how the second pair is reached from 7.
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 6u);
    start = 7;
    ASSERT_TRUE(PimFindIndexBrackets("x[a[1]].y[2]", start, end));
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 11u);
    start = 0;
    EXPECT_FALSE(PimFindIndexBrackets("x[a[1]", start, end));
}

// Three pads chosen by "wq.current", each with a level; "wq.map" points one index on.
const char* const kExpressionScript = R"(
<structType><type>pad</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name></value>
  <value><type>string</type><name>label</name><size>00 02</size></value>
</structType>
<structType><type>state</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>current</name><default>2</default></value>
  <value><type>int1x7</type><name>map</name><default>1</default></value>
  <value><type>int1x7</type><name>count</name><default>3</default></value>
</structType>
<structType><type>root</type><name>$name</name>
  <struct><type>state</type><name>state</name><address>00 00</address></struct>
  <struct><type>pad</type><name>pad</name><address>00 10</address><address>00 20</address><address>00 30</address></struct>
</structType>
<struct><type>root</type><name>wq</name></struct>
)";

class CValueReferences : public CValueTreeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Build(kExpressionScript)) << errors.GetText();
        for (int i = 0; i < 3; ++i) {
            // Gives 10, 20 and 30; with the shared default the pads could not be told apart.
            Value("wq.pad[" + std::to_string(i) + "].level").SetInteger(10 * (i + 1));
        }
    }
};

TEST_F(CValueReferences, ConditionsReadValuesAndCollectReferences) {
    CPimValueReferences references;
    std::int32_t result = 0;
    // This variant reads just the names already in the list and adds none, so it fails while the
    // list is empty. The other one resolves a new name and appends it.
    EXPECT_FALSE(PimEvaluateExpressionKnownRefs("wq.state.count, 3, ==", result, references));
    EXPECT_TRUE(references.empty());
    ASSERT_TRUE(PimEvaluateExpressionAddRefs("wq.state.count, 3, ==", result, references));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0].GetValue(), &Value("wq.state.count"));
    ASSERT_TRUE(PimEvaluateExpressionKnownRefs("wq.state.count, 1, &gt;=, wq.state.count, 4, &lt;=, &amp;&amp;", result,
                                               references));
    EXPECT_EQ(result, 1);
    // The name occurs twice in the expression but is still served by the one reference.
    EXPECT_EQ(references.size(), 1u);
    // A string value, and a name that finds nothing, fail.
    EXPECT_FALSE(PimEvaluateExpressionAddRefs("wq.pad[0].label", result, references));
    EXPECT_FALSE(PimEvaluateExpressionAddRefs("wq.state.nothing", result, references));
    EXPECT_FALSE(PimEvaluateExpressionAddRefs("wq.pad[1.level", result, references));
}

TEST_F(CValueReferences, IndexExpressionsPickTheValueAndRecordDependencies) {
    CPimValue& current = Value("wq.state.current");
    CPimValue& map = Value("wq.state.map");
    CPimValueReference plain("wq.pad[1].level");
    ASSERT_TRUE(plain.Resolve());
    EXPECT_EQ(plain.GetValue(), &Value("wq.pad[1].level"));
    // An index made of constants reads no value, so nothing could make this choice change.
    EXPECT_TRUE(plain.GetDependencies().empty());

    CPimValueReference chosen("wq.pad[wq.state.current].level");
    ASSERT_TRUE(chosen.Resolve());
    EXPECT_EQ(chosen.GetValue(), &Value("wq.pad[2].level"));
    EXPECT_EQ(chosen.GetDependencies(), (std::vector<CPimValue*>{&current}));

    // Nested: the inner name is resolved inside the outer expression; its own
    // dependencies follow it.
    CPimValueReference nested("wq.pad[wq.pad[wq.state.map].level, 20, /].level");
    ASSERT_TRUE(nested.Resolve());
    // The map is 1, so the inner name is pad 1 with level 20, and 20 / 20 = 1 picks pad 1 again.
    // The level is therefore both the result and the first dependency.
    EXPECT_EQ(nested.GetValue(), &Value("wq.pad[1].level"));
    EXPECT_EQ(nested.GetDependencies(), (std::vector<CPimValue*>{&Value("wq.pad[1].level"), &map}));

    // Resolving again follows the index; an index that names nothing keeps the old value.
    current.SetInteger(0);
    ASSERT_TRUE(chosen.Resolve());
    EXPECT_EQ(chosen.GetValue(), &Value("wq.pad[0].level"));
    current.SetInteger(7);
    EXPECT_FALSE(chosen.Resolve());
    // There is no pad 7. The holder goes on with the last value that was found.
    EXPECT_EQ(chosen.GetValue(), &Value("wq.pad[0].level"));

    CPimValueReference string("wq.pad[wq.pad[0].label].level");
    // The index reads a string value, which can't serve as a number.
    EXPECT_FALSE(string.Resolve());
    CPimValueReference open("wq.pad[1.level");
    EXPECT_FALSE(open.Resolve());
}

TEST_F(CValueReferences, EndlessNestingFailsInsteadOfExhaustingTheStack) {
    std::string name;
    for (int i = 0; i < 20000; ++i) {
        name += "wq.pad[";
    }
    name += "wq.state.map";
    for (int i = 0; i < 20000; ++i) {
        name += "].level";
    }
    CPimValueReference deep(name);
    // Nesting this deep must be refused by a limit, since recursion through 20000 levels could
    // overflow the stack.
    EXPECT_FALSE(deep.Resolve());
    std::string nested = "wq.state.map";
    for (int i = 0; i < 3; ++i) {
        nested = "wq.pad[" + nested + ", 10, /].level"; // levels 10, 20, 30 step back through the pads
    }
    CPimValueReference shallow(nested);
    // 1 / 10 picks pad 0, its level 10 picks pad 1, and that level, 20, picks pad 2.
    EXPECT_TRUE(shallow.Resolve());

    // Index expressions nest 32 deep, not 33.
    const auto nestedIndices = [](int depth) {
        std::string name = "wq.state.map";
        for (int i = 0; i < depth; ++i) {
            // The factor 0 makes each level choose pad 0, so depth is the one thing that can make
            // it fail.
            name = "wq.pad[" + name + ", 0, *].level";
        }
        return CPimValueReference(name);
    };
    CPimValueReference deepest = nestedIndices(32);
    EXPECT_TRUE(deepest.Resolve());
    EXPECT_EQ(deepest.GetValue(), &Value("wq.pad[0].level"));
    CPimValueReference tooDeep = nestedIndices(33);
    EXPECT_FALSE(tooDeep.Resolve());
}

TEST_F(CValueReferences, ResolvingAListStopsAtTheFirstFailure) {
    CPimValueReferences references = {CPimValueReference("wq.state.map"), CPimValueReference("wq.pad[5].level"),
                                      CPimValueReference("wq.state.count")};
    EXPECT_FALSE(PimResolveValueReferences(references));
    EXPECT_NE(references[0].GetValue(), nullptr);
    // This name would resolve by itself; null shows that the list was left at the failure before
    // it.
    EXPECT_EQ(references[2].GetValue(), nullptr);
    EXPECT_EQ(errors.GetText(), "Unable to convert value reference name wq.pad[5].level to value.\n");
    // The search compares names as written and needs no resolved value; a mere beginning of a name
    // does not match.
    EXPECT_EQ(PimFindValueReference(references, "wq.state.count"), &references[2]);
    EXPECT_EQ(PimFindValueReference(references, "wq.state"), nullptr);
}

} // namespace
