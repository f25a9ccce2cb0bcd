/*
 * Builds and copies a song, and frees the tones that no kit uses. The kits hold pointers to the
 * tone lists they play from, so both constructors and the assignment finish with BindKits, which
 * points them at this song's own list and its preset's.
 */
#include "Editor/domain/medium/Song.h"

#include "Editor/domain/presets/Preset.h"
#include "audio/BufferedWaveSamples.h"

#include <vector>

CSong::CSong(CPreset* preset_) : preset(preset_)
{
    patterns.resize(PatternCount);
    arranges.resize(ArrangeCount);
    tones.resize(ToneCount);
    drumKits.resize(DrumKitCount);
    BindKits();
}

CSong::CSong(const CSong& other) : CZTCollection(other), preset(other.preset), info(other.info)
{
    BindKits();
}

CSong& CSong::operator=(const CSong& other)
{
    if (this != &other) {
        CZTCollection::operator=(other);
        preset = other.preset;
        info = other.info;
        BindKits();
    }
    return *this;
}

void CSong::BindKits()
{
    for (CDrumKit& kit : drumKits) {
        kit.presetTones = preset ? &preset->tones : nullptr;
        kit.songTones = &tones;
    }
}

void CSong::ClearUnusedTones()
{
    if (drumKits.empty() || !drumKits.front().songTones)
        return;
    CTones& list = *drumKits.front().songTones;
    std::vector<bool> used(list.size(), false);
    // Only group 1 means the song's own tones: a note with group 0 and tone 7 does not keep slot
    // 7.
    for (const CDrumKit& kit : drumKits)
        for (const CDrumKit::CNote& note : kit.notes)
            if (note.toneGroup == 1 && note.tone < list.size())
                used[note.tone] = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (used[i] || list[i].unreadable)
            continue;
        // Copied first, because the reset below clears the tone that holds the name.
        const std::string waveName = list[i].waveName;
        list[i] = CTone();
        // A free tone names no wave; an empty name must not remove some other entry.
        if (!waveName.empty())
            CBufferedWaveSamples::GetInstance().Remove(waveName);
    }
}
