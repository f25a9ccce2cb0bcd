#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

class CPimStruct;
class CPimValue;
struct CPimIntegerChange;

// Several programs of one struct kept as byte snapshots; setting the
// program-number value stores the struct's bytes as the old program and shows
// the new one.
class CPimProgramBank {
public:
    using CSnapshot = std::vector<std::uint8_t>;

    struct CEntry {
        CPimStruct* structure;
        std::int32_t bankKey;
        // Where the programs start in the struct's data bytes.
        std::int32_t offset;
    };

    // The program-number value selects the entry's program.
    void AddEntry(CPimValue& programNumber, const CEntry& entry) { m_entries[&programNumber] = entry; }

    // Makes the bank key's programs from the items: each "DELIMITER" snapshots the
    // struct's bytes as they are; every other item names a value of the struct that
    // is reset to its default first. Then shows the program the entry's value
    // holds. The number of programs; 0, doing nothing, when no entry matches the
    // struct (or, without one, the bank key).
    std::int32_t Build(std::int32_t bankKey, const std::vector<std::string>& items, CPimStruct* structure);
    // Null for a negative number or one past the programs.
    const CSnapshot* GetProgram(std::int32_t bankKey, std::int32_t number) const;
    bool SaveProgram(const CEntry& entry, std::int32_t number);
    bool LoadProgram(const CEntry& entry, std::int32_t number);
    // Reacts to setting a program-number value: exactly one change is expected.
    bool SelectProgram(std::span<const CPimIntegerChange> changes);

private:
    std::map<CPimValue*, CEntry> m_entries;
    std::map<std::int32_t, std::vector<CSnapshot>> m_programs;
};
