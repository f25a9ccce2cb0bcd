#pragma once

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/song/Tone.h"

#include <string>

// The patterns, arrangements, drum kits and tones of one source: the built-in
// presets or the song read from the device.
class CZTCollection {
public:
    virtual ~CZTCollection() = default;
    virtual std::string GetName() const = 0;

    // None when the index is outside the list.
    CPattern* GetPattern(int i);
    CArrange* GetArrange(int i);
    CDrumKit* GetDrumKit(int i);
    CTone* GetTone(int i);
    const CPattern* GetPattern(int i) const;
    const CArrange* GetArrange(int i) const;
    const CDrumKit* GetDrumKit(int i) const;
    const CTone* GetTone(int i) const;

    CPatterns patterns;
    CArranges arranges;
    CDrumKits drumKits;
    CTones tones;
};

// Lets entities reach the preset collection and the song without knowing the
// model, the medium or the presets. The most recently constructed reference is
// the current one.
class AZTCollectionRef {
public:
    AZTCollectionRef();
    AZTCollectionRef(const AZTCollectionRef&) = delete;
    AZTCollectionRef& operator=(const AZTCollectionRef&) = delete;
    virtual ~AZTCollectionRef();
    virtual CZTCollection* GetPreset() = 0;
    virtual CZTCollection* GetSong() = 0;

    // None before the first reference is made and after the current one ends.
    static AZTCollectionRef* GetCurrent();
};
