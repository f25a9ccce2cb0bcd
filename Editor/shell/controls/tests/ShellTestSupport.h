#pragma once

// What the editor controls' tests share: state bitmaps whose every pixel names
// its own place (so a drawing shows which source pixel went where), a drawer and
// a cursor that record, text writers that record, and a views fixture with a
// script folder for the bitmaps.

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Tone.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimCursor.h"
#include "framework/views/tests/ViewsFixture.h"

#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ShellTest {

// Red = 20 x column, green = 20 x row inside the state, blue = 30 + 60 x state.
inline std::uint32_t CodedPixel(std::int32_t x, std::int32_t y, std::int32_t state) {
    return 0xFF000000u | (std::uint32_t(20 * x) << 16) | (std::uint32_t(20 * y) << 8) | std::uint32_t(30 + 60 * state);
}

// Writes "<name>.bmp" with `states` coded states of width x height, side by side or stacked.
inline void WriteCodedBitmap(const Platform::CTempFolder& folder, const std::string& name, std::int32_t width,
                             std::int32_t height, std::int32_t states, bool sideBySide) {
    QImage image(sideBySide ? width * states : width, sideBySide ? height : height * states, QImage::Format_RGB32);
    for (std::int32_t s = 0; s < states; ++s) {
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::int32_t px = sideBySide ? s * width + x : x;
                const std::int32_t py = sideBySide ? y : s * height + y;
                image.setPixel(px, py, CodedPixel(x, y, s));
            }
        }
    }
    image.save(QString::fromStdString(folder / (name + ".bmp")), "BMP");
}

// Writes "<name>.bmp" with `states` states of width x height, stacked, each in one
// colour: CodedPixel(0, 0, state).
inline void WriteSolidBitmap(const Platform::CTempFolder& folder, const std::string& name, std::int32_t width,
                             std::int32_t height, std::int32_t states) {
    QImage image(width, height * states, QImage::Format_RGB32);
    for (std::int32_t s = 0; s < states; ++s) {
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                image.setPixel(x, s * height + y, CodedPixel(0, 0, s));
            }
        }
    }
    image.save(QString::fromStdString(folder / (name + ".bmp")), "BMP");
}

struct CDrawnShape {
    std::string kind;  // "fill" or "line"
    CPimRect rect;
    CPimPoints points;
};

class CRecordingDrawer final : public CPimGraphDrawer {
public:
    void FillRect(const UL::ADrawInfo&, const CPimRect& rect, const CPimColor&) override {
        shapes.push_back({"fill", rect, {}});
    }
    void DrawPolyline(const UL::ADrawInfo&, const CPimPoints& points, std::int32_t, const CPimColor&) override {
        shapes.push_back({"line", {}, points});
    }
    void MoveTo(const UL::ADrawInfo&, CPimPoint) override {}
    void LineTo(const UL::ADrawInfo&, CPimPoint, std::int32_t, const CPimColor&) override {}
    void FillPolygon(const UL::ADrawInfo&, const CPimPoints&, const CPimColor&) override {}
    bool BeginClip(const UL::ADrawInfo&, const CPimRect&) override { return false; }
    bool EndClip(const UL::ADrawInfo&) override { return false; }

    std::vector<CDrawnShape> shapes;
};

class CRecordingCursor final : public CPimCursor {
public:
    CRecordingCursor() { CPimCursor::Install(this); }
    ~CRecordingCursor() override { CPimCursor::Install(nullptr); }
    void SetCursor(std::int32_t kind, CPimView* owner) override {
        kinds.push_back(kind);
        m_owner = owner;
    }
    void ResetCursor() override {
        kinds.push_back(0);
        m_owner = nullptr;
    }
    CPimView* GetOwner() const override { return m_owner; }
    // 0 for each reset.
    std::vector<std::int32_t> kinds;

private:
    CPimView* m_owner = nullptr;
};

