#pragma once

// The three files of a song folder that hold its editable content. Readers
// fill a collection from an input stream; writers update an existing file in
// place: pads and header texts are moved over, so they keep the device's
// bytes.

#include "Editor/domain/medium/ZtFile.h"

#include <cstdint>
#include <iosfwd>
#include <string_view>

class CPatterns;
class CArranges;
class CDrumKits;

class CPatternFile : public AZtFile {
public:
    static constexpr std::string_view FileName = "PATTERN.ZT0";
    static constexpr int PatternCount = 100;
    static constexpr int NoteCapacity = 5000;
    static constexpr std::uint32_t FirstNoteOffset = 0x8000000;
    static constexpr std::uint64_t WrittenSize = 48 + 16 + 100 * 28 + 5000 * 8;

    std::string_view GetTypeText() const override { return "PATTERN  Ver1.00"; }
    bool Read(std::istream& stream, CPatterns& patterns) const;
    bool Write(std::ostream& stream, const CPatterns& patterns) const;
};

class CArrangeFile : public AZtFile {
public:
    static constexpr std::string_view FileName = "ARRANGE2.ZT0";
    static constexpr int ArrangeCount = 5;
    static constexpr int StepCount = 50;
    static constexpr std::uint64_t WrittenSize = 48 + 16 + 5 * 16 + 5 * 50 * 12;

    std::string_view GetTypeText() const override { return "ARRANGE  Ver2.00"; }
    bool Read(std::istream& stream, CArranges& arranges) const;
    bool Write(std::ostream& stream, const CArranges& arranges) const;
};

class CDrumKitFile : public AZtFile {
public:
    static constexpr std::string_view FileName = "DRUMKIT.ZT0";
    static constexpr int DrumKitCount = 5;
    static constexpr int LowestNote = 24;
    static constexpr int HighestNote = 88;
    static constexpr std::uint64_t WrittenSize = 48 + 4 + 5 * 16 + 5 * 65 * 8;

    std::string_view GetTypeText() const override { return "DRUMKIT  Ver1.00"; }
    std::string_view GetModelText() const override { return "ZT-315          "; }
    bool Read(std::istream& stream, CDrumKits& kits) const;
    bool Write(std::ostream& stream, const CDrumKits& kits) const;
};

// A failed read leaves the collection cleared and partly filled: callers read
// into a collection of their own and keep it only on success.
bool ReadPatternFile(std::istream& stream, CPatterns& patterns);
bool WritePatternFile(std::ostream& stream, const CPatterns& patterns);
bool ReadArrangeFile(std::istream& stream, CArranges& arranges);
bool WriteArrangeFile(std::ostream& stream, const CArranges& arranges);
bool ReadDrumKitFile(std::istream& stream, CDrumKits& kits);
bool WriteDrumKitFile(std::ostream& stream, const CDrumKits& kits);
