/*
 * Carries out the editor's commands: it connects to a device folder, opens panels, writes items
 * into the song, exports them and starts or stops the previews. Panel buttons arrive through the
 * functors registered in Start, other commands by name through DoNamedAction; both end in calls on
 * the model and on the shared audio access. Start has a fixed order: buffers and message texts
 * first, then the model, the functors, the connection and the preferences. Connect sets
 * m_devicePath and Disconnect clears it, while m_playState remembers how far a stopped pattern
 * preview has been stepped back. Exports all pass through ExportWorkingItem, which is handed the
 * question to ask and the verb that writes.
 */
#include "Editor/domain/control/Domain.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "Editor/domain/transfer/ExportVerbs.h"
#include "Editor/domain/transfer/RenderFile.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/transfer/WavExport.h"
#include "audio/BufferedWaveSamples.h"
#include "audio/Player.h"
#include "audio/Previewers.h"
#include "audio/SynthesizeGenerator.h"
#include "foundation/gt/Drives.h"
#include "foundation/gt/FileSystem.h"
#include "foundation/gt/LanguageStringTable.h"
#include "foundation/gt/Profile.h"
#include "foundation/ul/Dialog.h"
#include "foundation/ul/FileDialog.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/core/PimWaitCursor.h"
#include "framework/script/PimTextOut.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Gives the MIDI save dialog the shape of question ExportWorkingItem takes: the path to fill and
// the name to offer, with the dialog fixed to saving.
bool AskSmfSaveName(std::string& path, const std::string& offered)
{
    return AskOpenSmfFileName(false, path, offered);
}

CBufferAccessor& Values()
{
    return CBufferAccessor::GetInstance();
}

// Opens a panel (1) or closes it (0) and lets the views hear of it at once.
void SetPanel(CPimValue* panel, int open)
{
    SetBufferValue(panel, open);
    CommitBuffers();
}

// OK/Cancel with the warning icon; true on OK.
bool AskOk(int id)
{
    return AskAppMessage(1, id, 1) == 0;
}

// What "%d" takes from a word: optional sign and digits, the rest ignored;
// false when no digits come first or the number does not fit.
bool ParseLeadingInt(const std::string& word, std::int32_t& value)
{
    const char* begin = word.data();
    const char* end = begin + word.size();
    // std::from_chars takes a leading minus but no plus, so the plus that "%d" would accept is
    // stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    std::int32_t parsed = 0;
    const auto [next, error] = std::from_chars(begin, end, parsed);
    // "80px" gives 80, since parsing stops at the first character that is no digit. "px" gives an
    // error, as does a number too large for 32 bits, and in both cases `value` keeps what it held.
    if (error != std::errc() || next == begin)
        return false;
    value = parsed;
    return true;
}

void RemoveAll(std::string& text, const std::string& part)
{
    // The search goes on from where the part was cut out, so a match formed by the cut with text
    // before it stays: removing "ab" from "aabb" leaves "ab". `part` must not be empty, as an
    // empty match would be found again without end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// The preference file's value of one tag on the next word; false when the word
// is missing or its value does not parse.
bool ReadTaggedWord(std::istream& input, const std::string& tag, std::string& value)
{
    std::string word;
    // Extraction stops at white space, so a value holding a space is read up to that space.
    // Without a word left, `value` is untouched.
    if (!(input >> word))
        return false;
    input.get();
    // "<volume>80</volume>" with the tag "volume" leaves "80". A word with another tag keeps its
    // brackets, so a number expected there fails in ParseLeadingInt at the "<".
    RemoveAll(word, "<" + tag + ">");
    RemoveAll(word, "</" + tag + ">");
    value = word;
    return true;
}

}  // namespace

// ---- Functors ------------------------------------------------------------------------------------------------

std::string CDomain::CFunctor::CReadSong::Execute(const std::string&)
{
    // The panel is closed before the read, which may take a while, show messages or end in a
    // disconnect. The song read is the one ChosenSongIndex holds at this moment.
    SetPanel(Values().GetReadSongPanel(), 0);
    m_domain.ReadSelectedSong(false, true);
    return {};
}

std::string CDomain::CFunctor::CWriteDrumKit::Execute(const std::string&)
{
    SetPanel(Values().GetWriteDrumKitPanel(), 0);
    m_domain.WriteSelectedDrumKit();
    return {};
}

std::string CDomain::CFunctor::CToneCopy::Execute(const std::string&)
{
    // This path does not pass through DoNamedAction, so it opens its own user action to make the
    // copy one step of Undo.
    CModel::CUserAction action(m_domain.GetModel());
    SetPanel(Values().GetToneCopyPanel(), 0);
    m_domain.GetModel().ToneCopy(ToneCopySourceKit);
    return {};
}

std::string CDomain::CFunctor::CWritePattern::Execute(const std::string&)
{
    SetPanel(Values().GetWritePatternPanel(), 0);
    m_domain.WriteSelectedPattern();
    return {};
}

std::string CDomain::CFunctor::CExportPattern::Execute(const std::string&)
{
    // ExportWorkingItem does not stop the previews itself, so it is done here, as Export does for
    // its own callers.
    m_domain.StopPreviews();
    m_domain.ExportWorkingPattern();
    return {};
}

std::string CDomain::CFunctor::CWriteArrange::Execute(const std::string&)
{
    SetPanel(Values().GetWriteArrangePanel(), 0);
    m_domain.WriteSelectedArrange();
    return {};
}

std::string CDomain::CFunctor::CExportArrange::Execute(const std::string&)
{
    m_domain.StopPreviews();
    m_domain.ExportWorkingArrange();
    return {};
}

// ---- Life ----------------------------------------------------------------------------------------------------

CDomain& CDomain::GetInstance()
{
    static CDomain domain(CModel::GetInstance());
    return domain;
}

