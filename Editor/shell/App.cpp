#include "Editor/shell/App.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/shell/AppDomain.h"
#include "Editor/shell/AudioSettings.h"
#include "Editor/shell/GrooveDialog.h"
#include "Editor/shell/RenderDialog.h"
#include "Editor/shell/DeviceChangeHandler.h"
#include "Editor/shell/EditorFrames.h"
#include "Editor/shell/KeyTable.h"
#include "Editor/shell/MainMenu.h"
#include "Editor/shell/ShellResources.h"
#include "Editor/shell/controls/ControlFactory.h"
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/EditCommands.h"
#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "Editor/shell/controls/DrumPads.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/SplashWindow.h"
#include "Editor/shell/controls/ValueListeners.h"
#include "Editor/shell/controls/ControlFactory.h"
#include "audio/BufferedWaveSamples.h"
#include "audio/Player.h"
#include "audio/Preview.h"
#include "foundation/gt/DeviceChangeWatcher.h"
#include "foundation/gt/FileSystem.h"
#include "foundation/gt/InstanceManager.h"
#include "foundation/gt/LanguageStringTable.h"
#include "foundation/gt/Profile.h"
#include "foundation/ul/AboutDialog.h"
#include "foundation/ul/DialogResources.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimFunctor.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/core/PimScriptPath.h"
#include "framework/core/PimTextWriter.h"
#include "framework/midi/PimMidi.h"
#include "framework/script/Clipboard.h"
#include "framework/script/PimTextOut.h"
#include "framework/script/TextOutBox.h"
#include "framework/views/Cursor.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/ProgressBar.h"
#include "framework/views/RootPanel.h"
#include "framework/views/TipBar.h"
#include "framework/views/WindowEnabler.h"
#include "platform/Cursor.h"
#include "platform/QtTranslations.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/WindowHost.h"

#include "ZteVersion.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string_view>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

const char kMakerFolder[] = "KELP";
const char kScriptSubFolder[] = "Script/ZTE/";
const char kScriptFileName[] = "Script.xml";
const char kMainPanelName[] = "main";
// A later start whose first editor holds the lock but does not take its request in time.
const char kNotAnswering[] =
    "The editor is running already but does not answer.\n"
    "Try again once it answers, or end it and start the editor again.";

// Cursor kinds, their resources and hot spots, in the order they are registered.
struct SCursor {
    std::int32_t kind;
    std::int32_t resourceId;
    Platform::Point hotSpot;
};
constexpr SCursor kCursors[] = {
    {1, 3079, {8, 7}},  {2, 1037, {7, 8}},  {3, 3101, {7, 5}},  {4, 3102, {7, 5}},
    {9, 3090, {2, 1}},  {11, 3088, {0, 0}}, {12, 3091, {0, 0}}, {10, 3089, {1, 1}},
    {15, 3098, {2, 1}}, {14, 3097, {2, 1}}, {13, 3096, {7, 7}}, {6, 3087, {0, 3}},
};

std::string ErrorText() {
    if (auto* errors = dynamic_cast<CPimTextOutStringStream*>(PimGetFramework().GetErrorTextOut())) {
        return errors->GetText();
    }
    return {};
}

// Paints of the main window's panel view: the first one ends a start-up check.
class CFirstPaintWatch final : public QObject {
public:
    explicit CFirstPaintWatch(std::function<void()> done) : m_done(std::move(done)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_done) {
            // After this paint has reached the screen.
            auto done = std::move(m_done);
            m_done = nullptr;
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_done;
};

}  // namespace

std::string GetMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return "C";
}

std::string GetLanguageName(const char* messagesLocale) {
    return messagesLocale && std::strncmp(messagesLocale, "ja", 2) == 0 ? "Japanese" : "English";
}

const std::string& CApp::GetApplicationTitle() {
    static const std::string title = ZteVersion::kApplicationTitle;
    return title;
}

CApp::CApp(IAppDomain& domain, SAppOptions options)
    : CEditorApp(GetApplicationTitle()), m_domain(domain), m_options(std::move(options)) {}

