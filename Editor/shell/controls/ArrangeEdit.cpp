/*
 * Shows the working arrangement as a row of items and turns mouse, keys, menu, drops and bound
 * values into edits of the model. An edit stops the preview, changes the steps through a
 * CArrangeModifier in a block of its own, and then rebuilds the items with UpdateTarget, because
 * items refer to steps by index. Changes made elsewhere arrive through OnModelEvent and end in the
 * same rebuild. OnTimer runs the other way: it reads the play position and moves the play line,
 * the current step and the view.
 */
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/ViewOptions.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/song/ArrangeEditor.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "audio/Previewers.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimResourceManager.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueReference.h"
#include "framework/views/PimCursor.h"

#include <optional>

namespace {

constexpr std::int32_t kKeyInsert = 45;
constexpr int kNameWidth = 8;
constexpr std::int32_t kResizeCursor = 1;
constexpr std::int32_t kGrabbingCursor = 4;

// The program's arrangement previewer, when the audio could start.
class CPreviewerPlaySource final : public CArrangeEdit::IPlaySource {
public:
    std::int32_t GetPlayPosition() override {
        CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer();
        return previewer ? previewer->GetPlayPosition() : -1;
    }
    bool GetPlayCursor(std::int32_t& index, std::int32_t& offset) override {
        CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer();
        if (!previewer) {
            return false;
        }
        // The values start at -1, so the caller gets -1 for whatever the previewer leaves alone,
        // even when the result is false.
        std::array<std::int32_t, 3> values{-1, -1, -1};
        const bool valid = previewer->GetPlayCursor(&values, nullptr) != 0;
        index = values[0];
        offset = values[1];
        return valid;
    }
    void SetStartStep(std::int32_t step) override {
        if (CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer()) {
            previewer->SetStartStep(step);
        }
    }
};

// One pointer for the whole program, shared by all editors of this class.
CArrangeEdit::IPlaySource*& InstalledPlaySource() {
    static CArrangeEdit::IPlaySource* source = nullptr;
    return source;
}

CArrangeEdit::IPlaySource& PlaySource() {
    static CPreviewerPlaySource previewer;
    CArrangeEdit::IPlaySource* installed = InstalledPlaySource();
    return installed ? *installed : previewer;
}

CArrange& WorkingArrange() { return CModel::GetInstance().GetWorkingArrange(); }

CArrange::CMap ZeroStep() {
    CArrange::CMap step;
    step.start = 0;
    step.tempo = 0;
    step.bank = 0;
    step.pattern = 0;
    step.measureCount = 0;
    return step;
}

}  // namespace

// The source is not owned: it must live until another one is set. Null brings back the program's
// previewer.
void CArrangeEdit::SetPlaySource(IPlaySource* source) { InstalledPlaySource() = source; }

// Looks the step up by index at each call and returns a copy. An item can be older than the last
// change of the steps, so an index past the end gives a step of zeros.
CArrange::CMap CArrangeEdit::CModelItem::StepOf() const {
    if (!arrange || index < 0 || static_cast<std::size_t>(index) >= arrange->steps.size()) {
        return ZeroStep();
    }
    return arrange->steps[static_cast<std::size_t>(index)];
}

CArrangeEdit::CArrangeEdit() {
    enableAroundSelect = false;
    enableMultiSelect = false;
    enableItemDrag = false;
    // The model is given a plain pointer, which the destructor has to take back before the object
    // goes.
    CModel::GetInstance().AddListener(this);
}

CArrangeEdit::~CArrangeEdit() {
    CModel::GetInstance().RemoveListener(this);
}

const std::string& CArrangeEdit::GetTypeName() const {
    static const std::string name = "arrangeEdit";
    return name;
}

// Does nothing unless a preview is running, so methods that call each other can each call it
// without harm.
void CArrangeEdit::StopPreview() {
    CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer();
    if (previewer && previewer->IsRunning()) {
        CDomain::GetInstance().StopArrangePreview();
    }
}

void CArrangeEdit::SetPreviewStartStep(std::int32_t step) { PlaySource().SetStartStep(step); }

// Null when the id is unknown or belongs to another kind of item; callers must check.
const CArrangeEdit::CModelItem* CArrangeEdit::ModelItemOf(ItemId id) const {
    for (const auto& model : GetModelItems()) {
        if (model->GetId() == id) {
            return dynamic_cast<const CModelItem*>(model.get());
        }
    }
    return nullptr;
}

// Reading and creating.

bool CArrangeEdit::CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) {
    if (attributes.embankmentLeft < kSmallestEmbankment || attributes.embankmentRight < kSmallestEmbankment) {
        errorText = "The width of a 'embankmentLeft' or 'embankmentRight' is inadequate!";
        return false;
    }
    errorText = "OK.";
    m_cache = std::make_unique<CCache>(attributes, *this, kCellWidth, kItemHeight);
    return true;
}