// `functors` may be null: Start then registers the functors with the shared manager instead of one
// handed in.
CDomain::CDomain(CModel& model, CPimFunctorManager* functors)
    : m_model(model), m_functors(functors ? functors : &CPimFunctorManager::GetInstance())
{
}

CDomain::~CDomain() = default;

void CDomain::Prepare()
{
    CAudioAccess::GetInstance().OpenInBackground();
    // Start builds the same path again when it loads the waves, so the two file names have to
    // change together.
    m_model.PrepareSynthesisWaves(PimGetFramework().GetScriptFolder() + "zt315wavE.dat");
}

// Counterpart of Prepare: finishes the audio opening and the wave preparation begun there, in the
// same order.
void CDomain::FinishPreparing()
{
    CAudioAccess::GetInstance().FinishOpeningInBackground();
    m_model.FinishPreparingSynthesisWaves();
}

bool CDomain::Start()
{
    CPimFramework& framework = PimGetFramework();
    // The framework's buffer manager, or the one a test published in its place.
    CBufferAccessor::GetInstance().Attach(&ResolveBufferManager(nullptr));
    // The texts are loaded ahead of the model, the connection and the audio check, since the later
    // steps can show messages.
    FillLanguageTable();
    // A model that is already initialised is kept. When Init fails, nothing below happens: no
    // functor is registered, no preference path is set and m_started stays as it was.
    if (!m_model.IsInitialised() && !m_model.Init())
        return false;
    const std::string wavePath = framework.GetScriptFolder() + "zt315wavE.dat";
    // Without the waves the preset sounds are silent; everything else starts as
    // usual, and the shell shows this line.
    const bool sounds = m_model.LoadSynthesisWaves(wavePath);
    if (!sounds)
        PimWriteErrorTo(framework.GetErrorTextOut(), "Unable to load synthesis waves. : %s\n", wavePath.c_str());
    // Tone imports write their temporary there; without it every import fails.
    CToneFile::SetTemporaryFolder(framework.GetUserDataFolder());
    // The callback holds this domain by pointer, so it must not be called once the domain is gone.
    SetAppMessagePreviewStop([this] { StopPreviews(); });

    CBufferAccessor& v = Values();
    SetBufferString(v.GetSongName(), "        ", 8);
    TouchAndCommitBuffer(v.GetDrumKitCurrentBank());
    TouchAndCommitBuffer(v.GetDrumKitCurrentNumber());
    TouchAndCommitBufferByName("wq.drumKitEdit.noteNumber");

    CPimFunctorManager& functors = *m_functors;
    // The manager is given the addresses of members of this domain, so the registrations are valid
    // just as long as the domain lives.
    functors.Register("ReadSong", &m_readSong);
    functors.Register("WriteDrumKit", &m_writeDrumKit);
    functors.Register("ToneCopy", &m_toneCopy);
    functors.Register("WritePattern", &m_writePattern);
    functors.Register("ExportPattern", &m_exportPattern);
    functors.Register("WriteArrange", &m_writeArrange);
    functors.Register("ExportArrange", &m_exportArrange);

    // Shutdown writes the preferences to this path and skips them while it is empty, so a start
    // that failed earlier overwrites nothing.
    m_preferencePath = framework.GetUserDataFolder() + PreferenceFileName;
    // The result is not looked at: without a device the editor starts all the same, with no song.
    Connect(true);
    ReadPreferences(m_preferencePath);

    // Has to follow Connect, because the first argument depends on whether a named song was read
    // there.
    m_model.ResetSelectionsQuiet(m_model.GetSong().info.name.empty() ? 0 : 1, true);
    m_model.SyncEditFlags();
    m_model.NotifyListeners(CModelEvent::kStart, -1, -1);

    // Until this point WarnEditsWithoutSong returns at once, so edits flagged while the editor is
    // being set up raise no warning.
    m_started = true;
    if (CPlayer* player = CAudioAccess::GetInstance().GetPlayer()) {
        int code = 0;
        // Of the reasons PlayGenerator can give, just code 3 is shown to the user here; the start
        // goes on in either case.
        if (!player->PlayGenerator(&code) && code == 3)
            ShowAppMessage(36);
    } else {
        // No audio at all: say so once; previews and voices then do nothing.
        ShowAppMessage(36);
    }

    SetBufferValue(FindBuffer("wq.panel.debugSection"), 0);
    SetBufferValue(FindBuffer("wq.panel.debugPanel"), 0);
    CommitBuffers();
    // False has two meanings for the caller: with a failed Init the start broke off, but with
    // missing waves everything else is set up and running.
    return sounds;
}

void CDomain::Shutdown()
{
    // Cleared first, so WarnEditsWithoutSong stays quiet during the shutdown. The player is
    // stopped before the buffered samples are cleared at the end, so that they are not taken away
    // under a running stream.
    m_started = false;
    if (CPlayer* player = CAudioAccess::GetInstance().GetPlayer())
        player->Stop();
    if (!m_preferencePath.empty())
        WritePreferences(m_preferencePath);
    CBufferedWaveSamples::GetInstance().Clear();
}

// ---- Connection ----------------------------------------------------------------------------------------------

