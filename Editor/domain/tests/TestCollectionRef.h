#pragma once

#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"

// A current collection reference over a preset and a song the test owns.
class CTestCollectionRef : public AZTCollectionRef {
public:
    CTestCollectionRef(CPreset* preset, CSong* song) : m_preset(preset), m_song(song) {}
    CPreset* GetPreset() override { return m_preset; }
    CSong* GetSong() override { return m_song; }

private:
    CPreset* m_preset;
    CSong* m_song;
};