AFreeRectsControl::ACache* CArrangeEdit::GetCache() const { return m_cache.get(); }

// Takes the attributes in two rounds, each skipped once an earlier one has failed. The base class
// reads first, and m_cache must exist by the time the item picture is handed to it.
bool CArrangeEdit::Read(CPimTags& tags) {
    if (!AFreeRectsControl::Read(tags)) {
        return false;
    }
    std::string cellWidthText;
    bool ok = TakeAttributes(tags, "cellWidthValueRef", *this, [&](const std::string& text) {
        CPimValueReference reference(text);
        // Returning false from here makes the whole Read fail, so a width value that does not
        // resolve is an error and not just ignored.
        if (!reference.Resolve() || !reference.GetValue()) {
            return false;
        }
        m_cellWidthValue = reference.GetValue();
        cellWidthText = text;
        return true;
    });
    ok = ok && TakeAttributes(tags, "itemPictureRef", *this, [&](const std::string& text) {
        CPimResourceManager* resources = CPimResourceManager::GetInstance();
        if (!resources || !resources->GetBitmaps().Find(text)) {
            return false;
        }
        m_itemPicture = text;
        return true;
    });
    if (!ok) {
        return false;
    }
    // The reference used above ended with its lambda, so a second one is made from the remembered
    // text and kept in the control's list.
    if (m_cellWidthValue) {
        CPimValueReference reference(cellWidthText);
        reference.Resolve();
        GetValueReferences().push_back(std::move(reference));
    }
    // The name value is optional: without it Refresh leaves the arrangement's name alone.
    m_nameValue = FindBuffer("wq.arrangeEdit.name");
    if (m_nameValue) {
        CPimValueReference reference("wq.arrangeEdit.name");
        reference.Resolve();
        GetValueReferences().push_back(std::move(reference));
    }
    if (!m_itemPicture.empty()) {
        auto picture = std::make_unique<CBitmapOperator>();
        // The picture's name was checked when the attribute was taken, so the resource manager is
        // there and knows it.
        picture->SetBitmap(CPimResourceManager::GetInstance()->GetBitmaps().Find(m_itemPicture));
        m_cache->SetItemPicture(std::move(picture));
    }
    return true;
}

bool CArrangeEdit::Create(CPimPanel* parent) {
    if (!AFreeRectsControl::Create(parent)) {
        return false;
    }
    GetDragDropOperator().SetDragCursorOwn(kGrabbingCursor);
    // A tempo that is already set, for example by a tempo event, is not overwritten by the
    // buffer's.
    if (m_tempo == 0) {
        m_tempo = GetBufferNumberByName("wq.common.tempo", 0);
    }
    return true;
}

// Taking the mouse stops the preview before a drag can change the steps. Letting go does not start
// it again.
void CArrangeEdit::SetCapture(bool on) {
    if (on) {
        StopPreview();
    }
    AFreeRectsControl::SetCapture(on);
}

// Carries the bound values into the control and the model: first the cell width, then the name.
// Both are compared before anything is done, so a refresh without a change neither rebuilds the
// items nor restarts the preview.
void CArrangeEdit::Refresh() {
    if (m_cellWidthValue && m_cache) {
        const std::int32_t width = m_cellWidthValue->GetInteger();
        // The script keeps 0 out of the value's range; a width below 1 is ignored.
        if (width > 0 && width != m_cache->cellWidth) {
            m_cache->cellWidth = width;
            RebuildItems(true, true);
        }
    }
    if (m_nameValue) {
        CModel& model = CModel::GetInstance();
        const std::string text = m_nameValue->GetString();
        // The value holds the name padded; a name read from the device may end
        // in NUL bytes and is the same name.
        if (ArrangeDrag::NameValueDiffers(text, model.GetWorkingArrange().name, kNameWidth)) {
            {
                // The modifier ends with this block, before the preview is started with the new
                // name in place.
                CModel::CArrangeModifier scope(model);
                scope.Edit()->name = text;
            }
            CDomain::GetInstance().StartArrangePreview(true);
        }
    }
    AFreeRectsControl::Refresh();
}

// Rebuilding from the model.

void CArrangeEdit::UpdateTarget(CArrange& arrange, std::int32_t selectMeasure, bool keepKitSelection,
                                bool ensureVisible) {
    // Playback is stopped first, as the items and the indexes it is shown by are about to be
    // replaced.
    StopPreview();
    CModel& model = CModel::GetInstance();
    if (!model.IsClearArrangeBusy()) {
        SetBufferValue(FindBuffer("wq.drumKitEdit.currentBank"), arrange.kitGroup);
        SetBufferValue(FindBuffer("wq.drumKitEdit.currentNumber"), arrange.kitNumber);
    }
    // The commit below must not select the arrangement's kit unless asked.
    std::optional<U::CFlagScope> kitLock;
    if (!keepKitSelection) {
        // Held until this method returns, so it still covers the CommitBuffers at the end of
        // ReplaceItems.
        kitLock.emplace(SuppressKitSelect);
    }
    ReplaceItems(arrange, selectMeasure, ensureVisible);
}

