#pragma once

#include "Editor/shell/MidiInput.h"

#include "Editor/shell/EditorApp.h"
#include "Editor/shell/controls/EditCommands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IAppDomain;
class QObject;
class CEditorFrameHost;

namespace GT {
class CDeviceChangeWatcher;
}  // namespace GT

namespace Platform {
class CIniSettingsFile;
class CQtWindowHost;
}  // namespace Platform

struct SAppOptions {
    // Where the script is; empty: the folder "Script/ZTE/" of the program's data (GT::GetDataDirectory).
    std::string scriptFolder;
    // The mount table the device watcher follows.
    std::string mountInfoPath = "/proc/self/mountinfo";
    // Ends once the main window has painted for the first time (start-up checks
    // and measurements).
    bool quitAfterStart = false;
    // Told once the main window has painted for the first time (with quitAfterStart).
    std::function<void()> onFirstPaint;
};

// The rhythm editor's application: installs the framework's platform objects,
// opens the script and its main panel, restores the audio device, picks the
// message language, starts the domain, and owns the main menu's commands.
class CApp : public CEditorApp {
public:
    static const std::string& GetApplicationTitle();
    static constexpr std::int32_t kFrameResourceId = 3072;
    static constexpr std::int32_t kSplashBitmapId = 3074;

    explicit CApp(IAppDomain& domain, SAppOptions options = {});
    ~CApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    bool StartUp() override;
    void CloseFramework() override;
    void ShutDown() override;
    std::string GetTitle() override;
    QWidget* GetMainWindow() const override;

    // The main window is about to close: false keeps the program running.
    bool SaveAllModified();
    void OnCommand(std::int32_t command);
    void OnSetUpAudioDevice();
    void OnManual();
    void OnAppAbout();
    // The Edit menu's items name what Undo and Redo would change, greyed when nothing.
    void UpdateEditMenu();
    // The metronome's settings to the previews, and their Setup items checked.
    void ApplyMetronomeSettings();
    // Cut, Copy, Paste and the rest go to the editor that has the focus.
    void OnClipboardCommand(std::int32_t command);
    void OnPatternCommand(std::int32_t command);
    static IEditCommandTarget* CommandTarget(EEditCommand command);

    CEditorFrameHost* GetFrameHost() const { return m_frameHost.get(); }
    // Follows the mount table while the program runs (null before and after).
    GT::CDeviceChangeWatcher* GetDeviceWatcher() const { return m_watcher.get(); }
    // 0 English, 1 Japanese: what the locale's messages category names.
    int GetLanguage() const { return m_language; }

protected:
    void OnIdleWork() override;
    // Runs the audio-device dialog; its result.
    virtual int RunAudioDeviceDialog();

private:
    bool Fail(const std::string& line);
    void RegisterResources();
    void WatchFirstPaint();

    IAppDomain& m_domain;
    SAppOptions m_options;
    int m_language = 0;
    bool m_frameworkCreated = false;
    std::unique_ptr<Platform::CQtWindowHost> m_qtHost;
    std::unique_ptr<CEditorFrameHost> m_frameHost;
    std::unique_ptr<Platform::CIniSettingsFile> m_settings;
    std::unique_ptr<GT::CDeviceChangeWatcher> m_watcher;
    // MIDI input, from the domain's start to the end.
    std::unique_ptr<CMidiInputSession> m_midi;
    // A change of REC or STEP waits for the values' refresh to end.
    bool m_midiSwitchesQueued = false;
    std::unique_ptr<QObject> m_midiSwitchWaiter;
    void OnMidiCommand(std::int32_t command);
    void UpdateMidiMenu();
    void QueueMidiSwitches();
    void ApplyMidiSwitches();
};

// "Japanese" when the locale's messages category is Japanese, else "English".
std::string GetLanguageName(const char* messagesLocale);
// The messages locale the user asked for, in the C library's order (LC_ALL, LC_MESSAGES,
// LANG), also where that locale is not installed: the texts are the program's own.
std::string GetMessagesLocale();