CApp::~CApp() {
    // Whichever way the application ends, a failed start too, the work its start
    // handed aside ends here: before main returns and the end of the process takes
    // down the libraries and objects that work uses.
    m_domain.FinishPreparing();
    if (m_settings) {
        Platform::InstallSettings(nullptr);
    }
}

QWidget* CApp::GetMainWindow() const { return m_frameHost ? m_frameHost->GetMainWidget() : nullptr; }

bool CApp::InitInstance() {
    CSplashScope splash(kSplashBitmapId, kFrameResourceId, 0);
    if (!CEditorApp::InitInstance()) {
        return false;
    }
    CSplashWindow::GetInstance().BringToTop();
    // The guard lives for this start only: leaving it is what lets a later start
    // bring the main window to the front (its lock stays until the process ends).
    std::unique_ptr<GT::CInstanceManager> instance;
    try {
        instance = std::make_unique<GT::CInstanceManager>();
    } catch (const GT::CInstanceManager::CError& error) {
        // Unguarded, a second editor could write to the same device at once. The box says
        // which folder could not hold the lock, and why; so does the terminal, for a start
        // under sudo whose box may open on a screen nobody watches.
        const std::string text = std::string("Unable to take the single-instance lock.\n") + error.what();
        std::fprintf(stderr, "%s\n", text.c_str());
        return Fail(text);
    }
    if (!instance->IsFirstInstance()) {
        if (instance->HasFirstAnswered()) {
            return false;  // the running editor came to the front
        }
        // Ending without a word would look as if the start had been lost.
        const std::string text = kNotAnswering;
        std::fprintf(stderr, "%s\n", text.c_str());
        return Fail(text);
    }
    if (!instance->GetListenProblem().empty()) {
        // The editor works; only a later start cannot bring it forward, and says so.
        std::fprintf(stderr, "A later start cannot reach this editor: %s\n", instance->GetListenProblem().c_str());
    }
    m_settings = std::make_unique<Platform::CIniSettingsFile>(
        Platform::ApplicationSettingsPath(ZteVersion::kCompanyKey, GetAppName()));
    Platform::InstallSettings(m_settings.get());

    CPimScriptPath& script = CPimScriptPath::GetInstance();
    script.SetFolder(m_options.scriptFolder.empty() ? GT::GetDataDirectory() + "/" + kScriptSubFolder
                                                    : m_options.scriptFolder);
    script.SetFileName(kScriptFileName);
    CSplashWindow::GetInstance().BringToTop();
    return StartUp();
}

int CApp::ExitInstance() {
    if (m_started) {
        ShutDown();
    }
    if (m_watcher) {
        m_watcher->Stop();
        m_watcher.reset();
    }
    // Only what this start installed: a second instance installed nothing.
    if (m_frameHost) {
        CDeviceChangeHandler::GetInstance().Uninstall();
        GT::SetMainWindowActivator(nullptr);
        Platform::InstallWindowHost(nullptr);
        m_frameHost.reset();
        m_qtHost.reset();
        Platform::InstallQtTranslations("");
    }
    return CEditorApp::ExitInstance();
}

bool CApp::Fail(const std::string& line) {
    // The splash stays on top: the box would open behind it, and the start look hung.
    CSplashWindow::GetInstance().Hide();
    ShowMessageBox(line);
    CloseFramework();
    m_exitCode = 1;
    return false;
}

void CApp::RegisterResources() {
    QIcon icon;
    for (const SResourceEntry& size : FindResources("icon", kFrameResourceId)) {
        icon.addFile(QString::fromStdString(size.path));
    }
    if (!icon.isNull()) {
        UL::RegisterIconResource(kFrameResourceId, FindResourceImage(kFrameResourceId));
        QApplication::setWindowIcon(icon);
        m_frameHost->SetIcon(icon);
    }
    for (const SCursor& cursor : kCursors) {
        const std::string image = FindResourceImage(cursor.resourceId);
        if (!image.empty()) {
            Platform::RegisterCursorResource(cursor.resourceId, image, cursor.hotSpot);
        }
    }
}

