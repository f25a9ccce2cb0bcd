#include "Editor/domain/BufferAccessor.h"
#include "Editor/domain/ValueHelpers.h"
#include "Editor/domain/tests/ValueScript.h"
#include "framework/values/tests/ValueTreeFixture.h"

#include <climits>
#include <string>

namespace {

class ValueHelpersTest : public CValueTreeFixture {
protected:
    void SetUp() override
    {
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
        EXPECT_EQ(accessor.GetSlot(slot), &Value(std::string(names[slot]))) << names[slot];
    }
    EXPECT_EQ(table.GetSongName(), &Value("wq.common.songName"));
    EXPECT_EQ(table.GetDrumKitNoteNumber(), &Value("wq.drumKitEdit.noteNumber"));
    EXPECT_EQ(table.GetToneCopyPanel(), &Value("wq.panel.toneCopy"));
}

// The same script without "wq.panel.toneCopy".
class ValueHelpersWithoutOneValue : public CValueTreeFixture {
protected:
    void SetUp() override
    {
        std::string script = EditorValueScript();
        const std::string line =
            "  <value><type>int1x7</type><name>toneCopy</name><range>0,1</range><default>0</default></value>\n";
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
    EXPECT_EQ(GetBufferNumberByName("wq.panel.toneCopy", -7), -7);
    EXPECT_EQ(GetBufferNumberByName("wq.common.tempo", -7), 1200);
}

TEST_F(ValueHelpersTest, SettersLimitPadAndCommit)
{
    CPimValue* tempo = accessor.GetTempo();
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
    EXPECT_EQ(views.batches[0], CPimValueList{note});
    EXPECT_EQ(note->GetInteger(), 36);

    MarkStructChangedByName("wq.panel", &buffers);
    ASSERT_EQ(views.batches.size(), 2u);
    EXPECT_EQ(views.batches[1], (CPimValueList{accessor.GetReadSongPanel(), accessor.GetWritePatternPanel(),
                                               accessor.GetWriteArrangePanel(), accessor.GetWriteDrumKitPanel(),
                                               accessor.GetToneCopyPanel()}));
    CPimStruct* root = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq", root));
    MarkStructChanged(root, &buffers);
    EXPECT_EQ(buffers.GetChangedValues().size(), CBufferAccessor::kValueCount);
    EXPECT_EQ(buffers.GetChangedValues().front(), accessor.GetSongName());
}

TEST(ValueArithmetic, RoundingDivisionsAndParsers)
{
    struct Division {
        std::int32_t a, b, rounded, roundingOut, snapped, roundedUp;
    };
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
        const std::string shown = p.text ? p.text : "(none)";
        EXPECT_EQ(ParseDecimal(p.text), p.decimal) << shown;
        std::int32_t value = -1;
        EXPECT_EQ(ParseLong(p.text, value), p.isLong) << shown;
        EXPECT_EQ(value, p.longValue) << shown;
    }

    EXPECT_EQ(MinUnsigned(3u, 0xFFFFFFFFu), 3u);
    EXPECT_EQ(OffsetRect({1, 2, 3, 4}, 10, -20), (CPimRect{11, -18, 13, -16}));
    EXPECT_TRUE(StartsWith("presetWave.metro_4", "presetWave."));
    EXPECT_FALSE(StartsWith("preset", "presetWave."));
}

}  // namespace
