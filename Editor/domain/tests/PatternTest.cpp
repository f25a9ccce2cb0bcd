/*
 * Exercises CPattern, its CNote records and the CPatterns list entirely in memory. The cases fix
 * how a name is forced to eight characters, how a time signature code becomes ticks, and where a
 * new note lands in the tick-ordered list. AddNote reports through both a returned pointer and a
 * code, so the tests check the two together, while the edits find a record by its address.
 */
#include "Editor/domain/song/Pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PatternName, IsEightPrintableCharacters)
{
    struct Case {
        std::string text;
        std::string name;
    };
    // '~' comes out as a space but 0x7F as '}'. The strings with control bytes are built with an
    // explicit length, because a plain literal would end at its zero byte.
    const Case cases[] = {
        {"ab~", "ab      "},
        {"ABCDEFGHIJKL", "ABCDEFGH"},
        {"", "        "},
        {std::string("a\tb\x7f\x80\xff", 5), "a b}    "},
        {std::string("x\0y", 3), "x y     "},
        {"}|{", "}|{     "},
    };
    for (const Case& c : cases) {
        CPattern pattern;
        pattern.SetName(c.text);
        EXPECT_EQ(pattern.name, c.name);
    }
}

TEST(PatternTime, MeasureTicksFollowTheTimeSignature)
{
    struct Case {
        int code, ticks;
        const char* text;
    };
    // Ticks are numerator * 384 / denominator in whole numbers: 3/4 gives 288, and 1/255 gives 1
    // because 384 / 255 is cut down.
    const Case cases[] = {{19, 384, "4/4"}, {24, 48, "1/8"}, {18, 288, "3/4"}, {32, 1, "1/255"}, {7, 3072, "8/1"}};
    for (const Case& c : cases) {
        CPattern pattern;
        pattern.timeSignature = c.code;
        int numerator = 0;
        int denominator = 0;
        EXPECT_EQ(pattern.GetTimeSignature(&numerator, &denominator), c.code);
        EXPECT_EQ(pattern.GetMeasureTicks(), c.ticks) << c.code;
        EXPECT_EQ(pattern.GetTimeSignatureText(), c.text);
    }
}

CPattern::CNote PatternNote(std::uint32_t tick, std::uint8_t note)
{
    return {tick, 0, note, 100};
}

TEST(PatternNotes, AddKeepsTickOrderAndPutsEqualTicksLast)
{
    CPattern pattern;
    // Starting at -1 shows that AddNote itself writes the 0 for success.
    int code = -1;
    for (const auto& n : {PatternNote(96, 36), PatternNote(0, 38), PatternNote(192, 42), PatternNote(96, 46), PatternNote(0, 49)})
        ASSERT_NE(pattern.AddNote(n, code), nullptr);
    EXPECT_EQ(code, 0);
    const CPattern::CNote* added = pattern.AddNote(PatternNote(96, 51), code);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->note, 51);
    // By tick this is 0, 0, 96, 96, 96, 192; 51 came last at tick 96 and so follows 36 and 46.
    const std::uint8_t order[] = {38, 49, 36, 46, 51, 42};
    ASSERT_EQ(pattern.notes.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(pattern.notes[i].note, order[i]) << i;
}

TEST(PatternNotes, AFullPatternRefusesWithCode2AndStaysUnchanged)
{
    CPattern pattern;
    pattern.notes.assign(CPattern::MaxNotes, PatternNote(10, 36));
    const auto before = pattern.notes;
    int code = -1;
    EXPECT_EQ(pattern.AddNote(PatternNote(0, 38), code), nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(pattern.notes, before);

    // With one record gone there is room for exactly one more, which brings the list back to
    // MaxNotes.
    pattern.notes.pop_back();
    EXPECT_NE(pattern.AddNote(PatternNote(0, 38), code), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pattern.notes.size(), CPattern::MaxNotes);
}

TEST(PatternNotes, RemoveAndVelocityTakeOnlyTheirOwnRecords)
{
    CPattern pattern;
    int code = 0;
    pattern.AddNote(PatternNote(0, 36), code);
    pattern.AddNote(PatternNote(96, 38), code);
    CPattern other;
    other.AddNote(PatternNote(0, 36), code);
    // Equal in value to pattern.notes[0], so a search by content would wrongly accept it.
    const CPattern::CNote outside = PatternNote(0, 36);

    EXPECT_FALSE(pattern.RemoveNote(&other.notes[0]));
    EXPECT_FALSE(pattern.RemoveNote(&outside));
    EXPECT_FALSE(pattern.RemoveNote(nullptr));
    EXPECT_FALSE(pattern.SetNoteVelocity(&other.notes[0], 5));
    // One past the last record must be refused too, so the range check has to exclude its end.
    EXPECT_FALSE(pattern.SetNoteVelocity(pattern.notes.data() + pattern.notes.size(), 5));
    EXPECT_EQ(other.notes[0].velocity, 100);

    EXPECT_TRUE(pattern.SetNoteVelocity(&pattern.notes[1], 5));
    EXPECT_EQ(pattern.notes[1].velocity, 5);
    EXPECT_TRUE(pattern.RemoveNote(&pattern.notes[0]));
    ASSERT_EQ(pattern.notes.size(), 1u);
    EXPECT_EQ(pattern.notes[0].note, 38);
}

TEST(PatternNotes, EndRecordIsAnyFieldAllOnes)
{
    EXPECT_TRUE(CPattern::CNote::EndRecord().IsEndRecord());
    EXPECT_TRUE((CPattern::CNote{0xFFFFFFFF, 0, 36, 100}).IsEndRecord());
    EXPECT_TRUE((CPattern::CNote{0, 0xFFFF, 36, 100}).IsEndRecord());
    EXPECT_TRUE((CPattern::CNote{0, 0, 255, 100}).IsEndRecord());
    EXPECT_TRUE((CPattern::CNote{0, 0, 36, 255}).IsEndRecord());
    // Each field here is one below its all-ones value.
    EXPECT_FALSE((CPattern::CNote{0xFFFFFFFE, 0xFFFE, 254, 254}).IsEndRecord());
}

TEST(PatternList, CountsNotesPlusOneEndRecordPerNonEmptyPattern)
{
    CPatterns patterns(4);
    patterns[1].notes.assign(1, PatternNote(0, 36));
    patterns[2].notes.assign(3, PatternNote(0, 36));
    patterns[3].notes.assign(5, PatternNote(0, 36));
    // The argument is the index of a pattern to leave out, and -1 leaves out none. Sizes 0, 1, 3
    // and 5 give 0, 2, 4 and 6 records.
    EXPECT_EQ(patterns.CountNoteRecords(3), 0 + 2 + 4);
    EXPECT_EQ(patterns.CountNoteRecords(-1), 0 + 2 + 4 + 6);
    EXPECT_EQ(patterns.CountNoteRecords(0), 2 + 4 + 6);
}

} // namespace
