/*
 * Looks up and edits the notes of a drum kit, resolves the tone each one plays, and adds up the
 * wave frames those tones need. A note holds only a tone group and an index, which are resolved
 * through tone lists the kit points to and shares with its copies. Each note also points back to
 * its kit, so every copy or move has to set those pointers again. Copying a note between kits uses
 * the frame total as its limit and restores the kit when it is passed.
 */
#include "Editor/domain/song/DrumKit.h"

#include "audio/BufferedWaveSamples.h"
#include "sound/formats/Rounding.h"

#include <algorithm>
#include <string_view>

CDrumKit::CDrumKit(const CDrumKit& other)
    : AZTEntity(other), presetTones(other.presetTones), songTones(other.songTones), notes(other.notes)
{
    AdoptNotes();
}

CDrumKit::CDrumKit(CDrumKit&& other) noexcept
    : AZTEntity(std::move(other)), presetTones(other.presetTones), songTones(other.songTones),
      notes(std::move(other.notes))
{
    // The moved notes still point at the kit they came from, so without this they would refer to
    // an object that may soon be gone.
    AdoptNotes();
}

CDrumKit& CDrumKit::operator=(const CDrumKit& other)
{
    if (this != &other) {
        AZTEntity::operator=(other);
        presetTones = other.presetTones;
        songTones = other.songTones;
        notes = other.notes;
        AdoptNotes();
    }
    return *this;
}

CDrumKit& CDrumKit::operator=(CDrumKit&& other) noexcept
{
    if (this != &other) {
        AZTEntity::operator=(std::move(other));
        presetTones = other.presetTones;
        songTones = other.songTones;
        notes = std::move(other.notes);
        AdoptNotes();
    }
    return *this;
}

void CDrumKit::AdoptNotes()
{
    for (CNote& note : notes)
        note.kit = this;
}

CDrumKit::CNote* CDrumKit::FindNote(int note)
{
    return const_cast<CNote*>(static_cast<const CDrumKit*>(this)->FindNote(note));
}

const CDrumKit::CNote* CDrumKit::FindNote(int note) const
{
    // Note numbers come from imports and files: check the index before use.
    const long long index = static_cast<long long>(note) - FirstNote;
    // Fast path for kits whose notes lie in number order from FirstNote; the number is compared
    // too, so a kit with gaps or another order falls through to the search.
    if (index >= 0 && index < static_cast<long long>(notes.size()) && notes[index].note == note)
        return &notes[index];
    const auto found = std::find_if(notes.begin(), notes.end(), [note](const CNote& n) { return n.note == note; });
    return found == notes.end() ? nullptr : &*found;
}

bool CDrumKit::SetNotePan(int note, int pan, int* previous)
{
    CNote* record = FindNote(note);
    if (!record)
        return false;
    // Written only when the note exists; on false the caller's value is untouched.
    if (previous)
        *previous = record->pan;
    record->pan = static_cast<std::uint8_t>(std::clamp(pan, 0, 127));
    return true;
}

bool CDrumKit::ClearNoteTone(int note)
{
    CNote* record = FindNote(note);
    if (!record)
        return false;
    // 255 in the tone field is what marks a note as having no tone; GetTone then returns null.
    record->toneGroup = 255;
    record->tone = 255;
    return true;
}

void CDrumKit::ClearSelectionSilencedTones()
{
    for (const int note : {27, 35, 40, 75})
        ClearNoteTone(note);
}

CTone* CDrumKit::GetTone(const CNote& note) const
{
    if (note.tone == 255)
        return nullptr;
    // Group 0 is the preset list and group 1 the song list; another group, a missing list or an
    // index past its end gives null.
    CTones* list = note.toneGroup == 0 ? presetTones : note.toneGroup == 1 ? songTones : nullptr;
    if (!list || note.tone >= list->size())
        return nullptr;
    return &(*list)[note.tone];
}

bool CDrumKit::CNote::UsesSongTone() const
{
    return tone != 255 && toneGroup == 1 && kit && kit->songTones && tone < kit->songTones->size();
}

// A null record or one without a tone counts as shared. The record must be an element of this
// kit's own notes, since it is excluded by address; a copy would match its original.
bool CDrumKit::IsToneShared(const CNote* record) const
{
    if (!record || record->tone == 255)
        return true;
    return std::any_of(notes.begin(), notes.end(), [record](const CNote& n) {
        return &n != record && n.toneGroup == record->toneGroup && n.tone == record->tone;
    });
}

namespace {

// Metronome sounds are the device's own and do not take up kit memory.
bool IsMetronomeWave(std::string_view waveName)
{
    constexpr std::string_view prefix = "presetWave.";
    // A name shorter than the prefix is not a metronome wave (song tones may
    // have an empty wave name).
    if (waveName.size() < prefix.size())
        return false;
    return waveName.substr(prefix.size()).starts_with("metro_");
}

} // namespace

long long CDrumKit::GetTotalToneFrames(int exceptNote) const
{
    long long total = 0;
    const std::string* previous = nullptr;
    for (const CNote& note : notes) {
        if (exceptNote != -1 && note.note == exceptNote)
            continue;
        const CTone* tone = GetTone(note);
        if (!tone || IsMetronomeWave(tone->waveName))
            continue;
        // Only a run of notes with the same wave is counted once: waves A, A, B, A add A twice.
        // Skipped notes do not break a run.
        if (previous && *previous == tone->waveName)
            continue;
        previous = &tone->waveName;
        if (const auto wave = CBufferedWaveSamples::GetInstance().Find(tone->waveName))
            total += wave->GetFrameCount();
    }
    return total;
}

bool CDrumKit::CopyNoteFrom(const CDrumKit& source, int note)
{
    if (!songTones)
        return false;
    CNote* target = FindNote(note);
    const CNote* from = source.FindNote(note);
    if (!target || !from)
        return false;
    // The limit can only be checked with the new tone in place, so the whole kit is kept for going
    // back.
    const CDrumKit saved(*this);
    target->choke = from->choke;
    target->toneGroup = from->toneGroup;
    target->tone = from->tone;
    target->name = from->name;
    target->level = from->level;
    target->pan = from->pan;
    target->gain = from->gain;
    if (GetTotalToneFrames(-1) <= MaxToneFrames)
        return true;
    *this = saved;
    return false;
}

int KitLevelAttenuation(double level)
{
    // Full level is 0 and silence 255: 0.2 gives 255 - 51 = 204, which KitLevelOfAttenuation turns
    // back into 0.2.
    return SL::RoundToInteger<int>(255.0 - level * 255.0, 0, 255);
}

double KitLevelOfAttenuation(int attenuation)
{
    return (255.0 - std::clamp(attenuation, 0, 255)) / 255.0;
}