// Throws all items away and makes one for each step, so pointers to old items and their ids must
// not be used afterwards. The step to select is named by its start measure, which survives the
// rebuild: with starts 0, 4 and 8, a value of 4 selects the second item and -1 selects none.
void CArrangeEdit::ReplaceItems(CArrange& arrange, std::int32_t selectMeasure, bool ensureVisible) {
    CModelItemModifier<CModelItem> modifier(*this);
    modifier.Clear(false, false);
    std::vector<std::unique_ptr<CModelItem>> items;
    // Id 0 stands for no item; it stays when no step starts at the measure asked for.
    ItemId selected = 0;
    for (std::size_t i = 0; i < arrange.steps.size(); ++i) {
        auto item = std::make_unique<CModelItem>(arrange, static_cast<std::int32_t>(i));
        if (arrange.steps[i].start == selectMeasure) {
            selected = item->GetId();
        }
        items.push_back(std::move(item));
    }
    modifier.Add(std::move(items), true);
    if (selected != 0) {
        SelectItem(selected);
        MakeCurrent(selected, ensureVisible);
    }
    CommitBuffers();
}

// Also sends the next preview back to the first step, so that playback does not begin at a step
// that is no longer marked.
void CArrangeEdit::ClearCurrentStep() {
    SetCurrentItem(nullptr, false, false, false);
    PlaySource().SetStartStep(0);
}

// The meaning of a and b depends on the event: bank and number for a kit, the new tempo for a
// tempo. The result is false for every event, handled or not.
bool CArrangeEdit::OnModelEvent(const CModelEvent& event, int a, int b) {
    CModel& model = CModel::GetInstance();
    CArrange& arrange = model.GetWorkingArrange();
    switch (event.code) {
    case CModelEvent::kArrange:
        UpdateTarget(arrange, -1, true, true);
        if (a >= 0) {
            SetBufferValue(FindBuffer("wq.arrangeEdit.isEdit"), 0);
            model.SyncEditFlags();
        }
        StopPreview();
        // Comes after the rebuild, so that a replaced arrangement starts with no current step.
        ClearCurrentStep();
        break;
    case CModelEvent::kDrumKit:
        // A kit the arrangement already has is ignored, so only a real change is written to the
        // model and stops playback.
        if (model.DrumKitExists(a, b) && (a != arrange.kitGroup || b != arrange.kitNumber)) {
            model.SetArrangeKit(a, b);
            StopPreview();
        }
        break;
    case CModelEvent::kTempo: {
        if (a == m_tempo) {
            break;
        }
        const std::int32_t previous = m_tempo;
        // Remembered before the test for undo, so that the next tempo event is compared with the
        // restored value and not with an outdated one.
        m_tempo = a;
        // Undo and Redo bring the field back with the steps it set.
        if (model.IsRestoring()) {
            break;
        }
        // The steps are left alone when they all have the new tempo already. Otherwise the old
        // value goes along: on a change from 120 to 130 the model gets 130 and 120.
        if (const int common = arrange.GetCommonTempo(); common == 0 || common != a) {
            if (model.ApplyTempoToArrange(a, previous)) {
                RebuildItems(true, true);
                Invalidate();
            }
        }
        StopPreview();
        break;
    }
    case CModelEvent::kArrangeRestored:
        // A playing preview goes on with the steps put back.
        ReplaceItems(arrange, -1, false);
        Invalidate();
        break;
    case CModelEvent::kPatternWritten:
        UpdateTarget(arrange, -1, true, true);
        break;
    case CModelEvent::kPreviewsStopped:
        if (m_cache) {
            // When playback ends, the first step becomes the current one again.
            SetCurrentItem(m_cache->GetItem(0), false, false, true);
        }
        Invalidate();
        break;
    default:
        break;
    }
    return false;
}

// Dragging with the mouse.

bool CArrangeEdit::CanDragItem(const CItemClick& click) {
    // With fewer than two items there is no step apart from the end marker, so nothing can be
    // moved.
    if (!m_cache || m_cache->GetCount() < 2) {
        return false;
    }
    if (click.hit == 1 || click.hit == 5 || click.hit == 7) {
        return false;
    }
    if (click.hit == ACache::kBody) {
        return true;
    }
    // The end marker moves but keeps its length.
    const AItem* last = m_cache->GetItem(m_cache->GetCount() - 1);
    return !last || last->id != click.id;
}