std::string CDomain::ChooseDevice(bool atStartUp)
{
    // Gives the root of the device to use, or an empty string after telling the user why there is
    // none.
    std::vector<CDeviceCandidate> candidates;
    std::string root = LocateDevice(candidates);
    // A second look before any message is shown; the checks below work on the candidates as this
    // call leaves them.
    if (root.empty())
        root = LocateDevice(candidates);
    if (!root.empty())
        return root;
    if (candidates.empty()) {
        ShowAppMessage(29);
        return {};
    }
    // At start-up no menu is opened. The user can choose later through ToggleConnection, which
    // connects with `atStartUp` false.
    if (atStartUp) {
        ShowAppMessage(30);
        return {};
    }
    CPimPopupMenuItems items;
    // Items are appended in the order of the candidates, so the index the menu returns is also the
    // index into `candidates`.
    for (const CDeviceCandidate& candidate : candidates)
        items.Append(candidate.displayName);
    CPimPopupMenu* menu = PimGetFramework().GetPopupMenu();
    CPimPopupMenuPath path;
    // A missing menu is treated like one closed without a choice: -1 fails the range check and
    // leads to the message.
    const std::int32_t chosen = menu ? menu->Track(items, path, std::nullopt, false) : -1;
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= candidates.size()) {
        ShowAppMessage(28);
        return {};
    }
    return candidates[static_cast<std::size_t>(chosen)].root;
}

// Succeeds when a device was found and its current song could be read. If the song list or the
// song fails, the connection is undone, so a device without a readable song does not stay
// connected.
bool CDomain::Connect(bool atStartUp)
{
    StopPreviews();
    CPimWaitCursor wait;
    const std::string root = ChooseDevice(atStartUp);
    if (root.empty())
        return false;
    // Set before the song list is loaded, because GetDeviceFolder builds its result from it.
    m_devicePath = root;
    m_model.NotifyListeners(CModelEvent::kConnection, -1, -1);

    std::string currentFolder;
    bool read = false;
    // ReloadSongList also fills `currentFolder`, which names the song to read, so the read has to
    // follow it.
    if (m_model.ReloadSongList(GetDeviceFolder(), currentFolder))
        read = m_model.ReadSongByFolder(currentFolder, true, !atStartUp, false);
    if (!read) {
        // Neither asks nor ejects. Listeners therefore hear kConnection twice on a failed read:
        // once when the path was set and once when it is cleared again.
        Disconnect(false, false);
        if (!atStartUp) {
            // The read has queued why it failed (22); one queued message hides any
            // later one, so that one is shown first, then that nothing is connected.
            PimFlushMessages();
            ShowAppMessage(28);
        }
    }
    return read;
}

// With `confirm` the user may refuse, and then the song and the connection stay as they are,
// though the previews have already been stopped.
void CDomain::Disconnect(bool confirm, bool eject)
{
    StopPreviews();
    // Message 11 is used when there are edits and message 10 when there are none.
    if (confirm && !AskOk(m_model.IsEdited() ? 11 : 10))
        return;
    {
        CPimWaitCursor wait;
        // While the song is being cleared the model can be without a song and still hold edits,
        // which is what WarnEditsWithoutSong looks for. The warning is disarmed for that time and
        // armed afresh below, so the next such edit is reported once.
        m_warningArmed = false;
        m_model.ClearSong(true, true);
        m_warningArmed = true;
    }
    // A folder named for trying the editor is no removable disk: only disconnect.
    if (eject && m_devicePath != DeviceFolderFromEnvironment())
        GT::EjectRemovableDrive(m_devicePath);
    // Cleared after the eject, which needs the path, and before the notification, so that
    // listeners asking for the device no longer find it.
    m_devicePath.clear();
    m_model.NotifyListeners(CModelEvent::kConnection, -1, -1);
}

void CDomain::ToggleConnection()
{
    if (IsConnected())
        Disconnect(true, true);
    else
        Connect(false);
}

bool CDomain::OnDeviceRemoved(const std::string& drive)
{
    // The drive must be spelled exactly like the stored root; the removal of some other drive is
    // left alone and gives false.
    if (!IsConnected() || drive != m_devicePath)
        return false;
    // The device has already gone, so there is no question the user could answer with a refusal.
    Disconnect(false, true);
    return true;
}

std::string CDomain::GetDeviceFolder() const
{
    // The two parts are joined without a separator, so one of them has to bring it.
    return IsConnected() ? m_devicePath + DeviceFolderName : std::string();
}

std::string CDomain::GetTitle() const
{
    std::string title = ApplicationTitle;
    if (IsConnected())
        title += " - " + GetDeviceFolder();
    return title;
}

bool CDomain::ConfirmQuit()
{
    StopPreviews();
    // Without edits the user is not asked at all. The previews stop before the question and stay
    // stopped if quitting is refused.
    return !m_model.IsEdited() || AskOk(12);
}

void CDomain::WarnEditsWithoutSong()
{
    if (!m_started || !m_warningArmed || m_model.HasSong() || !m_model.IsEdited())
        return;
    // Disarmed before the dialog opens, so a call arriving while it is on screen does not open
    // another. The answer makes no difference; Disconnect arms the warning again.
    m_warningArmed = false;
    AskAppMessage(0, 17, 1);
}

// ---- Named actions -------------------------------------------------------------------------------------------

void CDomain::DoNamedAction(const std::string& name)
{
    using Action = void (CDomain::*)();
    // Names are compared exactly, letter case included. A new action needs a row here and a member
    // that takes no arguments and returns nothing.
    static const std::pair<std::string_view, Action> actions[] = {
        {"ReadSongPanel", &CDomain::OpenReadSongPanel},
        {"ToneLoad", &CDomain::LoadTone},
        {"ToneCopyPanel", &CDomain::OpenToneCopyPanel},
        {"ClearPattern", &CDomain::ClearPattern},
        {"ImportPattern", &CDomain::ImportPattern},
        {"ClearArrange", &CDomain::ClearArrange},
        {"Connect", &CDomain::ToggleConnection},
        {"WritePatternPanel", &CDomain::OpenWritePatternPanel},
        {"WriteArrangePanel", &CDomain::OpenWriteArrangePanel},
        {"WriteDrumKitPanel", &CDomain::OpenWriteDrumKitPanel},
        {"ToneToNoAssign", &CDomain::RemoveNoteTone},
        {"TapTempo", &CDomain::TapTempo},
    };
    // Whatever the action changes is one step of Undo.
    CModel::CUserAction userAction(m_model);
    // A name that is not in the table runs through the loop without effect, and the previews go
    // on.
    for (const auto& [actionName, action] : actions) {
        if (actionName != name)
            continue;
        // Removing a note's tone and tapping the tempo may go on while a preview plays;
        // everything else stops them.
        if (action != &CDomain::RemoveNoteTone && action != &CDomain::TapTempo)
            StopPreviews();
        (this->*action)();
        return;
    }
}

