/*
 * Builds the rows of the modal name lists from the model and carries the chosen row to the domain.
 * Each modal list's Open turns the remembered index into an initial row, clears that index and
 * calls the shared Open, which asks BuildRows for the texts and selects a row. Selection runs
 * through SetFirstAndCurrentRow to OnRowChosen, which stores the choice again. A double click
 * reaches OnConfirm, which closes the panel and then starts the read, write or copy. Rows count
 * from 1, while stored indices count from 0 with -1 for none.
 */
#include "Editor/shell/controls/NameLists.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "framework/values/PimBuffer.h"

#include <algorithm>
#include <cstdio>

namespace {

// The width is a minimum filled with zeros: prefix "P" with 2 digits gives "P07" for 7 and "P123"
// for 123.
std::string Numbered(const char* prefix, int digits, std::size_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*zu", prefix, digits, number);
    return text;
}

// An empty song name counts as no song, and the lists that ask here then get no song source.
bool SongLoaded() { return !CModel::GetInstance().GetSong().GetName().empty(); }

}  // namespace

// ---- ANameListControl

bool ANameListControl::Open() {
    CPimControl::Open();
    m_rows.clear();
    BuildRows(m_rows);
    // Both row limits are set to one past the last row, since Refresh treats the end as exclusive:
    // 5 names give 6. The 64-bit count is capped before it is narrowed.
    const std::int64_t n = static_cast<std::int64_t>(m_rows.size());
    // Straight into the values: the rows' end is no change anyone else follows.
    for (const ERowValue which : {kLastRow, kLastVisibleRow}) {
        if (CPimValue* value = GetRowValue(which)) {
            value->SetIntegerClamped(static_cast<std::int32_t>(std::min<std::int64_t>(n + 1, INT32_MAX)));
        }
    }
    std::int32_t first = 1;
    std::int32_t current = 1;
    // An initial row of 0 (no earlier choice) or one beyond the rebuilt list falls back to row 1.
    if (m_initialRow >= 1 && m_initialRow <= n) {
        current = m_initialRow;
        const std::int32_t visible = GetVisibleRowCount();
        // A row that fits on the first page leaves the list unscrolled; otherwise it is placed
        // near the middle. With 8 visible rows, row 5 starts the view at 1, and row 20 starts it
        // at 20 - (4 + 1) = 15. The max keeps the start from falling below 1.
        first = m_initialRow < visible ? 1 : std::max(1, m_initialRow - (visible / 2 + 1));
    }
    // This also calls OnRowChosen, so a row counts as chosen on opening, before any click. In an
    // empty list it is called with row 1, so overrides must cope with a row that has no entry.
    SetFirstAndCurrentRow(first, current);
    SetFocus(true);
    return true;
}

void ANameListControl::SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current) {
    CPimListControl::SetFirstAndCurrentRow(firstVisible, current);
    OnRowChosen(current);
}

void ANameListControl::Refresh() {
    m_rowTexts.clear();
    const std::int64_t first = GetFirstVisibleRow();
    const std::int64_t end = first + GetVisibleRowCount();
    for (std::int64_t row = first; row < end; ++row) {
        // The row must lie within the control's own limits and within m_rows, so a view longer
        // than the list just yields fewer texts.
        if (row >= GetFirstRow() && row < GetLastRow() && row >= 1 && row <= static_cast<std::int64_t>(m_rows.size())) {
            m_rowTexts.push_back(m_rows[static_cast<std::size_t>(row - 1)]);
        }
    }
}

bool ANameListControl::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimView::OnMouse(mouse)) {
        return true;
    }
    if (!HasCapture() && !GetRect().Contains(mouse.point)) {
        return false;
    }
    // The double click itself is not passed on to the list control, so it confirms the row that
    // was already chosen.
    if (mouse.kind == CPimMouseInfo::kLeftDoubleClick) {
        OnConfirm();
        return false;
    }
    return CPimListControl::OnMouse(mouse);
}