bool CApp::StartUp() {
    CPimFramework& framework = PimGetFramework();
    m_frameworkCreated = true;
    framework.SetResourceFactory(std::make_unique<CResourceFactory>());
    // The editor's control types, before the script's panels are built.
    CControlFactory::GetInstance();
    CPanelFactory::GetInstance().SetIconId(kFrameResourceId);
    CControlFactory::GetInstance();  // registers the editor's control types with the framework
    CPimFunctorManager::GetInstance().RegisterBufferFunctors();

    framework.SetMessageBoxTextOut(new CTextOutBox);
    framework.SetBufferedTextOut(new CPimTextOutBuffer);
    framework.SetErrorTextOut(new CPimTextOutStringStream);
    framework.SetClipboardTextOut(new CClipboard);

    // The frames: the panel windows of the views, dressed as this editor's.
    m_qtHost = std::make_unique<Platform::CQtWindowHost>();
    m_frameHost = std::make_unique<CEditorFrameHost>(*m_qtHost);
    m_frameHost->SetTitle(GetAppName());
    CEditorFrameHost::SMainFrameHooks hooks;
    hooks.onCommand = [this](std::int32_t command) { OnCommand(command); };
    hooks.onCloseRequest = [this] {
        if (!SaveAllModified()) {
            return false;
        }
        Quit();
        return true;
    };
    hooks.onCreated = [](Platform::WindowHandle frame) {
        auto* tipBar = dynamic_cast<CTipBar*>(PimGetFramework().GetTipBar());
        return !tipBar || tipBar->Create(frame);
    };
    hooks.onDestroyed = [this] { Quit(); };
    hooks.onMenuShow = [this] { UpdateEditMenu(); };
    hooks.keyFocus = [this] {
        const CPimViewManager* views = m_started ? CPimViewManager::GetInstance() : nullptr;
        const CPimView* focus = views ? views->GetFocusView() : nullptr;
        if (dynamic_cast<const CPatternMatrixEdit*>(focus)) {
            return EKeyFocus::kPatternGrid;
        }
        return dynamic_cast<const CArrangeEdit*>(focus) ? EKeyFocus::kArrangeEditor : EKeyFocus::kOther;
    };
    hooks.onUserAction = [this](bool begin) {
        if (begin) {
            m_domain.BeginUserAction();
        } else {
            m_domain.EndUserAction();
        }
    };
    m_frameHost->SetMainFrameHooks(std::move(hooks));
    Platform::InstallWindowHost(m_frameHost.get());

    framework.SetTipBar(new CTipBar);
    PimRegisterProgressDialog();
    framework.SetProgressBar(new CProgressBar(kProgressDialogId, kProgressTextId, kProgressControlId));
    framework.SetPopupMenu(new CPopupMenu);
    framework.SetViewManager(std::make_unique<CPimViewManager>());
    framework.SetMidiManager(std::make_unique<CPimMidiManager>());

    framework.SetScriptFolder(CPimScriptPath::GetInstance().GetFolder());
    const std::string userData =
        GT::GetSpecialFolderPath(GT::ESpecialFolder::LocalAppData) + "/" + kMakerFolder + "/" + GetAppName() + "/";
    framework.SetUserDataFolder(userData);
    // Only this user's: preferences and window positions are nobody else's business.
    GT::CreateDirectoryPath(userData, false);
    // The sound system and the wave data get ready beside the window's opening.
    m_domain.Prepare();

    CSplashWindow::GetInstance().BringToTop();
    if (!CPimScriptPath::GetInstance().Load()) {
        return Fail("Unable to open script.");
    }
    // Every way out of the start and of the program closes the framework, which
    // ends the reading of the pictures.
    framework.GetResourceManager().SetReadingAhead(true);
    if (!framework.CreateManagers()) {
        return Fail(ErrorText() + "Unable to create.\n");
    }
    framework.LoadWindowPositions();

    RegisterResources();
    CCursor::RegisterDefault();
    for (const SCursor& cursor : kCursors) {
        CCursor::GetInstance().Register(cursor.kind, cursor.resourceId);
    }
    CDeviceChangeHandler::GetInstance().Install(m_domain);
    m_watcher = std::make_unique<GT::CDeviceChangeWatcher>(m_options.mountInfoPath);
    m_watcher->Start();

    m_language = GetLanguageName(GetMessagesLocale().c_str()) == "Japanese" ? 1 : 0;
    // Qt's own buttons and dialogs in the same language; without Qt's catalogue they stay English.
    Platform::InstallQtTranslations(m_language == 1 ? "ja" : "");
    m_frameHost->SetMenu(GetMainMenu(m_language));
    m_frameHost->SetLanguage(m_language);
    CAudioDeviceDialog::RegisterTemplate(m_language);
    CRenderDialog::RegisterTemplate(m_language);
    SetGrooveQuestion([language = m_language](EPatternCommand command, CGrooveSettings& settings) {
        return CGrooveDialog::Ask(command, settings, language);
    });
    CMidiInputDialog::RegisterTemplate(m_language);

    CSplashWindow::GetInstance().BringToTop();
    auto* views = dynamic_cast<CPimViewManager*>(framework.GetViewManager());
    if (!views || !views->OpenRootPanel(kMainPanelName)) {
        return Fail(ErrorText() + "Unable to open main panel.\n");
    }
    if (QWidget* main = GetMainWindow()) {
        main->setWindowTitle(QString::fromStdString(GetTitle()));
        main->raise();
        QPointer<QWidget> window(main);
        GT::SetMainWindowActivator([window] {
            if (window) {
                window->showNormal();
                window->raise();
                // While a modal panel is open, the keys are its own.
                CWindowEnabler::GetInstance().BringForward(Platform::ToHandle(window));
            }
        });
        if (m_options.quitAfterStart) {
            WatchFirstPaint();
        }
        // The window is there for the user at once; the sound and the domain follow.
        main->repaint();
    }
    LoadAudioOutSettings();
    ViewOptions::Load();
    PimGetLocalizedStrings().SetLanguage(m_language);

    // A domain that cannot start leaves an editor without sound, not no editor:
    // the user reads why and works on. Only what the start wrote is shown.
    const std::size_t earlierErrors = ErrorText().size();
    if (!m_domain.Start()) {
        const std::string reason = ErrorText().substr(std::min(earlierErrors, ErrorText().size()));
        if (!reason.empty()) {
            // As for a failed start: a box under the splash would look like a hang.
            CSplashWindow::GetInstance().Hide();
            ShowMessageBox(reason);
        }
    }
    m_started = true;
    m_midi = std::make_unique<CMidiInputSession>(CModel::GetInstance());
    m_midi->Start();
    SetMidiSwitchHandler([this] { QueueMidiSwitches(); });
    UpdateEditMenu();
    ApplyMetronomeSettings();
    return true;
}