void CDomain::TapTempo()
{
    // The time of the key press or click itself: the beat the user tapped, however busy the program
    // was when it came to handle it.
    const std::optional<std::int32_t> tempo =
        m_taps.Tap(Platform::GetInputEventTime().value_or(Platform::GetClock().GetTickCount()));
    // A tap that does not yet give a tempo changes nothing, not even the remembered run.
    if (!tempo)
        return;
    // A tap of the same run as the last one joins that tap's user action, so a whole run of taps
    // is undone in one step. The first tap of a new run that gives a tempo keeps the action
    // DoNamedAction opened.
    if (m_taps.GetRun() == m_tapRun)
        m_model.ContinueUserAction(m_tapAction);
    m_tapRun = m_taps.GetRun();
    // Read after the possible join above, so it is the joined action that the next tap continues.
    m_tapAction = m_model.GetUserAction();
    // As a typed tempo: the field commits, the previews and the arrangement's steps follow.
    CPimValue* field = Values().GetTempo();
    // Leaving here when the tempo is unchanged comes after the run was noted, so a later tap of
    // the run still finds its action.
    if (!field || field->GetInteger() == *tempo)
        return;
    // Kept before the field is overwritten, because ApplyTempoToArrange needs both the new and the
    // old tempo.
    const std::int32_t previous = field->GetInteger();
    SetBufferValue(field, *tempo, nullptr, true, true);
    m_model.ApplyTempoToArrange(*tempo, previous);
}

void CDomain::OpenReadSongPanel()
{
    CPimWaitCursor wait;
    if (!IsConnected()) {
        ShowAppMessage(28);
        return;
    }
    std::string currentFolder;
    // The list is loaded afresh at each opening. The current folder the call also returns is not
    // used here.
    if (!m_model.ReloadSongList(GetDeviceFolder(), currentFolder)) {
        ShowAppMessage(27);
        return;
    }
    if (m_model.HasSongList(true)) {
        // The song now loaded is preselected before the panel shows. ReadSelectedSong later reads
        // whatever index stands here when the button is pressed.
        ChosenSongIndex = m_model.GetSongIndex();
        SetPanel(Values().GetReadSongPanel(), 1);
    }
}

void CDomain::LoadTone()
{
    // The tone file goes into the song folder at once: a protected song asks
    // first, as every write into it does.
    std::string path;
    if (m_model.CheckCanWrite(true) && AskOpenAudioFileName(true, path))
        m_model.ImportTone(path);
}

void CDomain::OpenToneCopyPanel()
{
    SetPanel(Values().GetToneCopyPanel(), 1);
}

void CDomain::ClearPattern()
{
    if (AskOk(10))
        m_model.ClearPattern(false);
}

// Exports the working pattern or arrangement with the verb at `verbIndex`. A verb that renders no
// sound needs just a file name; one that does also gets the kit, the level, the rows to hear, a
// progress bar and the render question.
void CDomain::Export(std::size_t verbIndex, bool arrangement, double masterLevel)
{
    StopPreviews();
    const std::deque<CExportVerbEntry>& verbs = ExportVerbEntries();
    // An index past the end does nothing more, though the previews have been stopped by then.
    if (verbIndex >= verbs.size())
        return;
    const CExportVerbEntry& entry = verbs[verbIndex];
    // Rendering needs the kit's tones, so those that could not be read get another try first, as
    // before a preview.
    if (entry.rendersSound)
        m_model.RetryUnreadableTones();
    const std::unique_ptr<IExportVerb> verb = entry.make({});
    const auto ask = [&entry](std::string& path, const std::string& offered) {
        return AskOpenFileName(false, path, AppText(entry.fileType.description[0].c_str(), entry.fileType.description[1].c_str()),
                               entry.fileType.section, entry.fileType.patterns, offered);
    };
    CExportContext context = GetExportContext();
    // With an empty bracket ExportWorkingItem shows the wait cursor, and with no cancel flag it
    // reports each failed write.
    if (!entry.rendersSound) {
        ExportWorkingItem(*verb, arrangement, context, ask, {}, nullptr);
        return;
    }
    // What the previews play: the working kit with its edits, at the volume's level.
    context.kit = &m_model.GetWorkingDrumKit();
    context.masterLevel = masterLevel;
    // As the previews sound it: without the muted rows.
    context.listening = &m_model.GetListening();
    CPimProgressBar* bar = PimGetFramework().GetProgressBar();
    constexpr std::int32_t kSteps = 1000;
    bool cancelled = false;
    if (bar)
        context.progress = [bar, &cancelled](std::int64_t made, std::int64_t expected) {
            // Scales to the bar's 1000 steps: 30000 of 120000 frames give 250. The tail is not
            // part of `expected`, so `made` can pass it and is held at 1000. An expected length of
            // 0 shows a full bar and avoids a division by zero.
            const std::int64_t step = expected > 0 ? std::min(made, expected) * kSteps / expected : kSteps;
            bar->SetPos(static_cast<std::int32_t>(step));
            // Kept as well as returned: returning false ends the render, and the flag lets
            // ExportWorkingItem tell a stop from a failure.
            cancelled = bar->IsCancelled();
            return !cancelled;
        };
    // After the name, the render's own question: the rate, the samples and stems, offered as chosen last.
    const auto askRender = [this, &ask, &context](std::string& path, const std::string& offered) {
        // Refusing either the name or the render question gives up the export before anything is
        // written.
        if (!ask(path, offered))
            return false;
        if (!m_renderQuestion)
            return true;
        CRenderChoice choice = LoadRenderChoice();
        if (!m_renderQuestion(choice))
            return false;
        // Saved after the question is accepted, so a refused one leaves the last choice as it was.
        SaveRenderChoice(choice);
        // This changes the context while ExportWorkingItem is already running. It works because
        // that method takes the context by reference and asks before it passes it on; a copy made
        // there would miss these options.
        context.options = RenderChoiceOptions(choice);
        return true;
    };
    const auto begin = [bar] {
        if (bar)
            bar->Begin(kSteps, WavExportProgressText(), true);
    };
    const auto end = [bar] {
        if (bar)
            bar->End();
    };
    ExportWorkingItem(*verb, arrangement, context, askRender, {begin, end}, &cancelled);
}