void CArrangeEdit::UpdatePointer(const CDragState& state, std::int32_t hit, bool canDrag) {
    // A drag symbol in flight sets its own cursor, which must not be replaced here.
    if (CDragSymbol::IsDragging()) {
        return;
    }
    CPimCursor& cursor = CPimCursor::GetInstance();
    if (!canDrag) {
        cursor.ResetCursor();
        return;
    }
    // Only the armed modes, before a drag has begun, choose a cursor; in a running move or resize
    // it stays as it is.
    if (state.mode == kArmedMove || state.mode == kArmedResize || state.mode == kArmedBand) {
        if (hit == 3) {
            cursor.SetCursor(kResizeCursor, this);
        } else {
            cursor.ResetCursor();
        }
    }
}

bool CArrangeEdit::ScrollTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            bool redraw, std::int32_t minIntervalMs, bool onlyIfNeeded, bool keepX, bool keepY) {
    (void)keepY;
    // The row of steps never scrolls vertically.
    return AFreeRectsControl::ScrollTo(left, top, right, bottom, redraw, minIntervalMs, onlyIfNeeded, keepX, true);
}

void CArrangeEdit::AutoScroll(CPimPoint viewPoint, const CDragState& state) {
    // The view stands still during a resize, while a move may scroll it at the edges.
    if (state.mode == kResizing) {
        return;
    }
    AFreeRectsControl::AutoScroll(viewPoint, state);
}

void CArrangeEdit::OnDragMove(const CDragState& state) {
    if ((state.mode != kMoving && state.mode != kResizing) || !m_cache) {
        return;
    }
    // Cleared before any of the returns below, so a move that finds no target leaves nothing
    // behind for OnDragEnd to carry out.
    m_cache->ClearPending();
    const AItem* item = FindItem(state.draggedId);
    const CModelItem* model = ModelItemOf(state.draggedId);
    if (!item || !model) {
        return;
    }
    CPimPoint relative;
    // The press point is tested, not the present one: the part that was grabbed decides what the
    // drag does, wherever the pointer is now.
    const std::int32_t hit = m_cache->HitTest(state.press, item, relative);
    const CPimRect r = m_cache->GetDragRect(state, *item, hit, false, false);
    CInnerItemFeedbacker& feedback = CInnerItemFeedbacker::GetInstance();
    feedback.draggedRect = r;
    feedback.resizing = state.mode == kResizing;
    if (IsUnsetRect(r)) {
        return;
    }
    // The target is kept in the cache as pending. The model stays untouched until the button is
    // released.
    m_cache->ComputeDragTarget(state.mode == kResizing, r, state.current, WorkingArrange(), *model);
}

void CArrangeEdit::OnDragEnd(const CDragState& state, bool cancelled) {
    (void)state;
    CInnerItemFeedbacker& feedback = CInnerItemFeedbacker::GetInstance();
    // The active flag and the pending target are read and then cleared ahead of every return, so a
    // cancelled drag leaves no trace in either.
    const bool wasActive = feedback.active;
    feedback.Reset();
    if (!m_cache) {
        return;
    }
    const ArrangeDrag::CPending pending = m_cache->GetPending();
    m_cache->ClearPending();
    if (cancelled) {
        return;
    }
    if (pending.kind == ArrangeDrag::CPending::kNone) {
        if (wasActive) {
            // The drag may have scrolled the view without leading to an edit, so the current step
            // is brought back into sight.
            EnsureCurrentVisible(0, 0);
        }
        return;
    }
    CModel& model = CModel::GetInstance();
    CArrange& arrange = model.GetWorkingArrange();
    int code = 1;
    bool done = false;
    std::int32_t select = pending.measure;
    {
        // The block ends the modifier before a message is shown or the items are rebuilt from the
        // changed steps.
        CModel::CArrangeModifier scope(model);
        CArrange::CEditor editor(*scope.Edit());
        if (pending.kind == ArrangeDrag::CPending::kResize) {
            done = editor.ResizeStep(pending.measure, pending.value, code);
        } else {
            const std::int32_t s = pending.sourceStart;
            const std::int32_t t = pending.measure;
            done = editor.MoveStep(s, t, code);
            // Taking a step out from in front of the target shifts those between to the left. With
            // steps of 4, 2 and 2 measures at 0, 4 and 6, moving the first to 6 gives starts 0, 2
            // and 6; the moved step is the one before 6, at 2. In a move to the left it starts at
            // the target itself.
            if (done && s < t) {
                // The moved step now starts where the step before the target did.
                const std::int32_t previous = arrange.GetPreviousStepMeasure(t);
                const std::int32_t end = arrange.GetEndMeasure();
                select = previous >= 0 ? previous : t >= end ? end : previous;
            }
        }
        if (!done) {
            scope.SetChanged(false);  // the editor put the steps back
        }
    }
    if (!done) {
        ShowEditError(code);
    }
    // Runs after a refused edit too, so the row again shows what the model holds. Only a move
    // scrolls to the step; after a resize the view stays.
    UpdateTarget(arrange, select, false, pending.kind == ArrangeDrag::CPending::kMove);
}

