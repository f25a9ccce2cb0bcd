// The model's operations on the song as a whole: the song list, reading,
// clearing and writing back the working copies.
#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/transfer/ToneMessages.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/transfer/PatternImporter.h"
#include "Editor/domain/transfer/ToneImport.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "audio/SynthesizeGenerator.h"
#include "Editor/domain/model/AudioAccess.h"
#include "foundation/gt/Path.h"
#include "framework/core/PimWaitCursor.h"
#include "framework/core/PimFramework.h"
#include "framework/views/PimHoverTip.h"
#include "foundation/gt/LanguageStringTable.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Names the working copy being written for the reselection that follows the write.
class CWritingScope {
public:
    CWritingScope(int& slot, int copy) : m_slot(slot), m_saved(slot) { m_slot = copy; }
    CWritingScope(const CWritingScope&) = delete;
    CWritingScope& operator=(const CWritingScope&) = delete;
    ~CWritingScope() { m_slot = m_saved; }

private:
    int& m_slot;
    int m_saved;
};

CBufferAccessor& SongValues()
{
    return CBufferAccessor::GetInstance();
}

// Under the wait cursor; a failed write tells the user.
bool WriteReported(const std::function<bool()>& write)
{
    bool written = false;
    {
        CPimWaitCursor wait;
        written = write();
    }
    if (!written)
        ShowAppMessage(23);
    return written;
}

}  // namespace

bool CModel::CheckCanWrite(bool confirmProtect)
{
    if (!HasSong()) {
        ShowAppMessage(26);
        return false;
    }
    if (confirmProtect && m_song.info.protect && AskAppMessage(1, 14, 1) != 0)
        return false;
    return true;
}

bool CModel::RequirePatternName(bool confirmProtect)
{
    if (!m_pattern.HasName()) {
        ShowAppMessage(31);
        return false;
    }
    return CheckCanWrite(confirmProtect);
}

bool CModel::RequireArrangeName(bool confirmProtect)
{
    if (!m_arrange.HasName()) {
        ShowAppMessage(31);
        return false;
    }
    return CheckCanWrite(confirmProtect);
}

bool CModel::RequireDrumKitName(bool confirmProtect)
{
    if (!m_kit.HasName()) {
        ShowAppMessage(31);
        return false;
    }
    return CheckCanWrite(confirmProtect);
}

bool CModel::HasSongList(bool ask)
{
    if (m_songInfos.empty()) {
        ShowAppMessage(27);
        return false;
    }
    if (ask && IsEdited() && AskAppMessage(1, 13, 1) != 0)
        return false;
    return true;
}

bool CModel::ReloadSongList(const std::string& deviceFolder, std::string& currentSongFolder)
{
    m_songInfos.clear();
    BuildSongList(deviceFolder, m_songInfos, currentSongFolder);
    return !m_songInfos.empty();
}

bool CModel::ReadSong(int index, bool noAsk, bool keepSelections, bool releaseFirst)
{
    if (!HasSongList(false) || index < 0 || static_cast<std::size_t>(index) >= m_songInfos.size())
        return false;
    CDisableConfirmScope confirm(m_noAsk, noAsk, m_storedAnswer, noAsk && keepSelections ? 3 : -1);
    U::CFlagScope kitSelect(SuppressKitSelect);
    // The entry is copied: reading may not keep the list as it is.
    const CSong::CInfo entry = m_songInfos[static_cast<std::size_t>(index)];
    bool read = false;
    {
        CSongModifier scope(*this);
        scope.SetChanged(true);
        if (entry.folder.empty()) {
            ShowAppMessage(22);
        } else {
            CPimWaitCursor wait;
            if (releaseFirst)
                m_song.ReleaseUnusedTones(true);
            read = m_song.ReadFromFolder(entry);
        }
    }
    if (!read && !entry.folder.empty()) {
        ShowAppMessage(22);
        return false;
    }
    NameSongKits(false);
    if (read)
        ClearListening();
    NotifyListeners(CModelEvent::kSongRead, index, -1);
    if (read) {
        // The copies kept refer to the new song's tones now: nothing of before goes back.
        EndAllHistories();
        m_songIndex = index;
        if (!keepSelections) {
            ResetSelections(1, true, true, true, true);
            RebuildSongCombos();
        }
    }
    UpdateSongValues();
    return read;
}

