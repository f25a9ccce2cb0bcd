/*
 * Builds patterns from built-in records and edits their notes. AddNote keeps the notes ordered by
 * tick, and the other edits find a note by its address through IndexOf. Adding or removing a note
 * can move the stored notes, so a note pointer must be fetched again after either.
 */
#include "Editor/domain/song/Pattern.h"

#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/PresetRecords.h"

#include <algorithm>
#include <functional>

CPattern::CPattern(const CPresetPatternRecord& record)
    : timeSignature(record.timeSignature), length(record.length)
{
    // The view takes all 8 characters, NULs included; SetName turns those into blanks.
    SetName(std::string_view(record.name, 8));
    for (const CNote& note : record.notes) {
        if (note.IsEndRecord())
            break;
        notes.push_back(note);
    }
}

void CPattern::SetName(std::string_view text)
{
    std::string fixed(text.substr(0, 8));
    fixed.resize(8, ' ');
    for (char& c : fixed) {
        if (c == '~')
            c = ' ';
        // As signed values the bytes 128 to 255 are negative and become blanks with the control
        // characters, which leaves 127 as the one value above 125.
        const auto value = static_cast<signed char>(c);
        if (value < 32)
            c = ' ';
        else if (value > 125)
            c = '}';
    }
    name = fixed;
}

int CPattern::GetTimeSignature(int* numerator, int* denominator) const
{
    DecodeTimeSignature(timeSignature, numerator, denominator);
    return timeSignature;
}

int CPattern::GetMeasureTicks() const
{
    int numerator = 0;
    int denominator = 0;
    GetTimeSignature(&numerator, &denominator);
    // 4/4 gives 4 * 384 / 4 = 384 ticks and 6/8 gives 288. An unknown code has the denominator
    // 255, so the division never meets 0.
    return numerator * TicksPerWhole / denominator;
}

std::string CPattern::GetTimeSignatureText() const
{
    return FormatTimeSignature(timeSignature);
}

CPattern::CNote* CPattern::AddNote(const CNote& note, int& code)
{
    code = 1;
    if (notes.size() >= MaxNotes) {
        code = 2;
        return nullptr;
    }
    // The search relies on the notes being sorted by tick already.
    const auto at = std::upper_bound(notes.begin(), notes.end(), note.tick,
                                     [](std::uint32_t tick, const CNote& n) { return tick < n.tick; });
    const auto inserted = notes.insert(at, note);
    code = 0;
    return &*inserted;
}

std::ptrdiff_t CPattern::IndexOf(const CNote* record) const
{
    // std::less orders unrelated pointers too, which the built-in < does not promise, so an
    // address from another list can be tested.
    const std::less<const CNote*> before;
    if (notes.empty() || before(record, notes.data()) || !before(record, notes.data() + notes.size()))
        return -1;
    return record - notes.data();
}

bool CPattern::RemoveNote(const CNote* record)
{
    const std::ptrdiff_t index = IndexOf(record);
    if (index < 0)
        return false;
    notes.erase(notes.begin() + index);
    return true;
}

bool CPattern::SetNoteVelocity(const CNote* record, std::uint8_t velocity)
{
    const std::ptrdiff_t index = IndexOf(record);
    if (index < 0)
        return false;
    notes[static_cast<std::size_t>(index)].velocity = velocity;
    return true;
}

int CPatterns::CountNoteRecords(int except) const
{
    int count = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        if (static_cast<int>(i) == except || (*this)[i].notes.empty())
            continue;
        // Patterns with 3, 0 and 5 notes need 4 + 0 + 6 = 10 records.
        count += static_cast<int>((*this)[i].notes.size()) + 1;
    }
    return count;
}
