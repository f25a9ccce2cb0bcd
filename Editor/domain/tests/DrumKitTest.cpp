/*
 * Checks how a drum kit finds notes and tones, clamps pan, detects shared tones, adds up wave
 * frames, copies single notes and is itself copied or moved. A note record carries a group byte
 * and a tone number: group 1 selects the song list, group 0 the preset list, and the tone entry
 * found there names a wave in the cache. The kit holds plain pointers to both lists, which the
 * fixture owns. Frame tests fill the cache with AddWave and assign tones with Use before they ask
 * for totals.
 */
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/tests/CacheFixture.h"

#include <gtest/gtest.h>

namespace {

// A song-style kit: 65 records for notes 24..88, song tones 0..9 on waves
// "kit.w0" .. "kit.w9" and preset tone 0 on a metronome wave. The preset waves
// are named apart from the real ones: other tests of this program load the
// real preset waves into the process-wide cache.
class DrumKitTest : public CCacheFixture {
protected:
    // The sizes set the bounds GetTone is tested on: song tones end at 199, preset tones at 40.
    DrumKitTest() : songTones(200), presetTones(41)
    {
        kit.presetTones = &presetTones;
        kit.songTones = &songTones;
        kit.notes.resize(CDrumKit::NoteCount);
        for (int i = 0; i < CDrumKit::NoteCount; ++i) {
            kit.notes[i].kit = &kit;
            kit.notes[i].note = CDrumKit::FirstNote + i;
        }
        for (int t = 0; t < 10; ++t)
            songTones[t].waveName = "kit.w" + std::to_string(t);
        // The frame test passes these same strings to AddWave, padding and slash included, so
        // change both places together.
        presetTones[0].waveName = "presetWave.metro_test.wav     /";
        presetTones[1].waveName = "presetWave.kit_test.wav       /";
    }

    // The assertion returns from this helper only: a note without a record marks the test failed,
    // but the test body runs on.
    void Use(int note, int group, int tone)
    {
        CDrumKit::CNote* record = kit.FindNote(note);
        ASSERT_NE(record, nullptr);
        record->toneGroup = static_cast<std::uint8_t>(group);
        record->tone = static_cast<std::uint8_t>(tone);
    }

