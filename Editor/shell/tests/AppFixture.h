#pragma once

// What the application's tests share: a fresh home with its own profile, data
// and runtime folders, a script folder, a domain that records what it is asked,
// message boxes that record what they show, and no sound.
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/shell/App.h"
#include "Editor/shell/AppDomain.h"
#include "Editor/shell/ShellResources.h"
#include "framework/core/PimFramework.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "framework/script/PimTextOut.h"
#include "platform/fakes/FakeMessageBox.h"
#include "platform/fakes/ForkedChild.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

class CFakeAppDomain final : public IAppDomain {
public:
    void Prepare() override {
        ++prepares;
        preparing = true;
    }
    void FinishPreparing() override { preparing = false; }
    bool Start() override {
        ++starts;
        if (!startResult) {
            if (CPimTextOut* errors = PimGetFramework().GetErrorTextOut()) {
                errors->Write(startError);
            }
        }
        return startResult;
    }
    void Shutdown() override { ++shutdowns; }
    void StopPreviews() override { ++previewStops; }
    bool ConfirmQuit() override {
        ++quitQuestions;
        return confirmQuit;
    }
    std::string GetTitle() override { return title; }
    void OnDeviceRemoved(const std::string& drive) override { removed.push_back(drive); }
    bool Undo() override {
        ++undos;
        return undoCopy >= 0;
    }
    bool Redo() override {
        ++redos;
        return redoCopy >= 0;
    }
    int GetUndoCopy() override { return undoCopy; }
    int GetRedoCopy() override { return redoCopy; }
    void BeginUserAction() override { actions.push_back(true); }
    void EndUserAction() override { actions.push_back(false); }
    void Export(std::size_t verb, bool arrangement, double masterLevel) override {
        exports.push_back({verb, arrangement});
        (void)masterLevel;
    }

    bool startResult = true;
    std::string startError = "The wave data file cannot be read.\n";
    bool confirmQuit = true;
    std::string title = "ZT-315MX Rhythm Editor - /media/zt";
    int prepares = 0;
    // Prepared and not yet finished: work of the domain's still runs aside.
    bool preparing = false;
    int starts = 0;
    int shutdowns = 0;
    int previewStops = 0;
    int quitQuestions = 0;
    std::vector<std::string> removed;
    int undos = 0;
    int redos = 0;
    int undoCopy = -1;
    int redoCopy = -1;
    // Each user action's input as it began (true) and ended (false).
    std::vector<bool> actions;
    // Each export asked for: its verb and whether of the arrangement.
    std::vector<std::pair<std::size_t, bool>> exports;
};

// The application as the tests start it. However a test leaves it, by a failed assertion's
// early return too, it ends before it goes, as Run would end it: nothing it installed (the
// frames' window host above all) outlives it for the fixture's teardown or the next test.
class CTestApp final : public CApp {
public:
    using CApp::CApp;
    ~CTestApp() override { ExitInstance(); }
};

// A main panel of 320 x 200 at (40, 30) and a modal panel "ask" (open while
// "wq.v.ask" is 1, closing by writing 0 there).
inline const char* const kFixtureScript = R"(<?xml version="1.0" encoding="Shift_JIS"?>
<script>
<structType><type>common</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>ask</name><default>0</default></value>
</structType>
<structType><type>song</type><name>$name</name><address>$address</address>
  <struct><type>common</type><name>v</name><address>00 00</address></struct>
</structType>
<struct><type>song</type><name>wq</name><address>10 00 00 00</address></struct>
<panelType><type>mainPanel</type><name>main</name><size>320,200</size><windowPosition>40,30</windowPosition>
</panelType>
<panelType><type>askPanel</type><name>ask</name><size>160,90</size><windowPosition>80,60</windowPosition>
  <openCondition>wq.v.ask</openCondition><closeValueRef>wq.v.ask</closeValueRef><modal>1</modal>
</panelType>
<panel><type>mainPanel</type></panel>
<panel><type>askPanel</type></panel>
</script>
)";

class CAppFixture : public ::testing::Test {
protected:
    CAppFixture() {
        environment.Set("HOME", home.Path());
        environment.Set("XDG_CONFIG_HOME", home / "config");
        environment.Set("XDG_DATA_HOME", home / "data");
        environment.Set("XDG_RUNTIME_DIR", runtime.Path());
        home.Write("resources/none.txt", "");
        SetResourceFolder(home / "resources");
        home.Write("mountinfo", "");
        options.scriptFolder = home / "script/";
        options.mountInfoPath = home / "mountinfo";
        CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    ~CAppFixture() override {
        CAudioAccess::GetInstance().Reset();
        SetResourceFolder("");
        CPimFramework& framework = PimGetFramework();
        framework.DestroyManagers();
        // A domain that started bound the accessor to the values just destroyed:
        // the next test's panels must not read through it.
        CBufferAccessor::GetInstance().AttachToFramework();
        framework.SetViewManager(nullptr);
        framework.SetMidiManager(nullptr);
        framework.GetScriptDefinitions() = {};
    }

    void WriteScript(const std::string& text = kFixtureScript) { home.Write("script/Script.xml", text); }

    // For one more start in the same test: the single-instance guard of an earlier
    // start stays with this process, so each start gets a home of its own, where the
    // guard's lock lives.
    void UseFreshLockHome(const std::string& name) {
        const std::string folder = laterHomes / ("home-" + name);
        ::mkdir(folder.c_str(), 0700);
        environment.Set("HOME", folder);
    }

    // A later start of the editor as far as its single-instance guard goes, as a process of its
    // own: it hands the running editor its request, which this process takes in its event
    // loop, and ends with status 0 once it was taken (5: not answered).
    struct SLaterStart {
        int exitCode = -1;
        std::string output;  // its standard output and error
    };
    static SLaterStart StartALaterCopy() {
        QProcess later;
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.setChildProcessModifier([test = ::getpid()] { Platform::EndWithTheStarter(test); });
        later.start(QString::fromUtf8(ZTE_INSTANCE_PROBE), {"second", QString::fromStdString(CApp::GetApplicationTitle())});
        PumpUntil([&] { return later.state() == QProcess::NotRunning; });
        SLaterStart ended;
        ended.exitCode = later.state() == QProcess::NotRunning && later.exitStatus() == QProcess::NormalExit
                             ? later.exitCode()
                             : -1;
        ended.output = later.readAll().toStdString();
        return ended;
    }

    std::string UserDataFolder() const { return home / "data/KELP/ZT-315MX Rhythm Editor/"; }

    // Handles events until the condition holds: a window activated, a timer, a stream's first
    // bytes, all within milliseconds (a fault fails at the event loop's ceiling of seconds).
    static bool PumpUntil(const std::function<bool()>& condition) { return Platform::PumpUntil(condition); }

    // First, so that it ends last: what the test changed of the process is put back, and what
    // it changed without saying so fails it.
    CTestEnvironmentScope environment;
    Platform::CTempFolder home{ZTE_BINARY_DIR, "shell-app"};
    // The runtime folder (private, as a login session's is).
    Platform::CTempFolder runtime{ZTE_BINARY_DIR, "shell-run"};
    // The homes of later starts.
    Platform::CTempFolder laterHomes{ZTE_BINARY_DIR, "shell-homes"};
    Platform::CFakeMessageBox boxes;
    Platform::CMessageBoxScope boxScope{boxes};
    CFakeAppDomain domain;
    SAppOptions options;
};