void CDomain::ImportPattern()
{
    std::string path;
    if (AskOpenSmfFileName(true, path))
        m_model.ImportPattern(path);
}

void CDomain::ClearArrange()
{
    // The tempo is reset just when the model reports that it cleared the arrangement; a refused
    // question leaves both alone.
    if (AskOk(10) && m_model.ClearArrange(false)) {
        // The TEMPO field goes with the steps, in the same step of Undo.
        CModel::CArrangeModifier scope(m_model);
        scope.SetChanged(true);
        // 1200 is also the tempo the previews and exports fall back on when the tempo field cannot
        // be found.
        SetBufferValue(Values().GetTempo(), 1200, nullptr, true, true);
    }
}

void CDomain::OpenWritePatternPanel()
{
    if (m_model.RequirePatternName(true)) {
        // Preselects the proposed slot before the panel shows. WriteSelectedPattern uses the index
        // as it stands when the panel's button is pressed. The arrangement and the drum kit work
        // the same way.
        ChosenWritePatternIndex = m_model.GetPatternWriteProposal();
        SetPanel(Values().GetWritePatternPanel(), 1);
    }
}

void CDomain::OpenWriteArrangePanel()
{
    if (m_model.RequireArrangeName(true)) {
        ChosenWriteArrangeIndex = m_model.GetArrangeWriteProposal();
        SetPanel(Values().GetWriteArrangePanel(), 1);
    }
}

void CDomain::OpenWriteDrumKitPanel()
{
    if (m_model.RequireDrumKitName(true)) {
        ChosenWriteDrumKitIndex = m_model.GetDrumKitWriteProposal();
        SetPanel(Values().GetWriteDrumKitPanel(), 1);
    }
}

void CDomain::RemoveNoteTone()
{
    SetPanel(Values().GetToneCopyPanel(), 0);
    m_model.ClearKitNoteTone();
}

bool CDomain::ReadSelectedSong(bool keepSelections, bool releaseFirst)
{
    CPimWaitCursor wait;
    if (!IsConnected()) {
        ShowAppMessage(28);
        return false;
    }
    if (m_model.ReadSong(ChosenSongIndex, false, keepSelections, releaseFirst))
        return true;
    // As in Connect, a song that cannot be read ends the connection, without a question and
    // without an eject.
    Disconnect(false, false);
    return false;
}

bool CDomain::WriteSelectedPattern()
{
    // A protected song can still be written to, but the user has to agree first; a refusal writes
    // nothing and gives false. The two methods below keep the same rule.
    if (m_model.GetSong().info.protect && !AskOk(15))
        return false;
    return m_model.WritePatternToSong(ChosenWritePatternIndex);
}

bool CDomain::WriteSelectedArrange()
{
    if (m_model.GetSong().info.protect && !AskOk(15))
        return false;
    return m_model.WriteArrangeToSong(ChosenWriteArrangeIndex);
}

bool CDomain::WriteSelectedDrumKit()
{
    if (m_model.GetSong().info.protect && !AskOk(15))
        return false;
    return m_model.WriteDrumKitToSong(ChosenWriteDrumKitIndex);
}

// ---- Exports ------------------------------------------------------------------------------------------------

CExportContext CDomain::GetExportContext()
{
    // The context holds pointers into the model, so it is meant for use at once and not for
    // keeping across a change of song. What a sound render needs besides, such as the kit and the
    // level, is added by Export.
    CExportContext context;
    context.preset = &m_model.GetPreset();
    context.song = m_model.HasSong() ? &m_model.GetSong() : nullptr;
    context.tempo = GetBufferNumberByName("wq.common.tempo", 1200);
    return context;
}

// True means the file was written. False covers a missing song, a refused question, a stop and a
// failed write, and the user gets a message for the first and the last of these. `cancelled` may
// be null when the export cannot be stopped.
bool CDomain::ExportWorkingItem(const IExportVerb& verb, bool arrangement, const CExportContext& context,
                                const CExportQuestion& ask, const CExportBracket& bracket, const bool* cancelled)
{
    // What the editors show, edits included; nothing in the model changes.
    const CPattern& pattern = m_model.GetWorkingPattern();
    const CArrange& arrange = m_model.GetWorkingArrange();
    // Its song patterns are in no file without the song: as for a song pattern typed into a step.
    if (arrangement && !m_model.HasSong() && ArrangeNeedsSong(arrange)) {
        ShowAppMessage(26);
        return false;
    }
    std::string path;
    // Asked before the wait cursor or the progress dialog appears, so neither is on screen
    // together with the question.
    if (!ask(path, ExportDefaultFileName(arrangement ? arrange.name : pattern.name, verb.GetExtension())))
        return false;
    std::string why;
    bool written = false;
    {
        // A progress dialog says the program works; else the cursor does.
        std::optional<CPimWaitCursor> wait;
        if (!bracket.begin)
            wait.emplace();
        if (bracket.begin)
            bracket.begin();
        written = arrangement ? ExportArrangeToFile(verb, context, arrange, path, why)
                              : ExportPatternToFile(verb, context, pattern, path, why);
        // The progress dialog is closed, and the wait cursor released at the end of this block,
        // before any message about a failure opens.
        if (bracket.end)
            bracket.end();
    }
    // A stop the user asked for is no failure and shows no message. Without a flag, each
    // unsuccessful write goes on to the message.
    if (written || (cancelled && *cancelled))
        return written;
    // The reason is a clause of the command line's message; here it stands as a sentence of its own.
    if (!why.empty() && why[0] >= 'a' && why[0] <= 'z')
        why[0] = static_cast<char>(why[0] - 'a' + 'A');
    ShowAppMessageText(PimGetLocalizedStrings().GetString(18) + "\n" + why + AppText(".", "。"));
    return false;
}

