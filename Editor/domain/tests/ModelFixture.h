#pragma once

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/tests/TestDevice.h"
#include "Editor/domain/tests/ValueScript.h"
#include "audio/Preview.h"
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "framework/script/TextOutBox.h"
#include "framework/values/tests/ValueTreeFixture.h"
#include "platform/fakes/FakeMessageBox.h"

#include <string>
#include <vector>

// Records the events a model sends, in order, with the listener's name.
class CRecordingModelListener : public IModelEventListener {
public:
    struct CHeard {
        std::string who;
        int code;
        int a;
        int b;
        bool operator==(const CHeard&) const = default;
    };

    CRecordingModelListener(std::string name, std::vector<CHeard>& log) : m_name(std::move(name)), m_log(log) {}
    bool OnModelEvent(const CModelEvent& event, int a, int b) override
    {
        m_log.push_back({m_name, event.code, a, b});
        if (onEvent)
            onEvent(event);
        return true;
    }

    std::function<void(const CModelEvent&)> onEvent;

private:
    std::string m_name;
    std::vector<CHeard>& m_log;
};

// A model over the editor's thirty values, with the built-in presets, the
// message outputs over a scripted box, messages in English, and previews that
// play nowhere.
class CModelFixture : public CValueTreeFixture {
protected:
    CModelFixture()
    {
        PimGetFramework().SetMessageBoxTextOut(new CTextOutBox);
        PimGetFramework().SetBufferedTextOut(new CPimTextOutBuffer);
        LoadAppMessages(PimGetLocalizedStrings());
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, &patternPreviewer, &arrangePreviewer);
    }
    ~CModelFixture() override
    {
        CAudioAccess::GetInstance().Reset();
        CPreview::SetNoteRoutine(nullptr);
        PimGetFramework().SetBufferedTextOut(nullptr);
        PimGetFramework().SetMessageBoxTextOut(nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(Build(EditorValueScript())) << errors.GetText();
        CBufferAccessor::GetInstance().Attach(&buffers);
        ASSERT_TRUE(model.LoadSynthesisWaves(kWaveDataFile));
    }

    CPimValue* V(CPimValue* (CBufferAccessor::*getter)() const) { return (CBufferAccessor::GetInstance().*getter)(); }
    int Number(CPimValue* (CBufferAccessor::*getter)() const) { return V(getter)->GetInteger(); }
    // The message shown at the next idle turn, empty when none; the queue is emptied.
    std::string TakeShown()
    {
        const std::size_t before = box.shown.size();
        PimFlushMessages();
        return box.shown.size() > before ? box.shown.back().text : std::string();
    }
    std::string Message(int id) { return PimGetLocalizedStrings().GetString(id); }
    // The ticks of the notes the pattern previewer plays of the whole pattern it holds.
    std::vector<std::int32_t> PatternPreviewTicks()
    {
        patternPreviewer.SetSliced(false);
        patternPreviewer.Step();
        std::vector<std::int32_t> ticks;
        for (const CPreview::CEvent& event : preview.GetBuildList())
            if (event.type == CPreview::kNoteEvent)
                ticks.push_back(event.values[1]);
        return ticks;
    }

    // First, so that it ends last: what the test changed of the process is put back, and what
    // it changed without saying so fails it.
    CTestEnvironmentScope environment;
    Platform::CFakeMessageBox box;
    Platform::CMessageBoxScope boxScope{box};
    PreviewTest::CFakeOutput output;
    CPreview preview{&output};
    CPatternPreviewer patternPreviewer{preview};
    CArrangePreviewer arrangePreviewer{preview};
    CModel model;
};
