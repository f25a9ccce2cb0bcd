/*
 * Tests the accessor that binds editor values to slots, and the free helpers that write, touch and
 * parse them. Each fixture builds a value tree from script text, then attaches an accessor to its
 * buffers; the slots point into that tree, so the build comes first. Setters record changes in the
 * buffers, and a commit hands the recorded changes to the views as one batch, so the tests read
 * both the pending list and the batches. The arithmetic and parsing cases need no tree.
 */
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/tests/ValueScript.h"
#include "framework/values/tests/ValueTreeFixture.h"

#include <climits>
#include <string>
#include <vector>

namespace {

class ValueHelpersTest : public CValueTreeFixture {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp and googletest skips the test body, so no test runs on
        // an unattached accessor.
        ASSERT_TRUE(Build(EditorValueScript())) << errors.GetText();
        accessor.Attach(&buffers);
    }

    CBufferAccessor accessor;
};

TEST_F(ValueHelpersTest, TheAccessorBindsTheThirtyValuesInOrder)
{
    const IPimBufferAccessor& table = accessor;
    const auto& names = CBufferAccessor::GetValueNames();
    for (std::size_t slot = 0; slot < CBufferAccessor::kValueCount; ++slot) {
        ASSERT_NE(accessor.GetSlot(slot), nullptr) << names[slot];
        // Compares addresses, not contents: two switches that both hold 0 would look equal by
        // value even if their slots were swapped.
        EXPECT_EQ(accessor.GetSlot(slot), &Value(std::string(names[slot]))) << names[slot];
    }
    EXPECT_EQ(table.GetSongName(), &Value("wq.common.songName"));
    EXPECT_EQ(table.GetDrumKitNoteNumber(), &Value("wq.drumKitEdit.noteNumber"));
    EXPECT_EQ(table.GetToneCopyPanel(), &Value("wq.panel.toneCopy"));
}

// The editor's values and a struct of numbered ones, for blocks of slots.
class BufferAccessorBlocks : public CValueTreeFixture {
protected:
    // The using declaration makes BindBlock public here, so a test can bind one block over slots
    // that Attach has already filled.
    class CBlockAccessor : public CBufferAccessor {
    public:
        using CBufferAccessor::BindBlock;
    };

    void SetUp() override
    {
        std::string grid = "<structType><type>grid</type><name>$name</name><address>$address</address>\n";
        // The last two names are what a padded index and an escaped percent sign give: "p%2d" with
        // 7 is "p 7", "q%%%d" with 1 is "q%1".
        for (const char* name : {"a0", "a1", "a2", "b0_0", "b0_1", "b0_2", "b1_0", "b1_1", "b1_2", "c0_0_0",
                                 "c0_0_1", "c1_0_0", "c1_0_1", "w00", "w01", "p 7", "q%1"}) {
            grid += std::string("  <value><type>int1x7</type><name>") + name + "</name><range>0,127</range></value>\n";
        }
        grid += "</structType>\n<structType><type>gridRoot</type><name>$name</name><address>$address</address>\n"
                "  <struct><type>grid</type><name>grid</name><address>00 00</address></struct>\n</structType>\n"
                "<struct><type>gridRoot</type><name>t</name><address>20 00 00 00</address></struct>\n";
        ASSERT_TRUE(Build(EditorValueScript() + grid)) << errors.GetText();
        accessor.Attach(&buffers);
    }

    CBlockAccessor accessor;
};