bool CDomain::ExportWorkingPattern()
{
    // The empty bracket and the null flag mean a wait cursor in place of a progress dialog, and no
    // way to stop.
    return ExportWorkingItem(CMidiExportVerb(), false, GetExportContext(), AskSmfSaveName, {}, nullptr);
}

bool CDomain::ExportWorkingArrange()
{
    return ExportWorkingItem(CMidiExportVerb(), true, GetExportContext(), AskSmfSaveName, {}, nullptr);
}

// ---- Previews ------------------------------------------------------------------------------------------------

void CDomain::StopPreviews()
{
    // The previewers are stopped first and the voices cleared last, so a running previewer cannot
    // start new voices after the clearing. Voices are cleared even when no preview runs, which
    // also silences notes sounded on their own.
    CAudioAccess& audio = CAudioAccess::GetInstance();
    if (CArrangePreviewer* arrange = audio.GetArrangePreviewer(); arrange && arrange->IsRunning())
        arrange->Stop();
    // Goes through StopPatternPreview and not straight to Stop, so the play state and the position
    // reach the listeners.
    if (CPatternPreviewer* pattern = audio.GetPatternPreviewer(); pattern && pattern->IsRunning())
        StopPatternPreview();
    if (CSynthesizeGenerator* generator = audio.GetGenerator()) {
        CSynthesizeGenerator::CModifier scope(*generator);
        scope.ClearVoices();
    }
}

void CDomain::ResetSynthesizer()
{
    CAudioAccess& audio = CAudioAccess::GetInstance();
    CPatternPreviewer* pattern = audio.GetPatternPreviewer();
    CArrangePreviewer* arrange = audio.GetArrangePreviewer();
    // Unlike StopPreviews, this leaves a running preview and its voices alone; it silences
    // leftover voices when nothing is playing.
    if ((pattern && pattern->IsRunning()) || (arrange && arrange->IsRunning()))
        return;
    if (CSynthesizeGenerator* generator = audio.GetGenerator()) {
        CSynthesizeGenerator::CModifier scope(*generator);
        scope.ClearVoices();
    }
}

void CDomain::StartPatternPreview(bool onlyIfRunning)
{
    CAudioAccess& audio = CAudioAccess::GetInstance();
    CPatternPreviewer* pattern = audio.GetPatternPreviewer();
    // Without a song, its patterns cannot be resolved for what is being edited, so the preview
    // does not start, and no message is shown.
    if (!m_model.HasSong() && m_model.HasSongReferences())
        return;
    // With `onlyIfRunning` a call while the preview stands still has no effect, not even a
    // message.
    if (onlyIfRunning && !(pattern && pattern->IsRunning()))
        return;
    if (!pattern || !CanSound()) {
        ShowAppMessage(36);
        return;
    }
    if (CArrangePreviewer* arrange = audio.GetArrangePreviewer(); arrange && arrange->IsRunning())
        arrange->Stop();
    // State 15 marks the pattern as playing. StopPatternPreview relies on it to report the
    // position at the next stop.
    FirePlayState(15, -1, -1);
    m_model.RetryUnreadableTones();
    // A running preview is not started again, so it keeps its place and its tempo is not set anew
    // here.
    if (!pattern->IsRunning())
        pattern->Start(GetBufferNumberByName("wq.common.tempo", 1200));
}

void CDomain::StartArrangePreview(bool onlyIfRunning)
{
    CAudioAccess& audio = CAudioAccess::GetInstance();
    CArrangePreviewer* arrange = audio.GetArrangePreviewer();
    if (!m_model.HasSong() && m_model.HasSongReferences())
        return;
    if (onlyIfRunning && !(arrange && arrange->IsRunning()))
        return;
    if (!arrange || !CanSound()) {
        ShowAppMessage(36);
        return;
    }
    // The pattern stops by way of its play states, so the listeners learn where it stopped.
    // Starting the arrangement fires no play state of its own.
    if (CPatternPreviewer* pattern = audio.GetPatternPreviewer(); pattern && pattern->IsRunning())
        StopPatternPreview();
    m_model.RetryUnreadableTones();
    if (!arrange->IsRunning())
        arrange->Start(GetBufferNumberByName("wq.common.tempo", 1200));
}

bool CDomain::CanSound()
{
    // The stream that carries every sound failed to start or stopped: a
    // preview would play into nothing, its play line standing still.
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    // Without a player this gives true; the callers test for a missing previewer before they ask.
    return !player || player->IsPlaying();
}