// Keys, menu and double click.

bool CArrangeEdit::OnKey(const CPimKeyInfo& key) {
    // The run gets the key first: with a run, Delete means all its steps, whereas the ordinary
    // handling works on the selected item.
    if (OnRunKey(key) || AFreeRectsControl::OnKey(key)) {
        return true;
    }
    if (key.kind != CPimKeyInfo::kDown || key.code != kKeyInsert || !m_cache) {
        return false;
    }
    std::vector<ItemId> selected;
    m_cache->SelectedIds(selected);
    // The new step needs one definite place, so Insert does nothing with no or several items
    // selected.
    if (selected.size() != 1) {
        return false;
    }
    return InsertStep(selected.front(), false, true);
}

// Finds the item a key leads to without making it current. It does stop the preview when there is
// one, so it is not a mere query.
AFreeRectsControl::AItem* CArrangeEdit::FindNeighbour(std::int32_t keyCode, AItem* fromItem) {
    if (!m_cache || m_cache->GetCount() == 0) {
        return nullptr;
    }
    AItem* found = nullptr;
    const std::int32_t count = m_cache->GetCount();
    switch (keyCode) {
    case kPimKeyHome:
        found = m_cache->GetItem(0);
        break;
    case kPimKeyEnd:
        found = m_cache->GetItem(count - 1);
        break;
    case kPimKeyLeft:
        // Without a starting item an arrow key begins at an edge of the view. At the ends of the
        // row the index is -1 or the count, for which GetItem must give null.
        found = fromItem ? m_cache->GetItem(fromItem->index - 1) : m_cache->ItemAtEdge(false);
        break;
    case kPimKeyRight:
        found = fromItem ? m_cache->GetItem(fromItem->index + 1) : m_cache->ItemAtEdge(true);
        break;
    default:
        break;
    }
    if (found) {
        StopPreview();
    }
    return found;
}

bool CArrangeEdit::DeleteItems(const std::vector<ItemId>& ids) {
    // Id 1 stands for "no step" as a target, as in InsertStep, so it cannot be deleted. Only the
    // first id counts, since multiple selection is switched off; runs are deleted by their own
    // command.
    if (ids.empty() || ids.front() == 1 || !WorkingArrange().HasSteps()) {
        return false;
    }
    return DeleteStep(ids.front());
}

void CArrangeEdit::OnItemRightClick(const CItemClick& click) {
    if (click.hit != ACache::kBody || click.id == 0) {
        return;
    }
    // The result is the position in this list, not the number of the text: 0 deletes, 1 inserts,
    // and anything else means that nothing was chosen.
    const std::int32_t chosen = ShowPopupMenuOfStrings({{37, WorkingArrange().HasSteps()}, {38, true}});
    if (chosen == 0) {
        DeleteStep(click.id);
    } else if (chosen == 1) {
        InsertStep(click.id, false, true);
    }
}

void CArrangeEdit::OnItemDoubleClick(const CItemClick& click) {
    // Hits above 1 are other parts of the item and do nothing on a double click.
    if (click.hit > 1 || !m_cache) {
        return;
    }
    const auto* item = dynamic_cast<const CCache::CItem*>(FindItem(click.id));
    if (!item) {
        return;
    }
    if (click.hit == ACache::kBody) {
        const std::int32_t row = m_cache->RowAt(click);
        if (row == CCache::kPatternRow) {
            EditPatternCell(*item);
            return;
        }
        if (row == CCache::kTempoRow) {
            EditTempoCell(*item);
            return;
        }
    }
    // Reached for the other rows and for hits outside the body: the step's pattern becomes the
    // selected one.
    SelectStepPattern(item->entry);
}

void CArrangeEdit::SelectStepPattern(const CArrange::CMap& entry) {
    CModel::GetInstance().SelectPattern(entry.bank, entry.pattern, true, true);
}

namespace {

// The popup edit lies just under a cell, as high as the cell.
CPimRect EditRectUnder(const CPimRect& cell) {
    // A cell from 20 to 40 gives an edit from 36 to 56, overlapping the cell by 4 pixels.
    return {cell.left, cell.bottom - 4, cell.right, cell.bottom - 4 + cell.Height()};
}

}  // namespace