void CApp::WatchFirstPaint() {
    QWidget* view = Platform::CQtWindowHost::GetClientWidget(m_frameHost->GetMainFrame());
    if (!view) {
        return;
    }
    auto* watch = new CFirstPaintWatch([this] {
        if (m_options.onFirstPaint) {
            m_options.onFirstPaint();
        }
        OnIdle();  // the queued message goes out before the end
        Quit();
    });
    watch->setParent(view);
    view->installEventFilter(watch);
}

void CApp::CloseFramework() {
    m_started = false;
    if (m_frameworkCreated) {
        PimGetFramework().DestroyManagers();
        m_frameworkCreated = false;
    }
}

void CApp::ShutDown() {
    m_started = false;
    SetMidiSwitchHandler(nullptr);
    m_midiSwitchWaiter.reset();
    m_midiSwitchesQueued = false;
    m_domain.Shutdown();
    PimGetFramework().SaveWindowPositions();
    CloseFramework();
}

std::string CApp::GetTitle() { return m_domain.GetTitle(); }

bool CApp::SaveAllModified() { return m_domain.ConfirmQuit(); }

void CApp::OnCommand(std::int32_t command) {
    std::size_t verb = 0;
    bool arrangement = false;
    if (IsExportCommand(command, verb, arrangement)) {
        // A rendered sound at the level the volume sets for the previews.
        const CPimValue* volume = CBufferAccessor::GetInstance().GetVolume();
        m_domain.Export(verb, arrangement, volume ? MasterLevelFromVolume(volume->GetInteger()) : 1.0);
        return;
    }
    switch (command) {
    case kCommandExit:
        m_frameHost->RequestMainClose();
        break;
    case kCommandSetUpAudioDevice:
        OnSetUpAudioDevice();
        break;
    case kCommandManual:
        OnManual();
        break;
    case kCommandAbout:
        OnAppAbout();
        break;
    case kCommandUndo:
        m_domain.Undo();
        UpdateEditMenu();
        break;
    case kCommandRedo:
        m_domain.Redo();
        UpdateEditMenu();
        break;
    case kCommandMidiInput:
    case kCommandRecordMidi:
    case kCommandStepInput:
    case kCommandStepBack:
        OnMidiCommand(command);
        break;
    case kCommandVelocityLane:
        ViewOptions::SetVelocityLaneShown(!ViewOptions::IsVelocityLaneShown());
        ViewOptions::Save();
        UpdateEditMenu();
        break;
    case kCommandFollowPlay:
        ViewOptions::SetFollowsPlayPosition(!ViewOptions::FollowsPlayPosition());
        ViewOptions::Save();
        UpdateEditMenu();
        break;
    default:
        for (const SMetronomeChoice& choice : GetMetronomeChoices()) {
            if (choice.command == command) {
                GT::WriteProfileInt("Metronome", choice.entry, choice.value);
                ApplyMetronomeSettings();
                return;
            }
        }
        OnClipboardCommand(command);
        OnPatternCommand(command);
        break;
    }
}

