#pragma once

// Asks the outside readers (python3-mido and midicsv, through
// smf_export_read.py) what exported files hold.

#include "Editor/domain/transfer/PatternImporter.h"
#include "Editor/domain/tests/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

namespace SmfExportTest {

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Per file, the events both readers found (they must agree), one a line,
// after the header line "format F tracks T division D".
inline std::map<std::string, std::vector<std::string>> ReadOutside(const std::vector<std::string>& paths)
{
    std::vector<std::string> command{"/usr/bin/python3",
                                     std::string(ZTE_SOURCE_DIR) + "/Editor/domain/tests/smf_export_read.py"};
    command.insert(command.end(), paths.begin(), paths.end());
    std::string output;
    EXPECT_EQ(RunProgram(command, &output), 0) << "an outside reader refused a file, or the two disagree";
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : Lines(output)) {
        if (line.rfind("file ", 0) == 0)
            current = &files[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    return files;
}

using CNoteKey = std::tuple<std::uint32_t, std::uint8_t, std::uint8_t, std::uint16_t>; // tick, note, velocity, length

// What the import must give back of a pattern: the notes whose number it maps
// onto itself (and no other number of the pattern onto it), with the cuts.
inline std::vector<CNoteKey> ExpectedBack(const CPattern& pattern)
{
    std::set<int> present;
    for (const CPattern::CNote& n : pattern.notes)
        present.insert(n.note);
    const auto comparable = [&present](int number) {
        if (number > 127 || CPatternImporter::MapNote(static_cast<std::uint8_t>(number)) != number)
            return false;
        for (int other : present)
            if (other != number && other <= 127 && CPatternImporter::MapNote(static_cast<std::uint8_t>(other)) == number)
                return false;
        return true;
    };
    const std::uint32_t end = static_cast<std::uint32_t>(pattern.GetMeasureTicks() * pattern.length);
    // Per number and tick the louder note; then each ends where the next of its number begins.
    std::map<std::pair<int, std::uint32_t>, CPattern::CNote> kept;
    for (const CPattern::CNote& n : pattern.notes) {
        if (n.velocity == 0 || n.tick >= end || !comparable(n.note))
            continue;
        auto [at, added] = kept.emplace(std::make_pair(int{n.note}, n.tick), n);
        if (!added && n.velocity > at->second.velocity)
            at->second = n;
    }
    std::vector<CNoteKey> expected;
    for (auto i = kept.begin(); i != kept.end(); ++i) {
        const auto next = std::next(i);
        std::uint32_t stop = end;
        if (next != kept.end() && next->first.first == i->first.first)
            stop = next->first.second;
        const std::uint32_t tick = i->second.tick;
        const std::uint32_t length = std::min<std::uint32_t>(i->second.length, stop - tick);
        expected.emplace_back(tick, i->second.note, i->second.velocity, static_cast<std::uint16_t>(length));
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}

inline std::vector<CNoteKey> NoteKeys(const CPattern& pattern)
{
    std::vector<CNoteKey> keys;
    for (const CPattern::CNote& n : pattern.notes)
        keys.emplace_back(n.tick, n.note, n.velocity, n.length);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Importing an exported pattern's file gives back its time signature, its
// length and, of the numbers the import maps onto themselves, its notes as
// they sound: a hit (a note of length 0) as long as `hitLength` when the
// file was written with one.
inline void ExpectImportsBack(const std::string& file, const CPattern& source, std::uint16_t hitLength = 0)
{
    CPattern pattern = source;
    for (CPattern::CNote& note : pattern.notes)
        note.length = note.length == 0 ? hitLength : note.length;
    std::istringstream stream(file);
    CPattern back;
    ASSERT_TRUE(ImportSmfPattern(stream, back));
    EXPECT_EQ(back.timeSignature, pattern.timeSignature);
    EXPECT_EQ(back.length, pattern.length);
    std::vector<CNoteKey> imported = NoteKeys(back);
    std::set<int> compared;
    for (const CNoteKey& key : ExpectedBack(pattern))
        compared.insert(std::get<1>(key));
    std::erase_if(imported, [&compared](const CNoteKey& key) { return !compared.count(std::get<1>(key)); });
    EXPECT_EQ(imported, ExpectedBack(pattern));
}

}  // namespace SmfExportTest