void ANameListControl::ClosePanel(CPimValue* panelValue) {
    SetBufferValue(panelValue, 0);
    CommitBuffers();
}

// ---- the song list

const std::string& ASongNameListControl::GetTypeName() const {
    static const std::string name = "songNameList";
    return name;
}

void ASongNameListControl::BuildRows(CRows& rows) {
    m_entries.clear();
    const CSongInfos* source = GetPresetSource();
    if (!source) {
        return;
    }
    std::size_t i = 0;
    for (const CSong::CInfo& info : *source) {
        rows.push_back({Numbered("", 3, ++i), info.name});
        m_entries.push_back(&info);
    }
}

// ---- the entity lists

template <typename Entity>
void AEntityNameListControl<Entity>::BuildRows(CRows& rows) {
    // m_entries grows in step with the rows, so row r belongs to entry r - 1. The entries point
    // into the source collections and hold only while those keep their elements in place.
    m_entries.clear();
    const auto add = [&](const CEntities* source, const char* prefix) {
        if (!source) {
            return;
        }
        // Numbering restarts for each source, but rows run on: after 10 presets, row 12 reads
        // "S02" in a two-digit list.
        std::size_t i = 0;
        for (const Entity& entity : *source) {
            rows.push_back({Numbered(prefix, GetDigits(), ++i), entity.name});
            m_entries.push_back(&entity);
        }
    };
    add(GetPresetSource(), "P");
    add(GetSongSource(), "S");
}

template <typename Entity>
const Entity* AEntityNameListControl<Entity>::EntryOfRow(std::int32_t row) const {
    return row >= 1 && row <= static_cast<std::int32_t>(m_entries.size()) ? m_entries[static_cast<std::size_t>(row - 1)]
                                                                          : nullptr;
}