void CDomain::StopPatternPreview()
{
    CAudioAccess& audio = CAudioAccess::GetInstance();
    CPatternPreviewer* pattern = audio.GetPatternPreviewer();
    // Each call moves the play state on: 15 goes to 12 with the position, then, if
    // PatternStopByButton is set, 12 goes to 13 and 13 to 14, where it stays. Other states are
    // left as they are.
    switch (m_playState) {
    case 15: {
        std::int32_t position = 0;
        if (pattern) {
            const std::int32_t frames = pattern->GetPlayPosition();
            CPreview* preview = audio.GetPreview();
            // The position is read before the preview stops. It is 0 when there is no preview to
            // convert with, while counting in, or when the frame count is negative.
            position = preview && frames >= 0 && !pattern->IsCountingIn() ? preview->FramesToTicks(frames) : 0;
            // A sliced preview counts from its slice, so the start is added to get the place in
            // the pattern: 120 ticks into a slice starting at 960 gives 1080. Adding as unsigned
            // makes an overflow wrap, where signed addition would be undefined.
            if (pattern->IsSliced())
                position = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) +
                                                     static_cast<std::uint32_t>(pattern->GetSliceStart()));
        }
        FirePlayState(12, position, -1);
        break;
    }
    case 12:
        if (PatternStopByButton)
            FirePlayState(13, -1, -1);
        break;
    case 13:
    case 14:
        if (PatternStopByButton)
            FirePlayState(14, -1, -1);
        break;
    default:
        break;
    }
    // Reached from each state, so the previewer is told to stop even when the play state did not
    // change.
    if (pattern)
        pattern->Stop();
}

void CDomain::StopArrangePreview()
{
    if (CArrangePreviewer* arrange = CAudioAccess::GetInstance().GetArrangePreviewer())
        arrange->Stop();
}

void CDomain::StopPreviewsForPattern(bool alsoArrange)
{
    // Clears leftover voices if nothing is playing. With a preview running it does nothing, and
    // the stops below take over.
    ResetSynthesizer();
    if (CArrangePreviewer* arrange = CAudioAccess::GetInstance().GetArrangePreviewer();
        alsoArrange && arrange && arrange->IsRunning())
        arrange->Stop();
    // Called whether or not the pattern is playing, unlike in StopPreviews, because a further stop
    // while it stands still is what moves the state from 12 to 13 and 14.
    StopPatternPreview();
}

void CDomain::StopPreviewsForArrange(bool alsoPattern)
{
    ResetSynthesizer();
    CAudioAccess& audio = CAudioAccess::GetInstance();
    if (CPatternPreviewer* pattern = audio.GetPatternPreviewer(); alsoPattern && pattern && pattern->IsRunning())
        StopPatternPreview();
    // With no arrangement preview to stop, the listeners are told outright that the previews have
    // stopped.
    if (CArrangePreviewer* arrange = audio.GetArrangePreviewer(); arrange && arrange->IsRunning())
        arrange->Stop();
    else
        m_model.NotifyListeners(CModelEvent::kPreviewsStopped, -1, -1);
}

void CDomain::FirePlayState(int code, int a, int b)
{
    // Stored before the listeners are called, so one that stops or starts a preview in response
    // meets the new state.
    m_playState = code;
    m_model.NotifyListeners(CModelEvent(code), a, b);
}

// ---- Language table and preferences --------------------------------------------------------------------------

void CDomain::FillLanguageTable()
{
    GT::CLanguageStringTable& table = PimGetLocalizedStrings();
    table.Clear();
    LoadAppMessages(table);
}

bool CDomain::WritePreferences(const std::string& path)
{
    // The lines go out in the order in which ReadPreferenceValues takes them; it reads word after
    // word and does not search for a tag. A value that cannot be found is written as 0.
    CPimValue* volume = Values().GetVolume();
    CPimValue* cellWidth = Values().GetArrangeCellWidth();
    std::ostringstream out;
    out << "<volume>" << (volume ? volume->GetInteger() : 0) << "</volume>\n";
    out << "<arrangeItemCellWidth>" << (cellWidth ? cellWidth->GetInteger() : 0) << "</arrangeItemCellWidth>\n";
    out << "<songPath>" << m_model.GetSong().info.folder << "</songPath>\n";
    out << "--\n";
    // Atomically: a crash while writing must not leave the preferences empty.
    return Platform::WriteFileAtomically(path, out.str(), 0600);
}

void ReadPreferenceValues(std::istream& input, std::int32_t& volume, std::int32_t& cellWidth)
{
    // -1 stands for a value not given, and ReadPreferences then leaves the setting alone. A -1
    // written in the file counts the same.
    volume = -1;
    cellWidth = -1;
    std::string word;
    std::int32_t number = 0;
    // The word is used up even when its number does not parse, so the next tag is still read from
    // its own line.
    if (ReadTaggedWord(input, "volume", word) && ParseLeadingInt(word, number))
        volume = number;
    if (ReadTaggedWord(input, "arrangeItemCellWidth", word) && ParseLeadingInt(word, number))
        cellWidth = number;
    // The song path is written for information only.
    ReadTaggedWord(input, "songPath", word);
}

bool CDomain::ReadPreferences(const std::string& path)
{
    // With no file, as on a first start, the settings keep the values they have.
    std::ifstream input(path);
    if (!input)
        return false;
    std::int32_t volume = -1;
    std::int32_t cellWidth = -1;
    ReadPreferenceValues(input, volume, cellWidth);
    // An out-of-range number would reach the value's index conversion: both are held to their range.
    if (volume != -1)
        SetBufferValue(Values().GetVolume(), volume, nullptr, true);
    if (cellWidth != -1)
        SetBufferValue(Values().GetArrangeCellWidth(), cellWidth, nullptr, true);
    return true;
}

// ---- File questions ------------------------------------------------------------------------------------------

namespace {

// Changes just the letters A to Z, whatever the locale, so the bytes of other characters in a
// UTF-8 name stay intact.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The extensions of a pattern list ("*.wav;*.aif" gives "wav", "aif"), in lower case.
std::vector<std::string> PatternExtensions(const std::string& patterns)
{
    std::vector<std::string> extensions;
    std::stringstream list(patterns);
    // Entries that do not begin with "*." or have nothing after it are skipped, so an empty list
    // gives no extensions.
    for (std::string entry; std::getline(list, entry, ';');)
        if (entry.starts_with("*.") && entry.size() > 2)
            extensions.push_back(LowerAscii(entry.substr(2)));
    return extensions;
}

} // namespace

