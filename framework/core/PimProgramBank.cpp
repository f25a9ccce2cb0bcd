/*
 * Keeps the programs of a struct as copies of its data bytes and swaps them through the struct
 * itself. The struct holds the program being edited, so its snapshot can be out of date until a
 * switch saves it. Build creates the snapshots; saving and loading work only on numbers that Build
 * has made.
 */
#include "framework/core/PimProgramBank.h"

#include "framework/values/PimBufferManager.h"
#include "framework/values/PimStruct.h"

#include <algorithm>

namespace {

// The struct's data bytes from the offset on, or null when the offset lies outside.
std::uint8_t* BytesFrom(const CPimProgramBank::CEntry& entry, std::size_t& count) {
    // An offset equal to the data size is accepted and leaves a count of 0. `count` is written
    // only on success.
    CPimBytes* data = entry.structure ? entry.structure->GetData() : nullptr;
    if (!data || entry.offset < 0 || static_cast<std::size_t>(entry.offset) > data->size()) {
        return nullptr;
    }
    count = data->size() - static_cast<std::size_t>(entry.offset);
    return data->data() + entry.offset;
}

}  // namespace

std::int32_t CPimProgramBank::Build(std::int32_t bankKey, const std::vector<std::string>& items,
                                    CPimStruct* structure) {
    // A given struct decides alone; the bank key is compared only without one.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& keyed) {
        return structure ? keyed.second.structure == structure : keyed.second.bankKey == bankKey;
    });
    if (found == m_entries.end()) {
        return 0;
    }
    const CEntry& entry = found->second;
    std::vector<CSnapshot>& programs = m_programs[bankKey];
    programs.clear();
    for (const std::string& item : items) {
        if (item == "DELIMITER") {
            std::size_t count = 0;
            const std::uint8_t* bytes = BytesFrom(entry, count);
            // Without reachable bytes an empty snapshot is added, so the later programs keep their
            // numbers.
            programs.emplace_back(bytes, bytes ? bytes + count : bytes);
            continue;
        }
        CPimValue* value = nullptr;
        if (entry.structure && entry.structure->FindValue(item, value) && value) {
            // Resets add up, since nothing is restored after a snapshot: A, DELIMITER, B,
            // DELIMITER gives program 0 with A reset and program 1 with A and B reset.
            value->SetInteger(value->GetDefault());
        }
    }
    LoadProgram(entry, found->first->GetInteger());
    return static_cast<std::int32_t>(programs.size());
}

// The pointer leads into the bank's own storage, so it must not be kept across a Build of the same
// key.
const CPimProgramBank::CSnapshot* CPimProgramBank::GetProgram(std::int32_t bankKey, std::int32_t number) const {
    const auto programs = m_programs.find(bankKey);
    if (programs == m_programs.end() || number < 0 || static_cast<std::size_t>(number) >= programs->second.size()) {
        return nullptr;
    }
    return &programs->second[static_cast<std::size_t>(number)];
}

bool CPimProgramBank::SaveProgram(const CEntry& entry, std::int32_t number) {
    const CSnapshot* existing = GetProgram(entry.bankKey, number);
    std::size_t count = 0;
    const std::uint8_t* bytes = BytesFrom(entry, count);
    if (!existing || !bytes) {
        return false;
    }
    m_programs[entry.bankKey][static_cast<std::size_t>(number)].assign(bytes, bytes + count);
    return true;
}

bool CPimProgramBank::LoadProgram(const CEntry& entry, std::int32_t number) {
    const CSnapshot* snapshot = GetProgram(entry.bankKey, number);
    std::size_t count = 0;
    std::uint8_t* bytes = BytesFrom(entry, count);
    if (!snapshot || !bytes) {
        return false;
    }
    // A struct that shrank since the snapshot takes what fits.
    std::copy_n(snapshot->begin(), std::min(count, snapshot->size()), bytes);
    return true;
}

bool CPimProgramBank::SelectProgram(std::span<const CPimIntegerChange> changes) {
    // False means the change is not a program switch known here; true means it was dealt with,
    // even when the program stays the same.
    if (changes.size() != 1 || !changes[0].value) {
        return false;
    }
    CPimValue& value = *changes[0].value;
    const auto found = m_entries.find(&value);
    if (found == m_entries.end()) {
        return false;
    }
    const CEntry& entry = found->second;
    const std::int32_t previous = value.GetInteger();
    const std::int32_t next = changes[0].number;
    // The order matters: the old program must be saved before loading overwrites its bytes. If
    // either step fails, the value keeps the previous number.
    if (previous == next || !SaveProgram(entry, previous) || !LoadProgram(entry, next)) {
        return true;
    }
    value.SetInteger(next);
    if (CPimBufferManager* buffers = CPimBufferManager::GetInstance()) {
        buffers->MarkChanged(value);
    }
    // The structure cannot be null here, because saving and loading both needed its bytes.
    entry.structure->SendDt1();
    return true;
}
