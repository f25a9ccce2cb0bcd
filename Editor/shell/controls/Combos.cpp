/*
 * Fills the editor's drop-down lists with names from the model and passes the chosen entry back to
 * it. A choice travels from Pop through PopupItemMenu to SetValue; a Refresh ends in ApplyValue,
 * where the pattern and arrangement combos select the entry their value holds. The bank value
 * decides which of the paired preset and song combos may do so. Song lists are also rebuilt
 * through a model hook, which finds its combos through two shared pointers kept by their
 * constructors and destructors. List positions start at zero, while the slot numbers shown start
 * at one.
 */
#include "Editor/shell/controls/Combos.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/presets/PresetTables.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/values/PimBuffer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Only the slot number goes through the fixed buffer; the name is appended afterwards, so a long
// one is not cut. "P%03d" with 7 and "Funk" gives "P007 : Funk", and SlotFieldText depends on
// exactly this separator.
std::string Item(const char* format, std::size_t number, const std::string& name) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(number));
    return text + std::string(" : ") + name;
}

// A value bound in the accessor wins; the lookup by name runs only when nothing is bound.
CPimValue* AccessorOrByName(CPimValue* bound, const char* name) { return bound ? bound : FindBuffer(name); }

// A missing value reads as 0, so the bank helpers fall back to the presets.
std::int32_t NumberOf(const CPimValue* value) { return value ? value->GetInteger() : 0; }

std::int32_t PatternBank() {
    return NumberOf(AccessorOrByName(CBufferAccessor::GetInstance().GetPatternCurrentBank(), "wq.patternEdit.currentBank"));
}

std::int32_t ArrangeBank() {
    return NumberOf(AccessorOrByName(CBufferAccessor::GetInstance().GetArrangeCurrentBank(), "wq.arrangeEdit.currentBank"));
}

// While SuppressPatternSelect is set, or without a value, a refresh leaves the model's selection
// alone. Bank 0 means the presets and 1 the song; the number is a zero-based list position.
void SelectPattern(int bank, const CPimValue* number) {
    if (SuppressPatternSelect || !number) {
        return;
    }
    CModel::GetInstance().SelectPattern(bank, number->GetInteger(), CDomain::GetInstance().IsStarted(), true);
}

void SelectArrange(int bank, const CPimValue* number) {
    if (SuppressArrangeSelect || !number) {
        return;
    }
    CModel::GetInstance().SelectArrange(bank, number->GetInteger(), CDomain::GetInstance().IsStarted(), true, true);
}

bool SongLoaded() { return !CModel::GetInstance().GetSong().GetName().empty(); }

// The newest song combos, which the model's hook rebuilds after a song read.
ASelectSongPatternCombo*& NewestPatternCombo() {
    // Handed out by reference so that constructors and destructors can replace it. It does not own
    // the combo.
    static ASelectSongPatternCombo* combo = nullptr;
    return combo;
}

ASelectSongArrangeCombo*& NewestArrangeCombo() {
    static ASelectSongArrangeCombo* combo = nullptr;
    return combo;
}

void UpdateRebuildHook() {
    // The hook is removed only when both kinds are gone, since one hook serves both. Call this
    // after changing either pointer.
    if (!NewestPatternCombo() && !NewestArrangeCombo()) {
        CModel::GetInstance().SetSongCombosRebuildHook(nullptr);
        return;
    }
    // The lambda captures nothing and reads both pointers when it runs, so it reaches the combos
    // that are newest at that moment and skips a kind that has none.
    CModel::GetInstance().SetSongCombosRebuildHook([] {
        if (ASelectSongPatternCombo* patterns = NewestPatternCombo()) {
            patterns->RebuildItems();
        }
        if (ASelectSongArrangeCombo* arranges = NewestArrangeCombo()) {
            arranges->RebuildItems();
        }
    });
}

}  // namespace

// ---- CComboControl

const std::string& CComboControl::GetTypeName() const {
    static const std::string name = "combo";
    return name;
}

bool CComboControl::Read(CPimTags& tags) {
    if (!CPimPopComboControl::Read(tags)) {
        return false;
    }
    // Text is drawn unless the attribute supplies 0; any other number counts as true.
    std::int32_t draw = 1;
    if (!TakeNumberAttribute(tags, "isDrawText", *this, draw)) {
        return false;
    }
    m_isDrawText = draw != 0;
    return true;
}

void CComboControl::UseOwnItems() {
    SetStringTable(&m_ownItems);
    m_usesOwnItems = true;
}