// A menu that records the items and answers as scripted.
class CScriptedMenu final : public CPimPopupMenu {
public:
    std::int32_t TrackIndex(const CPimPopupMenuItems& items, std::int32_t leafIndex,
                            const std::optional<CPimPoint>& point, bool relative) override {
        shown.clear();
        for (const auto& item : items) {
            shown.emplace_back(item->GetText(), item->IsEnabled());
        }
        preselected = leafIndex;
        defaultPlace = !point && !relative;
        return answer;
    }
    std::vector<std::pair<std::string, bool>> shown;
    std::int32_t preselected = -2;
    bool defaultPlace = false;
    std::int32_t answer = -1;
};

struct CWrittenText {
    std::string writer;
    CPimRect rect;
    std::string text;
};

inline std::vector<CWrittenText>& WrittenTexts() {
    static std::vector<CWrittenText> texts;
    return texts;
}

class CRecordingTextWriter final : public CPimTextWriter {
public:
    bool Create(const CPimTextWriterAttributes&) override { return true; }
    bool GetAttributes(CPimTextWriterAttributes&) const override { return true; }
    bool Draw(const UL::ADrawInfo&, const CPimRect& rect, std::string_view text) override {
        WrittenTexts().push_back({GetName(), rect, std::string(text)});
        return true;
    }
};

class CRecordingResourceFactory final : public IPimResourceFactory {
public:
    std::unique_ptr<CPimTextWriter> CreateTextWriter() override { return std::make_unique<CRecordingTextWriter>(); }
};

// The model's song "SONG0001" with patterns "PAT00001" ... and unnamed drum kits;
// ForgetTestSong empties it again.
inline void LoadTestSong(std::size_t patterns, std::size_t drumKits) {
    CSong& song = CModel::GetInstance().GetSong();
    song.info.SetName("SONG0001");
    song.patterns.resize(patterns);
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PAT%05zu", i + 1);
        song.patterns[i].name = name;
    }
    song.drumKits.resize(drumKits);
}

inline void ForgetTestSong() {
    CSong& song = CModel::GetInstance().GetSong();
    song.info = {};
    song.patterns.clear();
    song.arranges.clear();
    song.drumKits.clear();
}

// Paints the whole window of the frame client and answers a pixel of it.
inline std::uint32_t PaintedPixel(Platform::IFrameClient& client, CPimPoint point, std::int32_t width = 300,
                                  std::int32_t height = 200) {
    Platform::CPaintSurface surface(width, height);
    client.OnFramePaint(surface.GetPainter(), {{0, 0, width, height}});
    surface.Finish();
    return surface.GetPixel(point.x, point.y);
}

// Notes "pad<number>" of the kit, each with the tone of the preset tones it names.
inline void AddPadNotes(CDrumKit& kit, CTones& tones, const std::vector<std::pair<int, int>>& numberAndTone) {
    kit.presetTones = &tones;
    for (const auto& [number, tone] : numberAndTone) {
        CDrumKit::CNote note;
        note.note = static_cast<std::uint8_t>(number);
        note.toneGroup = 0;
        note.tone = static_cast<std::uint8_t>(tone);
        note.name = "pad" + std::to_string(number);
        kit.notes.push_back(note);
    }
    for (auto& note : kit.notes)
        note.kit = &kit;
}

// The views fixture with a script folder for bitmaps and recording text writers.
class CShellFixture : public CViewsFixture {
protected:
    // No sound: the program's player is never opened by a test.
    static void NoAudio() { CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr); }
    // The message queued for the next idle turn; empty when none is or there is no queue.
    static std::string Message() {
        auto* buffer = dynamic_cast<CPimTextOutBuffer*>(PimGetFramework().GetBufferedTextOut());
        return buffer ? buffer->GetText() : std::string();
    }
    static void ClearMessage() {
        if (auto* buffer = dynamic_cast<CPimTextOutBuffer*>(PimGetFramework().GetBufferedTextOut())) {
            buffer->Flush(nullptr);
        }
    }

    CShellFixture() {
        NoAudio();
        PimGetFramework().SetScriptFolder(folder.Path());
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<CRecordingResourceFactory>());
        WrittenTexts().clear();
    }
    ~CShellFixture() override {
        NoAudio();
        PimGetFramework().SetScriptFolder("");
        PimGetFramework().GetResourceManager().SetResourceFactory(nullptr);
    }

    Platform::CTempFolder folder{ZTE_BINARY_DIR, "shellcontrols"};
};

}  // namespace ShellTest
