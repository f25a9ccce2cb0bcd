#pragma once

#include "Editor/domain/ZTCollection.h"

#include <string>
#include <vector>

class CPreset;

// The song read from the device. Its kits may use the preset tones (group 0)
// and its arrangements the preset patterns.
class CSong : public CZTCollection {
public:
    // One entry of the device's song list.
    struct CInfo {
        std::string folder; // ends with "/"
        std::string name;
        bool protect = false;
    };

    static constexpr int PatternCount = 100;
    static constexpr int ArrangeCount = 5;
    static constexpr int DrumKitCount = 5;
    static constexpr int ToneCount = 200;

    // An empty song: default patterns, arrangements and tones, kits without notes.
    explicit CSong(CPreset* preset = nullptr);
    // Copies bind the copied kits to the copy's own tone list.
    CSong(const CSong& other);
    CSong& operator=(const CSong& other);

    std::string GetName() const override { return info.name; }
    bool IsLoaded() const { return !info.name.empty(); }

    // Resets every tone no kit note uses and drops its wave from the cache.
    void ClearUnusedTones();

    CPreset* preset = nullptr;
    CInfo info;

private:
    void BindKits();
};

class CSongInfos : public std::vector<CSong::CInfo> {
public:
    using std::vector<CSong::CInfo>::vector;
    virtual ~CSongInfos() = default;
};