void CComboControl::DrawButtonOnly(const CDrawInfo& drawInfo) {
    // The text area is emptied just for the base drawing and must be put back, because
    // PopupItemMenu places the menu by it.
    const CPimRect saved = GetTextArea();
    SetTextArea({});
    CPimPopComboControl::Draw(drawInfo);
    SetTextArea(saved);
}

void CComboControl::Draw(const CDrawInfo& drawInfo) {
    if (m_isDrawText) {
        CPimPopComboControl::Draw(drawInfo);
    } else {
        DrawButtonOnly(drawInfo);
    }
}

void CComboControl::Refresh() {
    // ApplyValue can change the model's selection, which may lead back here. A nested call returns
    // at once instead of selecting again without end.
    if (m_refreshing) {
        return;
    }
    U::CFlagScope refreshing(m_refreshing);
    CPimPopComboControl::Refresh();
    ApplyValue();
}

void CComboControl::Pop() {
    U::CFlagScope popping(m_popping);
    // Without own items the base class shows its menu; the two paths must not both run.
    if (!m_usesOwnItems) {
        CPimPopComboControl::Pop();
        return;
    }
    const CPimValue* value = GetValue(0);
    PopupItemMenu(static_cast<std::int32_t>(m_ownItems.GetCount()), value ? value->GetIndex() : -1);
}

void CComboControl::PopupItemMenu(std::int32_t count, std::int32_t current) {
    U::CFlagScope popping(m_popping);
    CPimPopupMenu* menu = PimGetFramework().GetPopupMenu();
    const CPimStringTable* table = GetStringTable();
    if (menu && table) {
        CPimPopupMenuItems items;
        // The count is limited to what the table holds: a count of 2 with five entries shows two,
        // and a count of 5 with two entries also shows two. Zero or less leaves the menu unopened.
        const std::int32_t shown = std::min<std::int32_t>(count, static_cast<std::int32_t>(table->GetCount()));
        for (std::int32_t i = 0; i < shown; ++i) {
            items.Append(table->GetAt(static_cast<std::size_t>(i)));
        }
        if (!items.empty()) {
            const CPimRect& text = GetTextArea();
            const CPimPoint at = ClientToScreen({text.left, CPimRect::PimWrapAdd(text.bottom, 2)});
            const std::int32_t chosen =
                menu->TrackIndex(items, current >= 0 && current < shown ? current : -1, at, false);
            // A result outside the shown range, such as -1, leaves the value as it was. Otherwise
            // the menu position itself becomes the value.
            if (chosen >= 0 && chosen < shown) {
                SetValue(chosen);
            }
        }
    }
    // Runs even when there was no menu, no table or no choice, so that the pop is ended on each of
    // these paths.
    EndPop();
}

// ---- slot combos

std::string SlotFieldText(const std::string& item) {
    // Only the first separator is replaced, so "S002 : A : B" becomes "S002 A : B". The 3 skipped
    // below is the separator's length; text without one is returned unchanged.
    const std::size_t colon = item.find(" : ");
    return colon == std::string::npos ? item : item.substr(0, colon) + " " + item.substr(colon + 3);
}

const std::string& ASlotCombo::GetText() const {
    const CPimValue* value = GetValue(0);
    const std::int32_t number = value ? value->GetInteger() : -1;
    const CPimStringTable& items = GetOwnItems();
    // The value is a zero-based position, so 9 shows the entry of slot 10. A missing value or a
    // number past the list falls back to m_text. The result is kept in a member because a
    // reference is returned; the next call overwrites it.
    m_field = UsesOwnItems() && number >= 0 && static_cast<std::size_t>(number) < items.GetCount()
                  ? SlotFieldText(items.GetAt(static_cast<std::size_t>(number)))
                  : m_text;
    return m_field;
}

// ---- preset combos

const std::string& ASelectPresetPatternCombo::GetTypeName() const {
    static const std::string name = "selectPresetPattern";
    return name;
}

bool ASelectPresetPatternCombo::Read(CPimTags& tags) {
    if (!CComboControl::Read(tags)) {
        return false;
    }
    // The preset list is built here and not at a refresh, so the presets must be in the model
    // before this control is read.
    OwnItems().Clear();
    std::size_t i = 0;
    for (const CPattern& pattern : CModel::GetInstance().GetPreset().patterns) {
        OwnItems().Append(Item("P%03d", ++i, pattern.name));
    }
    UseOwnItems();
    return true;
}