// Lets the user type another pattern for the step, stores it and selects it. Leaving the edit
// without a result changes nothing. The item belongs to the cache, so it may only be used up to
// the rebuild.
void CArrangeEdit::EditPatternCell(const AItem& item) {
    const auto& step = static_cast<const CCache::CItem&>(item);
    std::string text;
    {
        // While this is set, OnTimer does not scroll the row to the playing step, which would pull
        // the cell away from under the open edit.
        U::CFlagScope editing(m_editingInPlace);
        const CPimRect cell = m_cache->GetRowRect(item.rect, CCache::kPatternRow);
        if (!EditItemText(text, step.patternText, m_cache->RectToView(EditRectUnder(cell)))) {
            return;
        }
    }
    CModel& model = CModel::GetInstance();
    int bank = 0;
    int number = 0;
    // Patterns of bank 1 need a song, so this is settled before anything is changed. A text that
    // cannot be parsed goes on and is refused by SetStepPatternText below.
    if (ParsePatternText(text, bank, number, step.entry.bank) && bank == 1 && !model.HasSong()) {
        ShowAppMessage(26);
        return;
    }
    CArrange& arrange = model.GetWorkingArrange();
    // Taken before the modifier exists, so that an edit without effect can put the flag back as it
    // was.
    const bool wasModified = arrange.modified;
    std::optional<CArrange::CMap> changed;
    {
        CModel::CArrangeModifier scope(model);
        bool unchanged = false;
        if (const CArrange::CMap* entry = scope.Edit()->SetStepPatternText(step.entry.start, text, unchanged)) {
            // A copy, because the entry lies among the arrangement's steps and is still needed
            // after the rebuild.
            changed = *entry;
            // The same pattern typed again counts as success, but not as a change of the
            // arrangement.
            if (unchanged) {
                scope.SetChanged(false);
                arrange.modified = wasModified;
            }
        } else {
            // Nothing was stored: the arrangement is as it was.
            scope.SetChanged(false);
            arrange.modified = wasModified;
        }
    }
    if (!changed) {
        ShowAppMessage(24);
        return;
    }
    UpdateTarget(arrange, step.entry.start, false, true);
    // The old item is gone by now, so the copied entry is used.
    SelectStepPattern(*changed);
}

void CArrangeEdit::EditTempoCell(const AItem& item) {
    const auto& step = static_cast<const CCache::CItem&>(item);
    std::string text;
    {
        U::CFlagScope editing(m_editingInPlace);
        const CPimRect cell = m_cache->GetRowRect(item.rect, CCache::kTempoRow);
        if (!EditItemText(text, step.tempoText, m_cache->RectToView(EditRectUnder(cell)))) {
            return;
        }
    }
    int tempo = 0;
    // Text that is not a tempo is dropped without a message; a tempo that was read but not
    // accepted gets one below.
    if (!ParseTempoText(text, tempo)) {
        return;
    }
    CModel& model = CModel::GetInstance();
    CArrange& arrange = model.GetWorkingArrange();
    // An unchanged tempo skips the edit, yet the step is still selected and shown by the call at
    // the end.
    if (tempo != step.entry.tempo) {
        const bool wasModified = arrange.modified;
        bool stored = false;
        {
            CModel::CArrangeModifier scope(model);
            stored = scope.Edit()->SetStepTempo(step.entry.start, tempo) != nullptr;
            if (!stored) {
                scope.SetChanged(false);
                arrange.modified = wasModified;
            }
        }
        if (!stored) {
            ShowAppMessage(25);
            return;
        }
    }
    UpdateTarget(arrange, step.entry.start, false, true);
}

// Inserting and deleting steps.

void CArrangeEdit::ShowEditError(int result) {
    switch (result) {
    case 1: ShowAppMessage(18); break;
    case 2: ShowAppMessage(33); break;
    case 3: ShowAppMessage(32); break;
    default: break;
    }
}

bool CArrangeEdit::GetDraggedStep(CArrange::CMap& entry) const {
    CPimValue* bank = FindBuffer("wq.patternEdit.currentBank");
    CPimValue* number = FindBuffer("wq.patternEdit.currentNumber");
    if (!bank || !number) {
        return false;
    }
    const std::int32_t b = bank->GetInteger();
    // Tested while still a wide integer: narrowed first, a value of 256 would become bank 0. The
    // entry is not touched when the result is false.
    if (b != 0 && b != 1) {
        return false;
    }
    entry.bank = static_cast<std::uint8_t>(b);
    entry.pattern = static_cast<std::uint16_t>(number->GetInteger());
    entry.tempo = static_cast<std::uint16_t>(m_tempo);
    return true;
}

