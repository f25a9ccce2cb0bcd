/*
 * Checks what a new song holds, how copying and assigning treat the drum kits, and which tones a
 * song drops as unused. A kit reads notes through two pointers, one to the preset's tones and one
 * to the song's own, so copying a song has to aim the second at the copy. Dropping tones also
 * reaches into the wave cache, a single shared instance that finds samples by a tone's wave name.
 */
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/tests/CacheFixture.h"

#include <gtest/gtest.h>

namespace {

using SongTest = CCacheFixture;

TEST_F(SongTest, ANewSongIsEmptyAndNotLoaded)
{
    CPreset preset;
    const CSong song(&preset);
    EXPECT_FALSE(song.IsLoaded());
    EXPECT_EQ(song.GetName(), "");
    ASSERT_EQ(song.patterns.size(), 100u);
    for (const CPattern& p : song.patterns) {
        EXPECT_EQ(p.GetTimeSignatureText(), "4/4");
        EXPECT_EQ(p.length, 1);
        EXPECT_TRUE(p.notes.empty());
    }
    ASSERT_EQ(song.arranges.size(), 5u);
    for (const CArrange& a : song.arranges)
        EXPECT_TRUE(a.IsEmpty());
    ASSERT_EQ(song.drumKits.size(), 5u);
    for (const CDrumKit& k : song.drumKits) {
        EXPECT_TRUE(k.notes.empty());
        EXPECT_EQ(k.presetTones, &preset.tones);
        EXPECT_EQ(k.songTones, &song.tones);
    }
    ASSERT_EQ(song.tones.size(), 200u);
    EXPECT_EQ(song.tones[0], CTone());
    EXPECT_EQ(song.tones[0].envelope[3].level, -1.0);
    // The getters take an index from 0 to size - 1 and answer null outside it: with 100 patterns,
    // 99 is the last slot and both 100 and -1 give null.
    EXPECT_EQ(song.GetPattern(99), &song.patterns[99]);
    EXPECT_EQ(song.GetPattern(100), nullptr);
    EXPECT_EQ(song.GetPattern(-1), nullptr);
    EXPECT_EQ(song.GetTone(200), nullptr);
    EXPECT_EQ(song.GetDrumKit(5), nullptr);
    EXPECT_EQ(song.GetArrange(4), &song.arranges[4]);
}

TEST_F(SongTest, CopiesBindKitsToTheirOwnTones)
{
    CPreset preset;
    CSong source(&preset);
    source.info = {"/media/x/QUORIX/ZT0/SONG001/", "MYSONG", true};
    source.tones[3].waveName = "w";
    CSong copy(source);
    EXPECT_EQ(copy.GetName(), "MYSONG");
    EXPECT_TRUE(copy.info.protect);
    EXPECT_EQ(copy.tones[3].waveName, "w");
    for (const CDrumKit& k : copy.drumKits) {
        // Copying the pointer as it stands would leave these kits reading the source's tones, and
        // dangling once the source is gone.
        EXPECT_EQ(k.songTones, &copy.tones);
        EXPECT_EQ(k.presetTones, &preset.tones);
    }

    CSong assigned;
    assigned = source;
    EXPECT_EQ(assigned.preset, &preset);
    for (const CDrumKit& k : assigned.drumKits)
        EXPECT_EQ(k.songTones, &assigned.tones);

    // Clearing a song keeps the object and gives it an empty song.
    assigned = CSong(&preset);
    // The assigned temporary dies at the end of its statement, so a kit still bound to its tones
    // would point at freed memory.
    EXPECT_FALSE(assigned.IsLoaded());
    EXPECT_EQ(assigned.drumKits[0].songTones, &assigned.tones);
}

TEST_F(SongTest, ClearUnusedTonesFreesTonesNoKitPlays)
{
    CSong song;
    for (int t = 0; t < 3; ++t) {
        song.tones[t].waveName = "song.tone" + std::to_string(t);
        song.tones[t].FileName = "SOUND00" + std::to_string(t);
        AddWave(song.tones[t].waveName, 10);
    }
    CDrumKit& kit = song.drumKits[1];
    kit.notes.resize(2);
    // Group 1 picks from the song's tones and makes slot 1 the one slot in use.
    kit.notes[0].toneGroup = 1;
    kit.notes[0].tone = 1;
    kit.notes[1].toneGroup = 0; // a preset tone of the same number keeps nothing
    kit.notes[1].tone = 2;
    AddWave("", 5); // an unnamed entry that free tones must not take along

    song.ClearUnusedTones();
    EXPECT_EQ(song.tones[0], CTone());
    EXPECT_EQ(song.tones[2], CTone());
    EXPECT_EQ(song.tones[1].waveName, "song.tone1");
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    EXPECT_EQ(cache.Find("song.tone0"), nullptr);
    EXPECT_EQ(cache.Find("song.tone2"), nullptr);
    EXPECT_NE(cache.Find("song.tone1"), nullptr);
    EXPECT_NE(cache.Find(""), nullptr);
    EXPECT_EQ(song.tones[1].GetWave(), cache.Find("song.tone1"));
}

} // namespace