// Asks when a name ends in the extension of another known file type. With "*.wav" as the pattern,
// "take.mid" brings the question and can become "take.wav". False gives up the save, and `path`
// changes just when the mended name is accepted.
bool ConfirmSaveExtension(std::string& path, const std::string& patterns, const std::string& description)
{
    const std::vector<std::string> own = PatternExtensions(patterns);
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot inside a folder name is no extension: in "/a.b/take" the last dot comes before the
    // last slash, so the name passes unchanged.
    if (own.empty() || dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return true;
    const std::string typed = LowerAscii(path.substr(dot + 1));
    // The kinds of file this program reads or writes: every export's, the tones', MIDI's.
    std::vector<std::string> known = PatternExtensions("*.mid;*.midi;*.smf;*.wav;*.wave;*.aif;*.aiff;*.aifc;*.flac;"
                                                       "*.ogg;*.oga;*.opus;*.mp3");
    for (const CExportVerbEntry& entry : ExportVerbEntries())
        for (const std::string& extension : PatternExtensions(entry.fileType.patterns))
            known.push_back(extension);
    // An ending of no known type is taken as part of the name, so "song.v2" is kept without a
    // question.
    if (std::find(own.begin(), own.end(), typed) != own.end() ||
        std::find(known.begin(), known.end(), typed) == known.end())
        return true;
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string mended = path.substr(0, dot + 1) + own.front();
    // The slash lies before the replaced extension, so its position holds for the mended path too.
    const std::string mendedName = mended.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string type = description + " (" + patterns + ")";
    const std::string question =
        AppText("“", "「") + name +
        AppText("” ends in .", "」の拡張子は .") + path.substr(dot + 1) +
        AppText(", but the file written is of the type ", " ですが、書き出すのは ") + type +
        AppText(".\nSave it as “", " です。\n「") + mendedName +
        AppText("” instead?", "」として保存しますか?");
    const int answer = AskAppQuestion(3, question, 1);
    if (answer == 3)
        return true; // as typed
    // Answer 3 keeps the typed name and 2 takes the mended one; any other answer gives up the
    // save.
    if (answer != 2)
        return false;
    // The dialog asked about the name typed; the name given is asked about here.
    if (std::filesystem::exists(std::filesystem::symlink_status(mended)))
    {
        // The status above is taken without following links, so a link whose target is missing
        // also counts as an existing file.
        const std::string replace = AppText("“", "「") + mendedName +
                                    AppText("” already exists.\nDo you want to replace it?",
                                            "」は既に存在します。\n置き換えますか?");
        if (AskAppQuestion(2, replace, 1) != 2)
            return false;
    }
    path = mended;
    return true;
}

bool AskOpenFileName(bool open, std::string& path, const std::string& description, const std::string& section,
                     const std::string& pattern, const std::string& defaultFileName)
{
    // Built here: a filter object would add an English " Files" to a Japanese description.
    const std::string filters = description + " (" + pattern + ")|" + pattern + "|" +
                                AppText("All Files", "すべてのファイル") + " (*.*)|*.*||";
    // The first pattern's extension ("*.wav;*.aif" gives "wav") is added to a name typed without one.
    std::string extension = pattern.substr(0, pattern.find(';'));
    if (extension.starts_with("*."))
        extension.erase(0, 2);
    // A save question offers a name, and asks before it replaces a file; an open question starts empty.
    UL::CFileDialogA dialog(open, extension, open ? std::string() : defaultFileName, 0, filters,
                            open ? AppText("Open", "開く") : AppText("Save As", "名前を付けて保存"));
    // Folder and filter are remembered per section, so each kind of file reopens where it was last
    // used.
    dialog.SetInitialDirectory(GT::GetProfileString(section, "InitialDirectory", ""));
    dialog.SetFilterIndex(GT::GetProfileInt(section, "InitialFilterIndex", 0));
    if (dialog.DoModal() != UL::kIdOk)
        return false;
    std::string chosen = dialog.GetPathName();
    if (chosen.empty())
        return false;
    // Refusing here leaves `path` untouched and the remembered folder and filter as they were.
    if (!open && !ConfirmSaveExtension(chosen, pattern, description))
        return false;
    // '\' is an ordinary file-name character here and stays as it is.
    path = chosen;
    GT::WriteProfileString(section, "InitialDirectory", dialog.GetFolderPath());
    GT::WriteProfileInt(section, "InitialFilterIndex", dialog.GetFilterIndex());
    return true;
}

bool AskOpenSmfFileName(bool open, std::string& path, const std::string& fileName)
{
    // The fallback name matters for saving; AskOpenFileName starts an open question empty whatever
    // name it is given.
    return AskOpenFileName(open, path, AppText("Standard MIDI Files", "スタンダード MIDI ファイル"), "MIDI", "*.mid", fileName.empty() ? "untitled.mid" : fileName);
}

bool AskOpenAudioFileName(bool open, std::string& path, const std::string& defaultFileName)
{
    // A tone comes from any sound file the tone import reads; a bounce is a WAV file.
    if (open)
        return AskOpenFileName(open, path, AppText("Sound Files", "サウンドファイル"), "WAV",
                               "*.wav;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga;*.opus;*.mp3", defaultFileName);
    // Shares the section "WAV" with the open question above, so loading a tone and saving a bounce
    // remember one common folder and filter.
    return AskOpenFileName(open, path, AppText("Audio Files", "オーディオファイル"), "WAV", RenderFilePatterns(), defaultFileName);
}