template <typename Entity>
std::int32_t AEntityNameListControl<Entity>::SongIndexOf(const Entity* entry) const {
    const CEntities* song = GetSongSource();
    if (!entry || !song) {
        return -1;
    }
    for (std::size_t i = 0; i < song->size(); ++i) {
        // Compares addresses, not names, so entries with equal names stay distinct and a preset
        // entry gives -1.
        if (&(*song)[i] == entry) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The template's members are defined in this file, so each entity type used by a list needs its
// instantiation here.
template class AEntityNameListControl<CPattern>;
template class AEntityNameListControl<CArrange>;
template class AEntityNameListControl<CDrumKit>;

const std::string& APatternNameListControl::GetTypeName() const {
    static const std::string name = "patternNameList";
    return name;
}

const std::string& AArrangeNameListControl::GetTypeName() const {
    static const std::string name = "arrangeNameList";
    return name;
}

const std::string& ADrumKitNameListControl::GetTypeName() const {
    static const std::string name = "drumKitNameList";
    return name;
}

// ---- the modal lists

bool CReadSongModalList::Open() {
    // Read the index before clearing it. The shared Open then sets it again through OnRowChosen,
    // so -1 remains only if the list is empty. The write lists follow the same order.
    SetInitialRow(ChosenSongIndex + 1);
    ChosenSongIndex = -1;
    return ANameListControl::Open();
}

const CSongInfos* CReadSongModalList::GetPresetSource() const { return &CModel::GetInstance().GetSongInfos(); }

void CReadSongModalList::OnRowChosen(std::int32_t row) {
    const std::int32_t count = static_cast<std::int32_t>(CModel::GetInstance().GetSongInfos().size());
    // With 3 songs, row 3 stores 2 and row 4 stores -1.
    ChosenSongIndex = row >= 1 && row <= count ? row - 1 : -1;
}

void CReadSongModalList::OnConfirm() {
    ClosePanel(CBufferAccessor::GetInstance().GetReadSongPanel());
    CDomain::GetInstance().ReadSelectedSong(false, true);
}

bool CWritePatternModalList::Open() {
    SetInitialRow(ChosenWritePatternIndex + 1);
    ChosenWritePatternIndex = -1;
    return ANameListControl::Open();
}

const CWritePatternModalList::CEntities* CWritePatternModalList::GetSongSource() const {
    return SongLoaded() ? &CModel::GetInstance().GetSong().patterns : nullptr;
}

// This list has no preset source, so the song index is always the row minus one, which is why Open
// can add 1 to get the row back.
void CWritePatternModalList::OnRowChosen(std::int32_t row) { ChosenWritePatternIndex = SongIndexOf(EntryOfRow(row)); }

void CWritePatternModalList::OnConfirm() {
    ClosePanel(CBufferAccessor::GetInstance().GetWritePatternPanel());
    CDomain::GetInstance().WriteSelectedPattern();
}

bool CWriteArrangeModalList::Open() {
    SetInitialRow(ChosenWriteArrangeIndex + 1);
    ChosenWriteArrangeIndex = -1;
    return ANameListControl::Open();
}

const CWriteArrangeModalList::CEntities* CWriteArrangeModalList::GetSongSource() const {
    return SongLoaded() ? &CModel::GetInstance().GetSong().arranges : nullptr;
}

void CWriteArrangeModalList::OnRowChosen(std::int32_t row) { ChosenWriteArrangeIndex = SongIndexOf(EntryOfRow(row)); }

void CWriteArrangeModalList::OnConfirm() {
    ClosePanel(CBufferAccessor::GetInstance().GetWriteArrangePanel());
    CDomain::GetInstance().WriteSelectedArrange();
}

bool CWriteDrumKitModalList::Open() {
    SetInitialRow(ChosenWriteDrumKitIndex + 1);
    ChosenWriteDrumKitIndex = -1;
    return ANameListControl::Open();
}

const CWriteDrumKitModalList::CEntities* CWriteDrumKitModalList::GetSongSource() const {
    return SongLoaded() ? &CModel::GetInstance().GetSong().drumKits : nullptr;
}

void CWriteDrumKitModalList::OnRowChosen(std::int32_t row) { ChosenWriteDrumKitIndex = SongIndexOf(EntryOfRow(row)); }

void CWriteDrumKitModalList::OnConfirm() {
    ClosePanel(CBufferAccessor::GetInstance().GetWriteDrumKitPanel());
    CDomain::GetInstance().WriteSelectedDrumKit();
}

const std::string& CToneCopyModalList::GetTypeName() const {
    static const std::string name = "selectToneCopyList";
    return name;
}

std::int32_t& CToneCopyModalList::ChosenRow() {
    // Shared by every instance and kept between openings; the initial -1 makes the first opening
    // start at row 1.
    static std::int32_t row = -1;
    return row;
}

bool CToneCopyModalList::Open() {
    SetInitialRow(ChosenRow() + 1);
    ChosenRow() = -1;
    // Drops the kit of the previous opening, so an empty list leaves no old pointer behind.
    ToneCopySourceKit = nullptr;
    return ANameListControl::Open();
}

const CToneCopyModalList::CEntities* CToneCopyModalList::GetPresetSource() const {
    return &CModel::GetInstance().GetPreset().drumKits;
}

const CToneCopyModalList::CEntities* CToneCopyModalList::GetSongSource() const {
    return SongLoaded() ? &CModel::GetInstance().GetSong().drumKits : nullptr;
}

void CToneCopyModalList::OnRowChosen(std::int32_t row) {
    // Keeps the row rather than a song index because presets and song kits share the list. With 30
    // presets, the second song kit is row 32, stored as 31. If the song is gone at the next
    // opening, row 32 is out of range and row 1 is selected.
    ChosenRow() = row - 1;
    if (const CDrumKit* kit = EntryOfRow(row)) {
        ToneCopySourceKit = kit;
    }
}

void CToneCopyModalList::OnConfirm() {
    ClosePanel(CBufferAccessor::GetInstance().GetToneCopyPanel());
    CModel::GetInstance().ToneCopy(ToneCopySourceKit);
}