TEST_F(BufferAccessorBlocks, APatternFillsItsSlotsInnerIndexFastest)
{
    using SBlock = CBufferAccessor::SBlock;
    struct Case {
        SBlock block;
        std::size_t first;
        std::vector<const char*> filled; // nullptr: the slot is left empty
    };
    // Counts run from outermost to innermost, and the pattern needs one index for each count from
    // the first one above 1 inward. Counts 1, 2, 3 with "b%d_%i" fill six slots, b1_0 landing at 0
    // + 1 * 3 + 0 = 3. Counts 1, 2, 1 ask for two indices, so "a%d" does not fit and both slots
    // end up empty.
    const Case cases[] = {
        {{"wq.common.volume"}, 0, {"wq.common.volume"}},
        {{"t.grid.a%d", 1, 1, 3}, 4, {"t.grid.a0", "t.grid.a1", "t.grid.a2"}},
        {{"t.grid.b%d_%i", 1, 2, 3}, 0, {"t.grid.b0_0", "t.grid.b0_1", "t.grid.b0_2", "t.grid.b1_0", "t.grid.b1_1",
                                          "t.grid.b1_2"}},
        {{"t.grid.c%d_%d_%u", 2, 1, 2}, 10, {"t.grid.c0_0_0", "t.grid.c0_0_1", "t.grid.c1_0_0", "t.grid.c1_0_1"}},
        {{"t.grid.w%02d", 1, 1, 2}, 0, {"t.grid.w00", "t.grid.w01"}},
        {{"t.grid.p%2d", 1, 1, 8}, 0, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "t.grid.p 7"}},
        {{"t.grid.q%%%d", 1, 1, 2}, 0, {nullptr, "t.grid.q%1"}},
        // With every count 1 the pattern is taken as it is.
        {{"t.grid.a%d"}, 0, {nullptr}},
        // Conversions that are not indices, and more or fewer of them than the counts ask.
        {{"t.grid.a%s", 1, 1, 2}, 0, {nullptr, nullptr}},
        {{"t.grid.a%n", 1, 1, 2}, 0, {nullptr, nullptr}},
        {{"t.grid.a%d%", 1, 1, 2}, 0, {nullptr, nullptr}},
        {{"t.grid.a%099999999999999999999d", 1, 1, 2}, 0, {nullptr, nullptr}},
        {{"t.grid.b%d_%d", 1, 1, 2}, 0, {nullptr, nullptr}},
        {{"t.grid.a%d", 1, 2, 1}, 0, {nullptr, nullptr}},
        {{"t.grid.a", 1, 1, 2}, 0, {nullptr, nullptr}},
        // A count of 0 fills nothing; a block running past the table stops at its end.
        {{"t.grid.a%d", 1, 1, 0}, 5, {}},
        {{"t.grid.a%d", 1, 1, 3}, CBufferAccessor::kValueCount - 1, {"t.grid.a0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block.pattern));
        // Restores the editor's values in the slots the case before overwrote; the check of the
        // surrounding slots relies on it.
        accessor.Attach(&buffers);
        const std::size_t next = accessor.BindBlock(c.first, c.block);
        // The result counts the whole block even when the table cuts it short: three values from
        // slot 29 give 32, though slot 29 is the last.
        EXPECT_EQ(next, c.first + c.block.GetCount());
        for (std::size_t position = 0; position < c.filled.size(); ++position) {
            // Attach had put an editor value in this slot, so a pattern that names no value must
            // clear it, not skip it.
            CPimValue* expected = c.filled[position] ? &Value(c.filled[position]) : nullptr;
            EXPECT_EQ(accessor.GetSlot(c.first + position), expected) << "slot " << c.first + position;
        }
        // The slots around the block keep the editor's values.
        const auto& names = CBufferAccessor::GetValueNames();
        for (std::size_t slot = 0; slot < CBufferAccessor::kValueCount; ++slot) {
            if (slot < c.first || slot >= next) {
                EXPECT_EQ(accessor.GetSlot(slot), &Value(std::string(names[slot]))) << "slot " << slot;
            }
        }
    }
}

// The same script without "wq.panel.toneCopy".
class ValueHelpersWithoutOneValue : public CValueTreeFixture {
protected:
    void SetUp() override
    {
        std::string script = EditorValueScript();
        const std::string line =
            "  <value><type>int1x7</type><name>toneCopy</name><range>0,1</range><default>0</default></value>\n";
        // The text must match the script's line exactly, newline included: if find returns npos,
        // erase throws std::out_of_range.
        script.erase(script.find(line), line.size());
        ASSERT_TRUE(Build(script)) << errors.GetText();
        accessor.Attach(&buffers);
    }

    CBufferAccessor accessor;
};

TEST_F(ValueHelpersWithoutOneValue, ItsSlotStaysEmptyAndHelpersDoNothingWithIt)
{
    EXPECT_EQ(accessor.GetToneCopyPanel(), nullptr);
    EXPECT_NE(accessor.GetWriteDrumKitPanel(), nullptr);

    SetBufferValue(nullptr, 5, &buffers, true, true);
    SetBufferString(nullptr, "AB", 8, &buffers, true);
    TouchAndCommitBuffer(nullptr, &buffers);
    TouchAndCommitBufferByName("wq.panel.toneCopy", &buffers);
    MarkStructChangedByName("wq.no.such", &buffers);
    EXPECT_TRUE(buffers.GetChangedValues().empty());
    EXPECT_TRUE(views.batches.empty());
    // No range in the script reaches below 0, so -7 can only be the fallback passed in.
    EXPECT_EQ(GetBufferNumberByName("wq.panel.toneCopy", -7), -7);
    EXPECT_EQ(GetBufferNumberByName("wq.common.tempo", -7), 1200);
}

TEST_F(ValueHelpersTest, SettersLimitPadAndCommit)
{
    CPimValue* tempo = accessor.GetTempo();
    // The last argument decides the commit: with false the change stays pending, and the views get
    // nothing until the third call passes true.
    SetBufferValue(tempo, 9000, &buffers, true, false);
    EXPECT_EQ(tempo->GetInteger(), 2500) << "held at the upper bound";
    SetBufferValue(tempo, 100, &buffers, true, false);
    EXPECT_EQ(tempo->GetInteger(), 250);
    EXPECT_TRUE(views.batches.empty()) << "nothing committed yet";
    SetBufferValue(tempo, 1805, &buffers, false, true);
    EXPECT_EQ(tempo->GetInteger(), 1805);
    ASSERT_EQ(views.batches.size(), 1u);
    EXPECT_EQ(views.batches[0].size(), 3u) << "three changes went to the views at once";
    EXPECT_TRUE(buffers.GetChangedValues().empty());

    struct Case {
        std::string text;
        int width;
        std::string stored;
    };
    // The text is cut or padded with spaces to the width, and ends at a zero byte. That case
    // passes the length 3 because a string made from the literal alone would already stop after
    // the A.
    const Case cases[] = {
        {"AB", 8, "AB      "},
        {"ABCDEFGHIJ", 8, "ABCDEFGH"},
        {std::string("A\0B", 3), 8, "A       "},
        {"", 8, "        "},
    };
    for (const Case& c : cases) {
        SetBufferString(accessor.GetPatternName(), c.text, c.width, &buffers);
        EXPECT_EQ(accessor.GetPatternName()->GetString(), c.stored) << c.text;
    }
}

TEST_F(ValueHelpersTest, TouchingSendsAValueAgainAndStructsAreMarkedBottomUp)
{
    CPimValue* note = accessor.GetDrumKitNoteNumber();
    TouchAndCommitBuffer(note, &buffers);
    ASSERT_EQ(views.batches.size(), 1u);
    // The note is sent although its number stays at the default 36.
    EXPECT_EQ(views.batches[0], CPimValueList{note});
    EXPECT_EQ(note->GetInteger(), 36);

    MarkStructChangedByName("wq.panel", &buffers);
    ASSERT_EQ(views.batches.size(), 2u);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(views.batches[1], (CPimValueList{accessor.GetReadSongPanel(), accessor.GetWritePatternPanel(),
                                               accessor.GetWriteArrangePanel(), accessor.GetWriteDrumKitPanel(),
                                               accessor.GetToneCopyPanel()}));
    CPimStruct* root = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq", root));
    // This call leaves its changes pending, so they can still be counted: 5 + 10 + 6 + 8 + 5 = 34
    // values under the root.
    MarkStructChanged(root, &buffers);
    // The accessor's values, the current kit note's level and choke flag, and the LOOP and CLICK switches.
    EXPECT_EQ(buffers.GetChangedValues().size(), CBufferAccessor::kValueCount + 4);
    EXPECT_EQ(buffers.GetChangedValues().front(), accessor.GetSongName());
}

TEST(ValueArithmetic, RoundingDivisionsAndParsers)
{
    struct Division {
        std::int32_t a, b, rounded, roundingOut, snapped, roundedUp;
    };
    // DivideRounded takes halves away from zero (6 / 4 gives 2, -6 / 4 gives -2), and
    // DivideRoundingOut takes any remainder away from zero, so RoundUpToMultiple turns -5 into -8.
    // A divisor of 0 gives quotient 0 and leaves the number unsnapped. Results are held in range:
    // INT_MAX / 2 rounds to 1073741824, and twice that would overflow, so the multiple is INT_MAX.
    const Division cases[] = {
        {1, 4, 0, 1, 0, 4},
        {4, 4, 1, 1, 4, 4},
        {5, 4, 1, 2, 4, 8},
        {6, 4, 2, 2, 8, 8},
        {-1, 4, 0, -1, 0, -4},
        {-5, 4, -1, -2, -4, -8},
        {-6, 4, -2, -2, -8, -8},
        {6, -4, -2, -2, 8, 8},
        {7, 0, 0, 0, 7, 7},
        {7, 1, 7, 7, 7, 7},
        {INT_MIN, -1, INT_MAX, INT_MAX, -INT_MAX, -INT_MAX},
        {INT_MAX, 2, 1073741824, 1073741824, INT_MAX, INT_MAX},
    };
    for (const Division& c : cases) {
        EXPECT_EQ(DivideRounded(c.a, c.b), c.rounded) << c.a << " / " << c.b;
        EXPECT_EQ(DivideRoundingOut(c.a, c.b), c.roundingOut) << c.a << " / " << c.b;
        EXPECT_EQ(SnapToMultiple(c.a, c.b), c.snapped) << c.a << " / " << c.b;
        EXPECT_EQ(RoundUpToMultiple(c.a, c.b), c.roundedUp) << c.a << " / " << c.b;
    }

    struct Parse {
        const char* text;
        std::int32_t decimal;
        bool isLong;
        std::int32_t longValue;
    };
    // ParseDecimal reads base 10 and gives 0 when there are no digits; ParseLong follows the
    // prefix, so "010" is 8 and "0x10" is 16. When it fails, the caller's -1 must be left as it
    // was.
    const Parse parses[] = {
        {"010", 10, true, 8},
        {"000", 0, true, 0},
        {"42abc", 42, true, 42},
        {"0x10", 0, true, 16},
        {"abc", 0, false, -1},
        {"", 0, false, -1},
        {nullptr, 0, false, -1},
    };
    for (const Parse& p : parses) {
        // A std::string cannot be built from a null pointer, so the null case needs a text of its
        // own for the messages.
        const std::string shown = p.text ? p.text : "(none)";
        EXPECT_EQ(ParseDecimal(p.text), p.decimal) << shown;
        std::int32_t value = -1;
        EXPECT_EQ(ParseLong(p.text, value), p.isLong) << shown;
        EXPECT_EQ(value, p.longValue) << shown;
    }

    // Compared as signed numbers, 0xFFFFFFFF would be -1 and win.
    EXPECT_EQ(MinUnsigned(3u, 0xFFFFFFFFu), 3u);
    EXPECT_EQ(OffsetRect({1, 2, 3, 4}, 10, -20), (CPimRect{11, -18, 13, -16}));
    EXPECT_TRUE(StartsWith("presetWave.metro_4", "presetWave."));
    EXPECT_FALSE(StartsWith("preset", "presetWave."));
}

}  // namespace