bool CModel::ReadSongByFolder(const std::string& folder, bool noAsk, bool keepSelections, bool releaseFirst)
{
    for (std::size_t i = 0; i < m_songInfos.size(); ++i)
        if (m_songInfos[i].folder == folder)
            return ReadSong(static_cast<int>(i), noAsk, keepSelections, releaseFirst);
    return false;
}

void CModel::ClearSong(bool release, bool reselect)
{
    if (m_clearSongBusy)
        return;
    U::CFlagScope busy(m_clearSongBusy);
    CPimWaitCursor wait;
    if (release)
        m_song.ReleaseUnusedTones(true);
    m_song = CSong(&m_preset);
    BindWorkingKit();
    if (reselect) {
        U::CFlagScope noAsk(m_noAsk);
        ResetSelections(0, true, true, true, true);
        m_storedAnswer = -1;
    }
    UpdateSongValues();
    UpdateArrangePreview();
    UpdateDrumKitPreview();
    CommitBuffers();
    EndAllHistories();
}

void CModel::NameSongKits(bool upper)
{
    int n = 1;
    for (CDrumKit& kit : m_song.drumKits)
        kit.name = (upper ? "SONG KIT " : "SongKit") + std::to_string(n++);
}

bool CModel::WritePatternToSong(int number)
{
    const std::size_t own = m_pattern.notes.empty() ? 0 : m_pattern.notes.size() + 1;
    const std::int64_t records = static_cast<std::int64_t>(own) + m_song.patterns.CountNoteRecords(number);
    // The pattern file holds 5,000 note records.
    if (records >= 5001) {
        ShowAppMessage(34);
        return false;
    }
    if (!RequirePatternName(false) || !WriteReported([&] { return m_song.WritePattern(number, m_pattern); }))
        return false;
    m_songPatternNumber = number;
    MarkCopyWritten(kEditedPattern);
    SetBufferValue(SongValues().GetPatternIsEdit(), 0);
    {
        // The pattern read back is the one written: its history goes on from there.
        CWritingScope writing(m_writingCopy, kEditedPattern);
        SelectPattern(1, number, true, false);
    }
    // Steps playing the written pattern follow its new length: a change of the working
    // arrangement like any other, with its edited flag and its step of Undo.
    CArrange normalised = m_arrange;
    normalised.Normalise();
    if (normalised.steps != m_arrange.steps) {
        CArrangeModifier scope(*this);
        scope.Edit()->steps = std::move(normalised.steps);
    }
    UpdateArrangePreview();
    U::CFlagScope kitSelect(SuppressKitSelect);
    NotifyListeners(CModelEvent::kPatternWritten, number, -1);
    return true;
}

bool CModel::WriteArrangeToSong(int number)
{
    if (!RequireArrangeName(false) || !WriteReported([&] { return m_song.WriteArrange(number, m_arrange); }))
        return false;
    m_songArrangeNumber = number;
    MarkCopyWritten(kEditedArrange);
    SetBufferValue(SongValues().GetArrangeIsEdit(), 0);
    CWritingScope writing(m_writingCopy, kEditedArrange);
    SelectArrange(1, number, true, false, true);
    return true;
}

bool CModel::WriteDrumKitToSong(int number)
{
    if (!RequireDrumKitName(false))
        return false;
    // The kit file holds the device's names for the song kits.
    NameSongKits(true);
    const bool written = WriteReported([&] { return m_song.WriteDrumKit(number, m_kit); });
    NameSongKits(false);
    if (!written)
        return false;
    m_songKitNumber = number;
    MarkCopyWritten(kEditedDrumKit);
    SetBufferValue(SongValues().GetDrumKitIsEdit(), 0);
    CWritingScope writing(m_writingCopy, kEditedDrumKit);
    SelectDrumKit(1, number, true, false, true);
    return true;
}