void CSelectPresetPatternCombo::ApplyValue() {
    // The preset and song combos test the bank in opposite ways, so a refresh of both lets only
    // one of them select.
    if (PatternBank() == 0) {
        SelectPattern(0, GetValue(0));
    }
}

const std::string& ASelectPresetArrangeCombo::GetTypeName() const {
    static const std::string name = "selectPresetArrange";
    return name;
}

bool ASelectPresetArrangeCombo::Read(CPimTags& tags) {
    if (!CComboControl::Read(tags)) {
        return false;
    }
    OwnItems().Clear();
    std::size_t i = 0;
    for (const CPresetArrangeRecord& record : GetPresetArrangeRecords()) {
        // The temporary CArrange lives until the end of this statement, long enough for Item to
        // copy its name.
        OwnItems().Append(Item("P%02d", ++i, CArrange(record).name));
    }
    UseOwnItems();
    return true;
}

void CSelectPresetArrangeCombo::ApplyValue() {
    if (ArrangeBank() == 0) {
        SelectArrange(0, GetValue(0));
    }
}

// ---- song combos

void ASongEntityCombo::Refresh() {
    // The base refresh comes first, so ApplyValue runs before the list is rebuilt. The rebuild
    // also happens when the base call returned early as nested.
    CComboControl::Refresh();
    RebuildItems();
}


ASelectSongPatternCombo::ASelectSongPatternCombo() {
    // A newer combo takes the hook over from an older one, which is then rebuilt only by its own
    // refreshes.
    NewestPatternCombo() = this;
    UpdateRebuildHook();
}

ASelectSongPatternCombo::~ASelectSongPatternCombo() {
    // An older combo must not clear the entry of a newer one. When the newest goes, no older combo
    // is put back in its place.
    if (NewestPatternCombo() == this) {
        NewestPatternCombo() = nullptr;
        UpdateRebuildHook();
    }
}

const std::string& ASelectSongPatternCombo::GetTypeName() const {
    static const std::string name = "selectSongPattern";
    return name;
}

void ASelectSongPatternCombo::RebuildItems() {
    // Without a loaded song the list stays empty: no menu opens and the field falls back to
    // m_text.
    OwnItems().Clear();
    if (SongLoaded()) {
        std::size_t i = 0;
        for (const CPattern& pattern : CModel::GetInstance().GetSong().patterns) {
            OwnItems().Append(Item("S%03d", ++i, pattern.name));
        }
    }
    UseOwnItems();
}

void CSelectSongPatternCombo::ApplyValue() {
    if (PatternBank() != 0) {
        SelectPattern(1, GetValue(0));
    }
}

ASelectSongArrangeCombo::ASelectSongArrangeCombo() {
    NewestArrangeCombo() = this;
    UpdateRebuildHook();
}

ASelectSongArrangeCombo::~ASelectSongArrangeCombo() {
    if (NewestArrangeCombo() == this) {
        NewestArrangeCombo() = nullptr;
        UpdateRebuildHook();
    }
}

const std::string& ASelectSongArrangeCombo::GetTypeName() const {
    static const std::string name = "selectSongArrange";
    return name;
}

void ASelectSongArrangeCombo::RebuildItems() {
    OwnItems().Clear();
    if (SongLoaded()) {
        std::size_t i = 0;
        for (const CArrange& arrange : CModel::GetInstance().GetSong().arranges) {
            OwnItems().Append(Item("S%d", ++i, arrange.name));
        }
    }
    UseOwnItems();
}

void CSelectSongArrangeCombo::ApplyValue() {
    if (ArrangeBank() != 0) {
        SelectArrange(1, GetValue(0));
    }
}

// ---- drum-kit combo

namespace {

constexpr const char* kKitBankName = "wq.drumKitEdit.currentBank";

// Reports through `song` which bank was used, so that the caller can pick the slot prefix. The
// kits are returned by reference and belong to the model.
const CDrumKits& KitSource(bool& song) {
    const CPimValue* bank = AccessorOrByName(CBufferAccessor::GetInstance().GetDrumKitCurrentBank(), kKitBankName);
    song = NumberOf(bank) != 0;
    CModel& model = CModel::GetInstance();
    return song ? model.GetSong().drumKits : model.GetPreset().drumKits;
}

}  // namespace

const std::string& CSelectDrumKitCombo::GetTypeName() const {
    static const std::string name = "selectDrumKit";
    return name;
}