void CApp::OnPatternCommand(std::int32_t command) {
    const SKeyRow* row = FindKeyRow(command);
    if (!row || !row->pattern) {
        return;
    }
    if (m_started) {
        DoPatternCommand(*row->pattern);
    }
    UpdateEditMenu();
}

void CApp::ApplyMetronomeSettings() {
    const std::int32_t countIn = std::clamp(GT::GetProfileInt("Metronome", "CountIn", 0), 0, 2);
    const std::int32_t level = std::clamp(GT::GetProfileInt("Metronome", "Level", 70), 0, 100);
    if (CPreview* preview = CAudioAccess::GetInstance().GetPreview()) {
        preview->SetCountInMeasures(countIn);
        preview->SetClickLevel(level / 100.0);
    }
    if (!m_frameHost) {
        return;
    }
    for (const SMetronomeChoice& choice : GetMetronomeChoices()) {
        const std::int32_t chosen = std::string_view(choice.entry) == "CountIn" ? countIn : level;
        m_frameHost->SetMenuItemChecked(choice.command, choice.value == chosen);
    }
}

void CApp::UpdateEditMenu() {
    if (!m_frameHost) {
        return;
    }
    const int undo = m_started ? m_domain.GetUndoCopy() : -1;
    const int redo = m_started ? m_domain.GetRedoCopy() : -1;
    m_frameHost->SetMenuItem(kCommandUndo, GetEditItemText(m_language, kCommandUndo, undo), undo >= 0);
    m_frameHost->SetMenuItem(kCommandRedo, GetEditItemText(m_language, kCommandRedo, redo), redo >= 0);
    // The clipboard's items apply to the editor that has the focus (the zoom, without one, to the
    // grid); the Pattern menu's edits take the pattern editor's selection, or the whole pattern.
    for (const SKeyRow& row : GetKeyRows()) {
        if (row.edit) {
            const IEditCommandTarget* target = m_started ? CommandTarget(*row.edit) : nullptr;
            const bool enabled = target && target->CanDoEditCommand(*row.edit);
            m_frameHost->SetMenuItem(row.command, GetMenuItemText(m_language, row.command), enabled);
        } else if (row.pattern) {
            m_frameHost->SetMenuItem(row.command, GetMenuItemText(m_language, row.command),
                                     m_started && CanDoPatternCommand());
        }
    }
    m_frameHost->SetMenuItemChecked(kCommandVelocityLane, ViewOptions::IsVelocityLaneShown());
    m_frameHost->SetMenuItemChecked(kCommandFollowPlay, ViewOptions::FollowsPlayPosition());
    UpdateMidiMenu();
}