    CTones songTones;
    CTones presetTones;
    CDrumKit kit;
};

TEST_F(DrumKitTest, FindNoteChecksTheIndexBeforeUse)
{
    EXPECT_EQ(kit.FindNote(36), &kit.notes[12]);
    // 23 and 89 lie just outside 24..88; the far values would read outside the vector if used as
    // an index unchecked.
    for (int note : {-1000, -1, 0, 23, 89, 127, 255, 100000})
        EXPECT_EQ(kit.FindNote(note), nullptr) << note;

    // A preset-style kit carries note numbers only where set.
    CDrumKit sparse;
    // Note 40 sits at index 2, not at 40 - 24 = 16, so the lookup must go by the stored number.
    sparse.notes.resize(3);
    sparse.notes[2].note = 40;
    EXPECT_EQ(sparse.FindNote(40), &sparse.notes[2]);
    EXPECT_EQ(sparse.FindNote(24), nullptr);
}

TEST_F(DrumKitTest, GetToneChecksGroupAndIndex)
{
    struct Case {
        int group, tone;
        const CTone* expected;
    };
    const Case cases[] = {
        {1, 3, &songTones[3]}, {0, 40, &presetTones[40]}, {1, 199, &songTones[199]},
        {1, 255, nullptr},     {0, 41, nullptr},          {0, 254, nullptr},
        {2, 3, nullptr},       {255, 3, nullptr},
    };
    for (const Case& c : cases) {
        CDrumKit::CNote note;
        note.toneGroup = static_cast<std::uint8_t>(c.group);
        note.tone = static_cast<std::uint8_t>(c.tone);
        EXPECT_EQ(kit.GetTone(note), c.expected) << c.group << "/" << c.tone;
    }
    // With no song list, a group 1 tone gives null and does not fall back to the preset list.
    CDrumKit presetKit = kit;
    presetKit.songTones = nullptr;
    CDrumKit::CNote song;
    song.toneGroup = 1;
    song.tone = 0;
    EXPECT_EQ(presetKit.GetTone(song), nullptr);
}

TEST_F(DrumKitTest, PanToneAndSharing)
{
    int previous = -1;
    EXPECT_TRUE(kit.SetNotePan(36, 200, &previous));
    EXPECT_EQ(previous, 64);
    EXPECT_EQ(kit.FindNote(36)->pan, 127);
    EXPECT_TRUE(kit.SetNotePan(36, -4, nullptr));
    EXPECT_EQ(kit.FindNote(36)->pan, 0);
    EXPECT_FALSE(kit.SetNotePan(90, 1, &previous));

    Use(36, 1, 2);
    Use(38, 1, 2);
    Use(40, 1, 3);
    EXPECT_TRUE(kit.IsToneShared(kit.FindNote(36)));
    EXPECT_FALSE(kit.IsToneShared(kit.FindNote(40)));
    EXPECT_TRUE(kit.IsToneShared(kit.FindNote(41))); // no tone
    Use(41, 0, 3); // same number, other group
    EXPECT_FALSE(kit.IsToneShared(kit.FindNote(40)));

    // Clearing 36 leaves 38 as the last user of song tone 2, so 38 stops being shared.
    EXPECT_TRUE(kit.ClearNoteTone(36));
    EXPECT_EQ(kit.FindNote(36)->toneGroup, 255);
    EXPECT_EQ(kit.FindNote(36)->tone, 255);
    EXPECT_FALSE(kit.IsToneShared(kit.FindNote(38)));
    EXPECT_FALSE(kit.ClearNoteTone(10));
}

TEST_F(DrumKitTest, TotalFramesCountDistinctWavesButNotTheMetronome)
{
    AddWave("kit.w0", 1000);
    AddWave("kit.w1", 300);
    AddWave("presetWave.metro_test.wav     /", 5000);
    AddWave("presetWave.kit_test.wav       /", 7);
    Use(36, 1, 0);
    Use(37, 1, 0); // the same wave right after: counted once
    Use(38, 1, 1);
    Use(39, 0, 0); // metronome
    Use(40, 0, 1);
    Use(41, 1, 5); // a wave the cache lacks counts nothing
    Use(42, 1, 9);
    songTones[9].waveName.clear(); // an empty wave name is no metronome wave either
    // -1 leaves no note out; any other argument is a note whose own use is skipped, as when 38
    // takes its 300 frames with it.
    EXPECT_EQ(kit.GetTotalToneFrames(-1), 1000 + 300 + 7);
    EXPECT_EQ(kit.GetTotalToneFrames(38), 1000 + 7);
    EXPECT_EQ(kit.GetTotalToneFrames(36), 1000 + 300 + 7); // note 37 still plays w0

    // A repeat is dropped only when it directly follows the same wave, so w0 counts twice here and
    // the total is 2307.
    Use(43, 1, 0); // w0 again, not next to its other use
    EXPECT_EQ(kit.GetTotalToneFrames(-1), 1000 + 300 + 7 + 1000);
}

TEST_F(DrumKitTest, CopyNoteFromKeepsTheKitUnderTheFrameLimit)
{
    // The limit is 0x90000 = 589,824 frames; w0 takes 589,724 of them.
    AddWave("kit.w0", 0x90000 - 100);
    AddWave("kit.w1", 100);
    AddWave("kit.w2", 101);
    Use(36, 1, 0);

    CDrumKit source = kit;
    source.FindNote(38)->toneGroup = 1;
    source.FindNote(38)->tone = 1;
    source.FindNote(38)->name = "songVoice.038";
    source.FindNote(38)->level = 0.5;
    source.FindNote(38)->pan = 10;
    source.FindNote(38)->choke = true;
    source.FindNote(38)->gain = 1.0;
    source.FindNote(40)->toneGroup = 1;
    source.FindNote(40)->tone = 2;

    EXPECT_TRUE(kit.CopyNoteFrom(source, 38)); // exactly at the limit
    const CDrumKit::CNote& copied = *kit.FindNote(38);
    EXPECT_EQ(copied.tone, 1);
    EXPECT_EQ(copied.name, "songVoice.038");
    EXPECT_EQ(copied.level, 0.5);
    EXPECT_EQ(copied.pan, 10);
    EXPECT_TRUE(copied.choke);
    EXPECT_EQ(copied.gain, 1.0);
    // The back pointer is the one field that must not come from the source.
    EXPECT_EQ(copied.kit, &kit);

    kit.name = "MINE";
    const CDrumKit before = kit;
    // w0 and w1 already fill the limit, so w2 would make 589,925.
    EXPECT_FALSE(kit.CopyNoteFrom(source, 40)); // one frame too many
    EXPECT_EQ(kit.name, "MINE");
    ASSERT_EQ(kit.notes.size(), before.notes.size());
    for (std::size_t i = 0; i < kit.notes.size(); ++i) {
        EXPECT_EQ(kit.notes[i].tone, before.notes[i].tone);
        EXPECT_EQ(kit.notes[i].toneGroup, before.notes[i].toneGroup);
        EXPECT_EQ(kit.notes[i].kit, &kit);
    }

    EXPECT_FALSE(kit.CopyNoteFrom(source, 200));
    kit.songTones = nullptr;
    EXPECT_FALSE(kit.CopyNoteFrom(source, 38));
}

TEST_F(DrumKitTest, CopiesPointTheirNotesAtThemselves)
{
    kit.name = "K";
    kit.modified = true;
    CDrumKits kits;
    kits.push_back(kit);
    kits.push_back(kit);
    kits.push_back(kit); // reallocates
    for (const CDrumKit& k : kits) {
        EXPECT_EQ(k.name, "K");
        EXPECT_TRUE(k.modified);
        EXPECT_EQ(k.songTones, &songTones);
        // Growing the vector puts the kits at new addresses; a memberwise copy would leave these
        // pointers on the old kits.
        for (const CDrumKit::CNote& n : k.notes)
            ASSERT_EQ(n.kit, &k);
    }
    CDrumKit assigned;
    assigned = kits[1];
    EXPECT_EQ(assigned.notes.front().kit, &assigned);
    CDrumKit moved(std::move(assigned));
    EXPECT_EQ(moved.notes.front().kit, &moved);
}

} // namespace