bool CSelectDrumKitCombo::Read(CPimTags& tags) {
    if (!CComboControl::Read(tags)) {
        return false;
    }
    // The list depends on the bank as well as on the combo's own value, so the bank buffer is
    // added to the references. Reading still succeeds when that buffer does not exist.
    if (FindBuffer(kKitBankName)) {
        m_references.emplace_back(kKitBankName);
    }
    return true;
}

void CSelectDrumKitCombo::Refresh() {
    CComboControl::Refresh();
    bool song = false;
    const CDrumKits& kits = KitSource(song);
    // An empty kit list leaves the old items in place; the range check below then uses
    // kits.size(), not the item count, so no stale name is shown.
    if (!kits.empty()) {
        OwnItems().Clear();
        std::size_t i = 0;
        for (const CDrumKit& kit : kits) {
            OwnItems().Append(Item(song ? "S%d" : "P%d", ++i, kit.name));
        }
        UseOwnItems();
    }
    const CPimValue* value = GetValue(0);
    const std::int32_t number = value ? value->GetInteger() : -1;
    // The field text is fixed at refresh time, so a renamed kit appears only after the next
    // refresh.
    m_kitName = number >= 0 && static_cast<std::size_t>(number) < kits.size()
                    ? SlotFieldText(OwnItems().GetAt(static_cast<std::size_t>(number)))
                    : m_text;
}

const std::string& CSelectDrumKitCombo::GetText() const { return m_kitName; }

// ---- bank combos

const std::string& CSelectBankCombo::GetTypeName() const {
    static const std::string name = "selectBank";
    return name;
}

bool CSelectBankCombo::Read(CPimTags& tags) {
    if (!CComboControl::Read(tags) ||
        !TakeRequiredValueReference(tags, "isEditValueRef", *this, m_references, m_isEditValue)) {
        return false;
    }
    // The order matters: position 0 is the preset bank and position 1 the song, matching the bank
    // tests of the other combos.
    OwnItems().Clear();
    OwnItems().Append(CModel::GetInstance().GetPreset().GetName());
    OwnItems().Append("SONG");
    UseOwnItems();
    return true;
}

const std::string& CSelectBankCombo::GetText() const {
    // Static because the function returns a reference.
    static const std::string edit = "EDIT";
    return m_isEditValue && m_isEditValue->GetInteger() != 0 ? edit : m_text;
}

void CSelectBankCombo::Pop() {
    // Without a song the song bank cannot be chosen: its item is empty meanwhile.
    const bool noSong = !SongLoaded();
    const auto items = [this](const std::string& second) {
        OwnItems().Clear();
        OwnItems().Append(CModel::GetInstance().GetPreset().GetName());
        OwnItems().Append(second);
    };
    if (noSong) {
        items("");
    }
    const CPimValue* value = GetValue(0);
    PopupItemMenu(2, value ? value->GetIndex() : -1);
    // Puts the song's name back after the menu closes and reads the preset name afresh. This runs
    // whether or not a song is loaded.
    items("SONG");
}

const std::string& CSelectPatternBankCombo::GetTypeName() const {
    static const std::string name = "selectBankPattern";
    return name;
}

const std::string& CSelectArrangeBankCombo::GetTypeName() const {
    static const std::string name = "selectBankArrange";
    return name;
}

const std::string& CSelectDrumKitBankCombo::GetTypeName() const {
    static const std::string name = "selectBankDrumKit";
    return name;
}

// ---- time signature and current kit tone

const std::string& CSelectTimeSigCombo::GetTypeName() const {
    static const std::string name = "timeSigCombo";
    return name;
}

bool CSelectTimeSigCombo::Create(CPimPanel* parent) {
    if (!CComboControl::Create(parent)) {
        return false;
    }
    // The items come from the value's definition, so creation fails without a value.
    const CPimValue* value = GetValue(0);
    if (!value) {
        return false;
    }
    const CPimValueDefinition& definition = value->GetDefinition();
    OwnItems().Clear();
    // Indices from the limit on get no item, which bounds memory and time for values with huge
    // ranges.
    const std::int32_t count = std::min(definition.GetIndexCount(), kMaxOwnItems);
    for (std::int32_t i = 0; i < count; ++i) {
        // Each index is converted to the value it stands for before formatting, so menu positions
        // stay equal to indices.
        OwnItems().Append(FormatTimeSignature(definition.IndexToValue(i)));
    }
    UseOwnItems();
    return true;
}

const std::string& CCurrentKitTone::GetTypeName() const {
    static const std::string name = "currentKitTone";
    return name;
}

// The text is passed on as it stands, without the item lookup that ASlotCombo makes.
const std::string& CCurrentKitTone::GetText() const { return m_text; }