// The focused editor; the zoom goes to the pattern grid when the focused view has none.
IEditCommandTarget* CApp::CommandTarget(EEditCommand command) {
    IEditCommandTarget* target = FocusedEditCommandTarget();
    const bool zoom = command == EEditCommand::kZoomIn || command == EEditCommand::kZoomOut ||
                      command == EEditCommand::kZoomFit;
    if (zoom && (!target || !target->CanDoEditCommand(command))) {
        return CPatternMatrixEdit::OpenEditor();
    }
    return target;
}

void CApp::UpdateMidiMenu() {
    const std::string why = m_midi ? m_midi->WhyUnavailable() : std::string("-");
    // Without the library the items are greyed, the chooser's with the reason.
    std::string chooser = GetMenuItemText(m_language, kCommandMidiInput);
    if (m_midi && !why.empty()) {
        chooser += " (" + why + ")";
    }
    m_frameHost->SetMenuItem(kCommandMidiInput, chooser, why.empty());
    const bool recording = why.empty() && m_midi->IsRecording();
    const bool stepping = why.empty() && m_midi->IsStepping();
    const std::string on = m_language == 1 ? " [オン]" : " [on]";
    std::string record = GetMenuItemText(m_language, kCommandRecordMidi);
    std::string step = GetMenuItemText(m_language, kCommandStepInput);
    if (recording) {
        record.insert(record.find('\t'), on);
    }
    if (stepping) {
        step += on;
    }
    m_frameHost->SetMenuItem(kCommandRecordMidi, record, why.empty());
    m_frameHost->SetMenuItem(kCommandStepInput, step, why.empty());
    m_frameHost->SetMenuItem(kCommandStepBack, GetMenuItemText(m_language, kCommandStepBack), stepping);
    // REC and STEP lit as what is on.
    for (const auto& [name, on] : {std::pair{"wq.common.record", recording}, std::pair{"wq.common.step", stepping}}) {
        CPimValue* value = FindBuffer(name);
        if (value && (value->GetInteger() != 0) != on) {
            SetBufferValue(value, on ? 1 : 0, nullptr, false, true);
        }
    }
}

// A click on REC or STEP acts as R or Edit › Step Input, once the values' refresh
// is over (the command changes values of its own); the switches then show what is on.
void CApp::QueueMidiSwitches() {
    if (std::exchange(m_midiSwitchesQueued, true)) {
        return;
    }
    // The call goes with its waiter when the application shuts down.
    if (!m_midiSwitchWaiter) {
        m_midiSwitchWaiter = std::make_unique<QObject>();
    }
    QTimer::singleShot(0, m_midiSwitchWaiter.get(), [this] { ApplyMidiSwitches(); });
}

void CApp::ApplyMidiSwitches() {
    if (!std::exchange(m_midiSwitchesQueued, false) || !m_started || !m_midi) {
        return;
    }
    const CPimValue* record = FindBuffer("wq.common.record");
    const CPimValue* step = FindBuffer("wq.common.step");
    if (record && (record->GetInteger() != 0) != m_midi->IsRecording()) {
        OnMidiCommand(kCommandRecordMidi);
    } else if (step && (step->GetInteger() != 0) != m_midi->IsStepping()) {
        OnMidiCommand(kCommandStepInput);
    }
    UpdateMidiMenu();
}