// Adds a step before the target, either with the pattern being edited or as the editor makes it
// from the place alone. Target 1 means no particular step: it appends when there are items and
// otherwise inserts at measure 0. The result is false when nothing was added.
bool CArrangeEdit::InsertStep(ItemId targetId, bool useDraggedPattern, bool update) {
    StopPreview();
    CModel& model = CModel::GetInstance();
    CArrange& arrange = model.GetWorkingArrange();
    if (arrange.steps.size() >= static_cast<std::size_t>(CArrange::MaxSteps)) {
        ShowAppMessage(33);
        return false;
    }
    CArrange::CMap step = ZeroStep();
    bool append = false;
    std::int32_t position = 0;
    // An unknown id is refused here, before the modifier is made, so the model sees no edit at
    // all.
    if (targetId == 1) {
        append = m_cache && m_cache->GetCount() > 0;
    } else {
        const CModelItem* target = ModelItemOf(targetId);
        if (!target) {
            return false;
        }
        step = target->StepOf();
        position = step.start;
    }
    // Replaces bank, pattern and tempo only; start and measure count stay those of the target, or
    // zero when appending.
    if (useDraggedPattern) {
        GetDraggedStep(step);
    }
    int code = 1;
    bool done = false;
    std::int32_t select = position;
    {
        CModel::CArrangeModifier scope(model);
        CArrange::CEditor editor(*scope.Edit());
        if (append) {
            done = editor.AppendStep(step, code);
        } else {
            done = editor.InsertStep(position, useDraggedPattern ? &step : nullptr, code, !useDraggedPattern);
        }
        if (!done) {
            scope.SetChanged(false);  // refused edits leave the steps as they were
        }
    }
    if (append) {
        // Read after the modifier has ended, so this is the end including the appended step.
        select = arrange.GetEndMeasure();
        ClearCurrentStep();
    }
    if (!done) {
        ShowEditError(code);
        return false;
    }
    if (update) {
        UpdateTarget(arrange, select, false, true);
    }
    return true;
}

bool CArrangeEdit::DeleteStep(ItemId id) {
    StopPreview();
    const CModelItem* target = ModelItemOf(id);
    if (!target) {
        return false;
    }
    const std::int32_t m = target->StepOf().start;
    CModel& model = CModel::GetInstance();
    CArrange& arrange = model.GetWorkingArrange();
    std::int32_t previous = -1;
    bool done = false;
    {
        CModel::CArrangeModifier scope(model);
        CArrange* edited = scope.Edit();
        // Asked before the deletion, while the step at m still exists to be looked back from.
        previous = edited->GetPreviousStepMeasure(m);
        done = CArrange::CEditor(*edited).DeleteStep(m);
        if (!done) {
            scope.SetChanged(false);
        }
    }
    if (!done) {
        return false;
    }
    const std::int32_t end = arrange.GetEndMeasure();
    // Usually the step that moved up to m is selected. With steps at 0 and 4 and the end at 8,
    // deleting the one at 4 puts the end at 4, which is then selected; only an end before m falls
    // back to the previous step.
    UpdateTarget(arrange, end < m ? previous : m, false, true);
    return true;
}

// Dropping the edited pattern.

bool CArrangeEdit::DdoCanAccept(const std::string& text, const CDragDropOperator::CPayload& payload) {
    (void)text;
    return payload.kind == "dragPattern" && payload.number == 0 && !payload.isFile;
}

// Decides whether a pattern may be dropped at the point and records the target; the step itself is
// added in DdoDropped. An empty row and the free space beside the steps are targets too. On a step
// only its left part counts, as the new one goes in before it.
bool CArrangeEdit::DdoDrop(CPimPoint point, const CDragDropOperator::CPayload& payload) {
    CDragItemFeedbacker& drop = CDragItemFeedbacker::GetInstance();
    const bool bound = FindBuffer("wq.patternEdit.currentBank") && FindBuffer("wq.patternEdit.currentNumber");
    if (m_cache && DdoCanAccept({}, payload) && bound && m_cache->GetArea(ACache::kContents).Contains(point)) {
        if (m_cache->GetCount() == 0) {
            drop.targetId = 1;
            drop.targetStart = 0;
            drop.insert = true;
            return true;
        }
        std::vector<AItem*> under;
        AItem* item = m_cache->ItemsAt(point, under);
        if (!item) {
            drop.targetId = 1;
            // Start -1 with id 1 marks the free space; InsertStep then appends.
            drop.targetStart = -1;
            drop.insert = true;
            Invalidate();
            return true;
        }
        CPimPoint relative;
        const CPimPoint content = m_cache->ToContent(point);
        const std::int32_t hit = m_cache->HitTest(content, item, relative);
        const std::int64_t fromLeft = std::int64_t{content.x} - item->rect.left;
        if (hit == 1 || (hit == ACache::kBody && fromLeft <= kDropZone)) {
            // The feedback starts anew only for another target, so moving within the same zone
            // does not interrupt it.
            if (!(drop.insert && drop.targetId == item->id)) {
                drop.targetId = item->id;
                drop.targetStart = static_cast<const CCache::CItem*>(item)->entry.start;
                drop.insert = true;
                drop.Restart();
            }
            return true;
        }
    }
    // Every refusal ends here and removes an earlier target; otherwise DdoDropped would still
    // insert there.
    drop.Reset();
    Invalidate();
    return false;
}

void CArrangeEdit::DdoDropped(const std::string& text, const CDragDropOperator::CPayload& payload) {
    (void)text, (void)payload;
    CDragItemFeedbacker& drop = CDragItemFeedbacker::GetInstance();
    // Read before Reset clears it. A target of 0 means that the last point was refused.
    const ItemId target = drop.targetId;
    drop.Reset();
    if (target != 0 && InsertStep(target, true, true)) {
        SetFocus(true);
    }
}

