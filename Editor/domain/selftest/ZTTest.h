#pragma once

// The development self test of the entity model and the device-file readers
// and writers: six generated songs shaped like entries of the device's song
// list, and write-and-read cycles of the pattern, arrangement and drum-kit
// lists. No operation of the editor starts it; a developer runs it from a
// debugging entry point (the tests run it too). Its report goes to a trace.

#include "Editor/domain/medium/Song.h"

#include <iosfwd>
#include <vector>

class CPreset;

class AZTTest {
public:
    // The six test songs, in list order: kinds 0 to 3, "<tick..>", "<cloneP>".
    static constexpr int TestSongCount = 6;

    AZTTest();
    AZTTest(const AZTTest&) = delete;
    AZTTest& operator=(const AZTTest&) = delete;
    virtual ~AZTTest();

    // Builds the test songs as empty songs of the preset, named, kits of 65 blank notes.
    virtual void Setup(CPreset* preset);
    virtual void AddSongInfos(CSongInfos& infos) const;
    // Fills the test song the info names and copies it into `song`. False when
    // no test song matches, and for kind 0, which runs the cycles instead.
    virtual bool ReadTestSong(const CSong::CInfo& info, CSong& song);
    virtual bool IsTestFolder(const CSong& song) const;
    virtual bool IsTestSong(const CSong::CInfo& info) const;
    // The write-and-read cycles; true when every list came back as it went out.
    virtual bool Run();

    // Where the report lines go; standard error unless set.
    void SetTrace(std::ostream* trace) { m_trace = trace; }
    std::ostream& Trace() const;

protected:
    // The test song of list place `index`, filled as its kind requires.
    CSong FillTestSong(int index) const;

    CPreset* m_preset = nullptr;
    std::vector<CSong> m_songs;

private:
    std::ostream* m_trace = nullptr;
};

class CZTTest : public AZTTest {
public:
    void Setup(CPreset* preset) override { AZTTest::Setup(preset); }
    void AddSongInfos(CSongInfos& infos) const override { AZTTest::AddSongInfos(infos); }
    bool ReadTestSong(const CSong::CInfo& info, CSong& song) override { return AZTTest::ReadTestSong(info, song); }
};

// Comparisons that report each difference as a trace line; true when equal.
class CIsEqual {
public:
    static bool Steps(const CArrange::CMap& a, const CArrange::CMap& b, std::ostream& trace);
    static bool Arranges(const CArrange& a, const CArrange& b, std::ostream& trace);
    static bool ArrangeLists(const CArranges& a, const CArranges& b, std::ostream& trace);
    static bool Patterns(const CPattern& a, const CPattern& b, std::ostream& trace);
    static bool PatternLists(const CPatterns& a, const CPatterns& b, std::ostream& trace);
    static bool DrumKits(const CDrumKit& a, const CDrumKit& b, std::ostream& trace);
    static bool DrumKitLists(const CDrumKits& a, const CDrumKits& b, std::ostream& trace);
    static bool Tones(const CTone& a, const CTone& b, std::ostream& trace);
    static bool ToneLists(const CTones& a, const CTones& b, std::ostream& trace);
};