bool CModel::ImportPattern(const std::string& path)
{
    CPimWaitCursor wait;
    // The pattern and the TEMPO the file sets are one step of Undo.
    CUserAction action(*this);
    m_lastFileTempoNotice.clear();
    std::optional<CSmfTempo> tempo;
    {
        // Open before the import: Undo gives back the pattern as it was.
        CPatternModifier scope(*this);
        const CPattern kept = m_pattern;
        const bool wasEdited = IsPatternEdited();
        bool imported = false;
        std::ifstream file(path, std::ios::binary);
        if (file) {
            // The file's title becomes the name by the rule a typed name follows.
            m_pattern.SetName(DeviceNameText(GT::CPath(path).GetTitle()));
            imported = ImportSmfPattern(file, m_pattern, &tempo);
        }
        if (!imported) {
            ShowAppMessage(19);
            m_pattern = kept;
            UpdatePatternValues(2, -1, true);
            // The event of a new pattern cleared the edited flag: a pattern edited before stays so.
            scope.SetChanged(wasEdited);
            return false;
        }
        scope.Edit()->modified = true;
        UpdatePatternValues(2, -1, true);
    }
    if (tempo)
        TakeFileTempo(*tempo);
    return true;
}

void CModel::TakeFileTempo(const CSmfTempo& tempo)
{
    CPimValue* field = SongValues().GetTempo();
    if (!field)
        return;
    // As a turn of the TEMPO knob: every step of the arrangement follows.
    if (const std::int32_t previous = field->GetInteger(); previous != tempo.tenths) {
        SetBufferValue(field, tempo.tenths, nullptr, false, true);
        ApplyTempoToArrange(tempo.tenths, previous);
    }
    const bool japanese = PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese;
    const std::string bpm = std::to_string(tempo.tenths / 10) + "." + std::to_string(tempo.tenths % 10);
    std::vector<std::string> lines{japanese ? "テンポ: " + bpm + " (ファイルの最初のテンポ)"
                                            : "TEMPO: " + bpm + " (the file's first tempo)"};
    if (tempo.changesLater) {
        lines.push_back(japanese ? "ファイルには後のテンポ変更もあります。TEMPO は最初のテンポだけを使います。"
                                 : "The file changes tempo later; TEMPO takes only the first.");
    }
    m_lastFileTempoNotice = lines;
    CPimHoverTip::GetInstance().ShowNotice(lines);
}

bool CModel::ImportTone(const std::string& path)
{
    CPimValue* noteValue = SongValues().GetDrumKitNoteNumber();
    const int note = noteValue ? noteValue->GetInteger() : -1;
    CToneSource source;
    {
        CPimWaitCursor wait;
        source = LoadToneSource(path);
    }
    CToneImportResult result = CheckToneFits(source, m_kit, note);
    if (result.reason == CToneImportResult::kCutShort) {
        // The part present, once the user takes it knowing what is missing.
        if (AskAppQuestion(1, ToneCutShortQuestion(result), 0) != 0)
            return false;
        source.promised = 0;
        result = CheckToneFits(source, m_kit, note);
    }
    if (result.reason == CToneImportResult::kTooLong &&
        std::min<std::int64_t>(result.room, static_cast<std::int64_t>(source.samples.size())) >= ToneImport::MinFrames) {
        // Asked before anything changes: Cancel leaves the kit, the song and the device as they were.
        if (AskAppQuestion(1, ToneTooLongQuestion(result), 0) != 0)
            return false;
        TakePartThatFits(source, result.room);
        result = {};
    }
    if (result) {
        CPimWaitCursor wait;
        const bool wasEdited = IsDrumKitEdited();
        {
            CDrumKitModifier scope(*this);
            CDrumKit* kit = scope.Edit();
            const int selectedKit = m_kitSelection.bank == 1 ? m_kitSelection.number : -1;
            result = ImportToneSource(std::move(source), note, *kit, m_song, selectedKit, HistoryToneSlots());
        }
        if (!result) {
            m_kit.modified = wasEdited;
            SetBufferValue(SongValues().GetDrumKitIsEdit(), wasEdited ? 1 : 0);
            CommitBuffers();
        } else if (const CDrumKit::CNote* record = m_kit.FindNote(note)) {
            // A voice still sounding the note would go on with the old tone.
            if (CSynthesizeGenerator* generator = CAudioAccess::GetInstance().GetGenerator()) {
                CSynthesizeGenerator::CModifier scope(*generator);
                const std::string_view names[] = {record->name};
                scope.RemoveVoices(names);
            }
        }
    }
    if (!result)
        ShowAppMessageText(ToneRefusalMessage(result));
    NotifyListeners(CModelEvent::kDrumKit, -1, -1);
    TouchBuffer(noteValue);
    CommitBuffers();
    return static_cast<bool>(result);
}