void CArrangeEdit::OnDragSymbolState(int state) {
    if (state == 1) {
        CDragItemFeedbacker::GetInstance().Reset();
        Invalidate();
    }
}

// Following the preview.

void CArrangeEdit::SyncLoopSteps() {
    // Looked up until it is found, then kept.
    if (!m_loop) {
        m_loop = FindBuffer("wq.common.loop");
    }
    CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer();
    if (!previewer) {
        return;
    }
    // The range 0..-1 is empty and means no loop. With 5 steps the loop covers 0..3, or just the
    // run if one is set, never the closing step 4.
    std::pair<std::int32_t, std::int32_t> steps{0, -1};
    if (m_loop && m_loop->GetInteger() != 0) {
        const auto closing = static_cast<std::int32_t>(WorkingArrange().steps.size()) - 1;
        steps = m_runFirst >= 0 && m_runLast < closing ? std::pair{m_runFirst, m_runLast}
                                                        : std::pair<std::int32_t, std::int32_t>{0, closing - 1};
    }
    // This runs at every timer call, so the previewer is only told when the range differs.
    if (previewer->GetLoopSteps() != steps) {
        previewer->SetLoopSteps(steps.first, steps.second);
    }
}

bool CArrangeEdit::OnTimer(const CPimTimerInfo& timer) {
    SyncLoopSteps();
    CInnerItemFeedbacker::GetInstance().Update(this);
    CDragItemFeedbacker::GetInstance().Update(this);
    IPlaySource& source = PlaySource();
    const std::int32_t position = source.GetPlayPosition();
    // The play cursor is asked for only when the position has moved, which keeps timer calls cheap
    // while nothing plays.
    if (position != m_lastPlayPosition && m_cache) {
        m_lastPlayPosition = position;
        std::int32_t index = -1;
        std::int32_t offset = -1;
        const bool valid = source.GetPlayCursor(index, offset);
        // A new step counts even when the cursor is not valid; a new offset counts only when it
        // is.
        if ((valid && offset != m_lastPlayOffset) || index != m_lastPlayStep) {
            m_lastPlayOffset = offset;
            m_lastPlayStep = index;
            // As an unsigned number -1 is larger than any count, so the one comparison turns away
            // negative and too large indexes alike.
            const auto* item = static_cast<CCache::CItem*>(
                static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(m_cache->GetCount())
                    ? m_cache->GetItem(index)
                    : nullptr);
            if (item) {
                // The pattern is looked up again: it may have gone since the
                // last rebuild, and then there is no play line.
                const CPattern* pattern = CModel::GetInstance().GetPattern(item->entry.bank, item->entry.pattern);
                const std::optional<double> fraction =
                    pattern ? ArrangeDrag::PlayFraction(static_cast<std::uint32_t>(offset), pattern->length,
                                                        item->entry.measureCount, pattern->GetMeasureTicks())
                            : std::nullopt;
                // -1 stands for no play line, as when the pattern is missing or has no length.
                m_cache->SetPlayFraction(fraction.value_or(-1.0));
                m_cache->SetPlayStep(index);
                // Not following, the current step and the view stay where the user works.
                const bool follow = ViewOptions::FollowsPlayPosition();
                if (follow) {
                    SetCurrentItem(const_cast<CCache::CItem*>(item), false, false, false);
                }
                if (follow && !m_editingInPlace) {
                    const std::int32_t before = m_cache->scrollX;
                    // The played part in pixels: at 0.25 of a step 200 wide, the point 50 pixels
                    // in is kept in view, not just the step's start.
                    const auto dx = static_cast<std::int32_t>(item->rect.Width() * fraction.value_or(0.0));
                    EnsureCurrentVisible(dx, 0);
                    // After scrolling, something else lies under the resting pointer, so a cursor
                    // chosen for the old place is dropped.
                    if (m_cache->scrollX != before) {
                        CPimCursor::GetInstance().ResetCursor();
                    }
                }
                const CPimRect contents = m_cache->GetArea(ACache::kContents);
                Invalidate(&contents);
            }
        }
    }
    return AFreeRectsControl::OnTimer(timer);
}

// Forgets the last position on both of the states it handles. With -1 stored, the first real
// position of the next playback differs and is drawn, even if it equals the one before.
void CArrangeEdit::OnPreviewState(int state) {
    if (state != 0 && state != 1) {
        return;
    }
    m_lastPlayPosition = -1;
    m_lastPlayStep = -1;
    m_lastPlayOffset = -1;
    if (m_cache) {
        m_cache->SetPlayFraction(-1.0);
        m_cache->SetPlayStep(-1);
    }
    Invalidate();
}