void CApp::OnMidiCommand(std::int32_t command) {
    if (!m_started || !m_midi || !m_midi->WhyUnavailable().empty()) {
        return;
    }
    switch (command) {
    case kCommandMidiInput: {
        CMidiInputDialog dialog(*m_midi);
        dialog.DoModal();
        break;
    }
    case kCommandRecordMidi:
        // REC starts the pattern preview looping; REC again ends the pass and leaves it playing.
        if (m_midi->ToggleRecord()) {
            CDomain::GetInstance().StartPatternPreview(false);
        }
        break;
    case kCommandStepInput: {
        // From the grid's current cell, with the pattern stopped.
        std::int32_t tick = 0;
        if (auto* grid = dynamic_cast<CPatternMatrixEdit*>(FocusedEditCommandTarget())) {
            grid->GetCurrentCellTick(tick);
        }
        CDomain::GetInstance().StopPatternPreview();
        m_midi->ToggleStep(tick);
        break;
    }
    case kCommandStepBack:
        m_midi->StepBack();
        break;
    default:
        break;
    }
    UpdateMidiMenu();
}

void CApp::OnClipboardCommand(std::int32_t command) {
    const SKeyRow* row = FindKeyRow(command);
    if (!row || !row->edit) {
        return;
    }
    IEditCommandTarget* target = m_started ? CommandTarget(*row->edit) : nullptr;
    if (target && target->CanDoEditCommand(*row->edit)) {
        target->DoEditCommand(*row->edit);
    }
    UpdateEditMenu();
}

int CApp::RunAudioDeviceDialog() {
    CAudioDeviceDialog dialog;
    return dialog.DoModal();
}

void CApp::OnSetUpAudioDevice() {
    m_domain.StopPreviews();
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    if (!player || !IsAudioLibraryAnswering()) {
        ShowAppMessage(36);  // no sound on this machine, or none that answers now
        return;
    }
    RunAudioDeviceDialog();
    // The sound comes back whatever the dialog's answer.
    int code = 0;
    if (!player->PlayGenerator(&code) && code == 3) {
        ShowAppMessage(36);
    }
}

void CApp::OnManual() {
    // The manual of the message language, in the program's data folder. Where it is missing,
    // or nothing on this desktop shows PDF files (the launcher would fail out of sight), the
    // user is told where it is, or belongs.
    const std::string path = GT::GetDataDirectory() + "/" + PimGetLocalizedStrings().GetString(9);
    if (!GT::FileExists(path)) {
        ShowAppMessageText(AppText("The manual is missing. It belongs here:\n", "マニュアルがありません。次の場所にあるはずです:\n") +
                           path);
        return;
    }
    Platform::IShell& shell = Platform::GetShell();
    if (!shell.CanOpenDocument(path) || !shell.OpenDocument(path)) {
        ShowAppMessageText(AppText("No program to show PDF files was found. The manual is here:\n",
                                   "PDF ファイルを表示するプログラムが見つかりません。マニュアルは次の場所にあります:\n") +
                           path);
    }
}

void CApp::OnAppAbout() {
    m_domain.StopPreviews();
    UL::CAboutDialogA about(kFrameResourceId, UL::kAboutBoxTemplateId, UL::kAboutBoxIconId, UL::kAboutBoxDescriptionId,
                            UL::kAboutBoxVersionId, UL::kAboutBoxLegalNoticeId);
    about.DoModal();
}

void CApp::OnIdleWork() {
    if (!m_started) {
        return;
    }
    if (CPreview* preview = CAudioAccess::GetInstance().GetPreview()) {
        preview->ReleaseRetired();
    }
    if (m_midi) {
        ApplyMidiSwitches();
        const bool recording = m_midi->IsRecording();
        m_midi->OnIdle();
        if (m_midi->TakeStepMoved()) {
            if (auto* grid = dynamic_cast<CPatternMatrixEdit*>(FocusedEditCommandTarget())) {
                grid->MoveCurrentCellToTick(m_midi->GetStepTick());
            }
        }
        CNoteDrumPad::AgeLights();
        for (int drum : m_midi->TakeLitDrums()) {
            CNoteDrumPad::LightNote(drum);
        }
        if (recording != m_midi->IsRecording()) {
            UpdateMidiMenu();
        }
    }
    // A sound a voice still held when it left the cache goes once the voice has ended,
    // not only at the cache's next change.
    CBufferedWaveSamples::GetInstance().ReleaseRetired();
}
