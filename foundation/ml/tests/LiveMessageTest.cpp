/*
 * Feeds byte sequences to ReadLiveNoteOn and compares each result with the expected note or with
 * nullopt. The refused rows cover other message types, wrong lengths and data bytes with the top
 * bit set. Each row stands alone, as no state passes from one call to the next.
 */
#include "foundation/ml/LiveMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SLiveCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<ML::CLiveNoteOn> expected;
};

// What a controller or a patchbay can hand over, well formed or not: only a whole
// note-on of a sounding velocity is a note.
TEST(LiveMessageTest, OnlyAWholeSoundingNoteOnIsANote)
{
    // Expected channels count from 0, so 0x99 gives 9 for channel 10. Input must be exactly three
    // bytes: even a valid note-on followed by more bytes yields nothing, rather than its first
    // note.
    const SLiveCase cases[] = {
        {"note-on, channel 10", {0x99, 36, 100}, ML::CLiveNoteOn{9, 36, 100}},
        {"note-on, channel 1, extremes", {0x90, 0, 1}, ML::CLiveNoteOn{0, 0, 1}},
        {"note-on, channel 16, top", {0x9F, 127, 127}, ML::CLiveNoteOn{15, 127, 127}},
        {"velocity 0 is a note-off", {0x99, 36, 0}, std::nullopt},
        {"note-off", {0x89, 36, 64}, std::nullopt},
        {"controller", {0xB9, 7, 100}, std::nullopt},
        {"program change", {0xC9, 1}, std::nullopt},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, std::nullopt},
        {"clock", {0xF8}, std::nullopt},
        {"active sensing", {0xFE}, std::nullopt},
        {"reset", {0xFF}, std::nullopt},
        {"running status (data bytes only)", {36, 100}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"status alone", {0x99}, std::nullopt},
        {"one data byte", {0x99, 36}, std::nullopt},
        {"a fourth byte", {0x99, 36, 100, 0}, std::nullopt},
        {"note with the top bit", {0x99, 0x80, 100}, std::nullopt},
        {"velocity with the top bit", {0x99, 36, 0xFF}, std::nullopt},
        {"two note-ons run together", {0x99, 36, 100, 0x99, 38, 90}, std::nullopt},
    };
    for (const SLiveCase& row : cases)
    {
        // Names the row in a failure report, since all rows share one EXPECT_EQ.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ML::ReadLiveNoteOn(row.bytes), row.expected);
    }
}

} // namespace
