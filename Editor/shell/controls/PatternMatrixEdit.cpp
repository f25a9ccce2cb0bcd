/*
 * Shows a pattern as rows of instruments over time and turns mouse, wheel, key and bound-value
 * input into changes of the shared working pattern. The control owns a cache that holds the grid's
 * geometry, an item for each note and one extra item for the current cell. Note edits at a cell go
 * through a pattern modifier and then UpdateTarget, which rebuilds the items because they point
 * straight at the pattern's notes. Model events arrive in OnModelEvent and bound values in
 * Refresh, where flags stop the control's own writes from coming back as new edits. Positions are
 * ticks in the pattern, content pixels in the grid and view pixels on screen.
 */
#include "Editor/shell/controls/PatternMatrixEdit.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "audio/Preview.h"
#include "audio/Previewers.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCursor.h"
#include "platform/TextPainter.h"

#include <algorithm>
#include <cstdio>

namespace {

// Both names are padded to this width before Refresh compares them, so trailing blanks alone do
// not count as a new name.
constexpr int kNameWidth = 8;
// Largest cell size or resolution Refresh accepts. Twelve rows of 65536 pixels make 786432, well
// inside 32 bits.
constexpr std::int32_t kLargestCell = 1 << 16;

// Script rectangles and sizes may hold anything: coordinates wrap instead of overflowing.
std::int32_t Add(std::int32_t a, std::int32_t b) { return CPimRect::PimWrapAdd(a, b); }

// Saturates where Add wraps: a 64-bit position too large for 32 bits ends at the nearest limit, so
// it stays on the same side of the view instead of changing sign.
std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The comparisons are strict, so rectangles that only share an edge do not meet, and an empty one
// meets nothing.
bool Meets(const CPimRect& a, const CPimRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

CPatternPreviewer* PatternPreviewer() { return CAudioAccess::GetInstance().GetPatternPreviewer(); }

// Returned by reference so that Open, Close and the destructor can write the slot. The editor
// opened last holds it.
CPatternMatrixEdit*& OpenPatternEditor() {
    static CPatternMatrixEdit* open = nullptr;
    return open;
}

// Only one refresh at a time writes its values into the working pattern: the
// pattern's own commit comes back through every editor's refresh.
bool& PatternUpdateRunning() {
    static bool running = false;
    return running;
}

}  // namespace

// ---- The control --------------------------------------------------------------------------------------------

CPatternMatrixEdit::CPatternMatrixEdit() {
    // Selecting is done in cells and measures through m_selection, not in items, so the base's own
    // item selection and dragging are switched off.
    enableItemDrag = false;
    enableAroundSelect = false;
    enableMultiSelect = false;
    keepCurrentOnDeselect = false;
    // Events may arrive from here on, before CreateCache has run, which is why OnModelEvent tests
    // m_cache first.
    CModel::GetInstance().AddListener(this);
}

CPatternMatrixEdit::~CPatternMatrixEdit() {
    // Tested against this, here and in Close, so that an older editor going away does not clear
    // the slot of a newer one.
    if (OpenPatternEditor() == this) {
        OpenPatternEditor() = nullptr;
    }
    CModel::GetInstance().RemoveListener(this);
    // The items point into the cache's list; the base clears its model items next.
    m_cache.reset();
}

const std::string& CPatternMatrixEdit::GetTypeName() const {
    static const std::string name = "patternMatrixEdit";
    return name;
}

CPatternMatrixEdit* CPatternMatrixEdit::OpenEditor() { return OpenPatternEditor(); }

bool CPatternMatrixEdit::Open() {
    if (!AFreeRectsControl::Open()) {
        return false;
    }
    // Set only once the base is open, so a failed opening leaves the slot as it was.
    OpenPatternEditor() = this;
    return true;
}

bool CPatternMatrixEdit::Close() {
    if (OpenPatternEditor() == this) {
        OpenPatternEditor() = nullptr;
    }
    return AFreeRectsControl::Close();
}

std::int64_t CPatternMatrixEdit::GetZoom() const { return m_cache ? m_cache->grid.zoom : PatternGrid::kZoomOne; }

// Changes the zoom and keeps the tick under anchorViewX in its place on screen; a fit goes back to
// the left edge instead. The order counts: the tick is read with the old zoom, then the items are
// rebuilt and the base refreshed, and only then is the new scroll position asked for, since it may
// lie beyond the old extent. False means that nothing changed, for instance at the end of the zoom
// range.
bool CPatternMatrixEdit::Zoom(EZoom how, std::int32_t anchorViewX) {
    if (!m_cache) {
        return false;
    }
    CCache& cache = *m_cache;
    PatternGrid::CGrid& grid = cache.grid;
    const std::int32_t width = cache.VisibleWidth();
    const std::int64_t smallest = PatternGrid::SmallestZoom(grid, width);
    std::int64_t zoom = how == EZoom::kFit ? PatternGrid::FitZoom(grid, width)
                                           : PatternGrid::ZoomStep(grid.zoom, how == EZoom::kIn);
    // The upper bound is lifted to the smallest zoom when the two cross, because std::clamp is
    // undefined with its bounds the wrong way round.
    zoom = std::clamp(zoom, smallest, std::max(smallest, PatternGrid::LargestZoom(grid)));
    if (zoom == grid.zoom) {
        return false;
    }
    // Distance of the anchor from the left of the contents, held inside the view. With a scroll of
    // 300 and an offset of 50, the tick at content x 350 is remembered; if the new zoom puts it at
    // 700, the scroll becomes 700 - 50 = 650.
    const std::int32_t offset = std::clamp(anchorViewX - cache.GetArea(ACache::kContents).left, 0, std::max(0, width - 1));
    const std::int64_t tick = grid.TickAtX(Add(cache.scrollX, offset));
    grid.zoom = zoom;
    RebuildItems(true, true);
    // The rebuild made a new cell item, so the base has to be given that one as its current item.
    if (cache.HasCell()) {
        SetCurrentItem(cache.GetCell(), false, false, false);
    }
    AFreeRectsControl::Refresh();
    const std::int32_t left = how == EZoom::kFit ? 0 : Narrow(std::int64_t{grid.TickX(tick)} - offset);
    ScrollTo(std::max(0, left), cache.scrollY, Add(std::max(0, left), 1), Add(cache.scrollY, 1), false, 0, false, false,
             true);
    UpdateVisibleRange();
    Invalidate(nullptr);
    return true;
}

bool CPatternMatrixEdit::ZoomAtCell(EZoom how) {
    if (!m_cache) {
        return false;
    }
    CCache& cache = *m_cache;
    const CPimRect& contents = cache.GetArea(ACache::kContents);
    // Zoom commands bring no pointer position. The current cell's left edge serves as the anchor
    // while it is in view, otherwise the left edge of the contents does.
    std::int32_t anchor = contents.left;
    if (cache.HasCell()) {
        const std::int32_t x = cache.ToView({cache.GetCell()->rect.left, 0}).x;
        if (x >= contents.left && x < contents.right) {
            anchor = x;
        }
    }
    return Zoom(how, anchor);
}

bool CPatternMatrixEdit::CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) {
    (void)errorText;
    m_cache = std::make_unique<CCache>(attributes, *this);
    return true;
}

AFreeRectsControl::ACache* CPatternMatrixEdit::GetCache() const { return m_cache.get(); }

bool CPatternMatrixEdit::ReadPictures(CPimTags& tags) {
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    const auto picture = [&](const char* attribute, CBitmapOperator& target) {
        // The bitmap is only looked up here; CreateResources acquires it later. A name that is not
        // found, or a lookup without a resource manager, gives null, which the callback reports as
        // a failure.
        return TakeAttributes(tags, attribute, *this, [&](const std::string& text) {
            CPimStateBitmap* bitmap = resources ? resources->GetBitmaps().Find(text) : nullptr;
            target.SetBitmap(bitmap);
            return bitmap != nullptr;
        });
    };
    return picture("noteItemPictureRef", m_cache->NotePicture()) &&
           picture("maskCurrentPictureRef", m_cache->MarkerPicture());
}

bool CPatternMatrixEdit::Read(CPimTags& tags) {
    // m_cache is tested before ReadPictures runs, because that method writes into the cache
    // without a test of its own.
    if (!AFreeRectsControl::Read(tags) || !m_cache || !ReadPictures(tags) ||
        !TakeNumberAttribute(tags, "velocityLaneRows", *this, m_laneRows)) {
        return false;
    }
    if (m_laneRows < 0 || m_laneRows > kMostLaneRows) {
        WriteAttributeError(*this, "velocityLaneRows", std::to_string(m_laneRows));
        return false;
    }
    CPimValueReferences& references = GetValueReferences();
    if (!TakeRequiredValueReference(tags, "tickResolutionValueRef", *this, references, m_tickResolution) ||
        !TakeRequiredValueReference(tags, "cellWidthValueRef", *this, references, m_cellWidth) ||
        !TakeRequiredValueReference(tags, "cellHeightValueRef", *this, references, m_cellHeight)) {
        return false;
    }
    // For values that may be absent: one that does not resolve leaves its pointer null, and
    // Refresh copes with that. The pointer is taken out before the reference is moved into the
    // list.
    const auto named = [&](const char* name, CPimValue*& value) {
        CPimValueReference found(name);
        if (found.Resolve() && found.GetValue()) {
            value = found.GetValue();
            references.push_back(std::move(found));
        }
    };
    named("wq.patternEdit.name", m_name);
    named("wq.patternEdit.length", m_length);
    named("wq.patternEdit.timeSig", m_timeSig);
    named("wq.patternEdit.velocity", m_velocity);
    // Written only, never watched.
    m_visibleMeasure = FindBuffer("wq.patternEdit.visibleMeasure");
    m_isEdit = FindBuffer("wq.patternEdit.isEdit");
    m_loop = FindBuffer("wq.common.loop");
    return true;
}

// Ticks of the selected measures with an exclusive end; {0, 0} stands for the whole pattern. With
// 192-tick measures, a first measure of 1 and a count of 2 give {192, 576}. The products are made
// in 64 bits and then narrowed.
std::pair<std::int32_t, std::int32_t> CPatternMatrixEdit::WantedLoopRange() const {
    if (!m_cache || !m_selection.IsMeasures()) {
        return {0, 0};
    }
    const std::int32_t measureTicks = std::max(1, m_cache->measureTicks);
    const std::int64_t first = m_selection.FirstMeasure(measureTicks);
    const std::int64_t count = m_selection.MeasureCount(measureTicks);
    return {Narrow(first * measureTicks), Narrow((first + count) * measureTicks)};
}

// Runs on each timer call, so it acts on differences only. The previewer's own range and the range
// last drawn are compared separately: either can be out of step without the other, and the band
// must stay right even when there is no previewer. With the loop off, the previewer goes back to
// {0, 0}.
void CPatternMatrixEdit::SyncLoopRange() {
    const bool on = m_loop && m_loop->GetInteger() != 0;
    const std::pair<std::int32_t, std::int32_t> range = on ? WantedLoopRange() : std::pair<std::int32_t, std::int32_t>{0, 0};
    if (CPatternPreviewer* previewer = PatternPreviewer(); previewer && previewer->GetLoopRange() != range) {
        previewer->SetLoopRange(range.first, range.second);
    }
    if (range != m_loopRange || on != m_loopShown) {
        m_loopRange = range;
        m_loopShown = on;
        Invalidate(nullptr);
    }
}

// Loop's range as a band along the ruler's foot: the selected measures, or the whole pattern.
void CPatternMatrixEdit::DrawLoopRange(const CDrawInfo& drawInfo) {
    if (!m_loopShown || !m_cache) {
        return;
    }
    CCache& cache = *m_cache;
    CPimGraphDrawer* drawer = cache.GetDrawer();
    const CPimRect& ruler = cache.GetArea(ACache::kTop);
    const PatternGrid::CGrid& grid = cache.grid;
    if (!drawer || ruler.Height() < 4 || grid.ticksPerCell <= 0) {
        return;
    }
    const std::int64_t start = m_loopRange.second > m_loopRange.first ? m_loopRange.first : 0;
    const std::int64_t end = m_loopRange.second > m_loopRange.first ? m_loopRange.second : grid.lengthTicks;
    const std::int32_t left =
        std::max(ruler.left, cache.ToView({Narrow(start * grid.cellWidth / grid.ticksPerCell), 0}, ACache::kTop).x);
    const std::int32_t right =
        std::min(ruler.right, cache.ToView({Narrow(end * grid.cellWidth / grid.ticksPerCell), 0}, ACache::kTop).x);
    if (left >= right) {
        return;
    }
    // Three pixel rows, from bottom - 3 to bottom - 1. right is exclusive, hence the line's end at
    // right - 1.
    for (std::int32_t y = Add(ruler.bottom, -3); y < ruler.bottom; ++y) {
        DrawLine(*drawer, drawInfo, left, y, Add(right, -1), y, kLoopRangeColor);
    }
}

bool CPatternMatrixEdit::PreviewRuns() const {
    const CPatternPreviewer* previewer = PatternPreviewer();
    return previewer && previewer->IsRunning();
}

void CPatternMatrixEdit::ScrollToTopLeft() { ScrollTo(0, 0, 1, 1, false, 0, false, false, false); }

// Left edge of the column where the marker stands: the one being played while a preview runs,
// otherwise the one holding the start tick. Needs m_cache.
std::int32_t CPatternMatrixEdit::PlayColumnLeft() const {
    const PatternGrid::CGrid& grid = m_cache->grid;
    return PreviewRuns() ? grid.ColumnX(grid.ColumnAtX(m_playX)) : grid.ColumnLeft(m_playStart);
}

// The bound values: the grid's sizes, and the pattern's name, length, time
// signature and the current note's velocity as the user typed them.
void CPatternMatrixEdit::Refresh() {
    if (!m_cache) {
        return;
    }
    // While this is set, SetCurrentCellAt does not write to the velocity value, so a cell placed
    // again during the refresh cannot overwrite what was just typed.
    U::CFlagScope syncing(m_syncing);
    CCache& cache = *m_cache;
    PatternGrid::CGrid& grid = cache.grid;
    // Read before any size changes. After a new resolution the view scrolls back to this tick,
    // which has another x by then.
    const std::int32_t leftTick = grid.TickAtX(cache.scrollX);
    bool relayout = false;
    bool newResolution = false;
    // The script keeps 0 out of these ranges; a value below 1 is not taken (it
    // divides), nor one so large that twelve rows would leave the coordinates.
    const auto take = [&relayout](const CPimValue* value, std::int32_t& field) {
        if (value && value->GetInteger() >= 1 && value->GetInteger() <= kLargestCell &&
            value->GetInteger() != field) {
            field = value->GetInteger();
            relayout = true;
            return true;
        }
        return false;
    };
    // Only the resolution's result is kept. A new one changes which ticks the cells stand for, so
    // the current cell is dropped and the scroll restored; new pixel sizes need just the layout.
    newResolution = take(m_tickResolution, grid.ticksPerCell);
    take(m_cellWidth, grid.cellWidth);
    take(m_cellHeight, grid.cellHeight);

    CModel& model = CModel::GetInstance();
    CPattern& pattern = model.GetWorkingPattern();
    // An absent value takes the pattern's own field, so the comparisons below find no difference
    // and write nothing.
    const std::string name = m_name ? m_name->GetString() : pattern.name;
    const std::int32_t length = m_length ? m_length->GetInteger() : pattern.length;
    const std::int32_t timeSig = m_timeSig ? m_timeSig->GetInteger() : pattern.timeSignature;
    const std::int32_t velocity = m_velocity ? m_velocity->GetInteger() : -1;
    // A value typed into VELO sets every selected note; the rebuild follows at once.
    const bool selectionVelocity = velocity != m_seenVelocity && ApplySelectionVelocity(velocity);
    // Remembered so that only a change counts as typing. SetCurrentCellAt and DrawGrid store the
    // velocity they are about to publish here first, so their own writes are not taken for input.
    m_seenVelocity = velocity;
    // Fetched only now: ApplySelectionVelocity edits the model, which may rebuild the items and
    // replace the cell.
    CCache::CCell* cell = cache.GetCell();
    CPattern::CNote* note = cache.HasCell() && cell->model ? cell->model->note : nullptr;
    bool velocityChanges = false;
    // With a selection VELO speaks for the selection, never for the current cell alone.
    if (!selectionVelocity && !m_selection.IsActive() && velocity != -1 && note && velocity != note->velocity) {
        // A velocity typed for an existing note also becomes that of the next note inserted.
        m_insertVelocity = velocity;
        velocityChanges = true;
    }
    // The name value is blank-padded; the pattern keeps what its reader gave.
    const bool nameDiffers = PadBufferString(name, kNameWidth) != PadBufferString(pattern.name, kNameWidth);
    const bool lengthDiffers = length != pattern.length;
    const bool timeSigDiffers = timeSig != pattern.timeSignature;
    if ((nameDiffers || lengthDiffers || timeSigDiffers || velocityChanges) && !PatternUpdateRunning()) {
        U::CFlagScope running(PatternUpdateRunning());
        {
            // The inner block ends the modifier while the running flag is still set, so refreshes
            // brought on by the commit find the flag and do not write the same values again.
            CModel::CPatternModifier scope(model);
            CPattern* target = scope.Edit();
            if (nameDiffers) {
                target->SetName(name);
            }
            target->length = length;
            target->timeSignature = timeSig;
            if (velocityChanges) {
                // Clamped before the cast, since eight bits would turn 300 into 44.
                target->SetNoteVelocity(note, static_cast<std::uint8_t>(std::clamp(velocity, 0, 127)));
            }
        }
        // The cache keeps its own numerator and denominator, from which SetRect works out beats
        // and measures, so they have to follow the pattern before the next layout.
        cache.SetTimeSignature(pattern);
        m_selection.FitTo(pattern);
        // A new name or velocity leaves the measures alone, so the preview is asked to start again
        // only for a change of length or time signature.
        if (lengthDiffers || timeSigDiffers) {
            CDomain::GetInstance().StartPatternPreview(true);
        }
        relayout = true;
    }
    if (relayout) {
        RebuildItems(true, true);
        if (newResolution) {
            cache.UnsetCell();
        } else if (cache.HasCell()) {
            SetCurrentItem(cell = cache.GetCell(), false, false, false);
        }
    }
    if (CPatternPreviewer* previewer = PatternPreviewer()) {
        previewer->SetSliced(true);
    }
    AFreeRectsControl::Refresh();
    if (newResolution) {
        const std::int32_t x = grid.TickX(leftTick);
        ScrollTo(x, cache.scrollY, Add(x, 1), Add(cache.scrollY, 1), false, 0, false, false, true);
    }
    UpdateVisibleRange();
}

// The visible measures as the pattern preview plays them: a measure counts
// when at least an eighth of it shows.
void CPatternMatrixEdit::UpdateVisibleRange() {
    CCache& cache = *m_cache;
    cache.UpdateVisible();
    const std::int32_t m = cache.measureTicks;
    if (m <= 0) {
        m_visibleStart = 0;
        return;
    }
    const PatternGrid::CGrid& grid = cache.grid;
    const std::int64_t leftTick = grid.TickAtX(cache.visibleRect.left);
    const std::int64_t rightTick = grid.TickAtX(cache.visibleRect.right);
    // The measure at the left edge is left out when less than an eighth of it shows. With 192-tick
    // measures an eighth is 24: from tick 180 only 12 ticks remain, so the range starts at 192;
    // from tick 150 there are 42 and it starts at 0.
    std::int64_t start = leftTick / m * m;
    if (start + m - leftTick < m / 8) {
        start += m;
    }
    // Rounded up to a measure's end, then cut by the same rule: a right edge at 400 gives 576, but
    // only 400 - 384 = 16 ticks of that measure show, so the end goes back to 384.
    std::int64_t end = (rightTick + m - 1) / m * m;
    if (rightTick - (end - m) < m / 8) {
        end -= m;
    }
    // Both cuts together can leave nothing. Ticks 180 to 200 give a start of 192 and an end of
    // 192; stepping the start back makes it measure 0 to 192. The end moves on only if that was
    // not enough.
    if (start >= end) {
        start -= m;
        if (start >= end) {
            end += m;
        }
    }
    // Only the start is kept, for event 13 in OnModelEvent. It can be negative here: ticks 0 to 10
    // give an end of 0, so the start was stepped back to -192.
    m_visibleStart = Narrow(std::max<std::int64_t>(start, 0));
}

// Builds the items anew from the pattern. It has to follow a change to the notes, because each
// model item holds the address of a note in pattern.notes and adding or removing one may
// invalidate it. resetPlay also sends the play position back to the beginning.
void CPatternMatrixEdit::UpdateTarget(CPattern& pattern, bool stopPreview, bool resetPlay) {
    if (stopPreview && PreviewRuns()) {
        CDomain::GetInstance().StopPatternPreview();
    }
    CCache& cache = *m_cache;
    // A copy, as the cell it comes from is replaced along with the items. Setting the cell again
    // at the same corner also finds the note that has just appeared there, or sees that it is
    // gone.
    const CPimRect remembered = cache.HasCell() ? cache.GetCell()->rect : kFreeRectsUnsetRect;
    cache.SetTimeSignature(pattern);
    if (resetPlay) {
        m_playStart = 0;
        m_playX = 0;
    }
    CModelItemModifier<CModelItem> modifier(*this);
    modifier.Clear(false, false);
    std::vector<std::unique_ptr<CModelItem>> items;
    items.reserve(pattern.notes.size());
    for (CPattern::CNote& note : pattern.notes) {
        items.push_back(std::make_unique<CModelItem>(&note));
    }
    modifier.Add(std::move(items), true);
    if (!IsUnsetRect(remembered)) {
        cache.SetCurrentCellAt({remembered.left, remembered.top});
    }
}

// Adds a note at the current cell's first tick, rebuilds the items and plays the note. It refuses
// when no cell is set or a note already stands there. full, where given, tells a pattern without
// room apart from the other refusals, which RunCell needs to end a stroke. Needs m_cache.
bool CPatternMatrixEdit::InsertNoteAtCurrentCell(bool cursor, bool* full) {
    if (full) {
        *full = false;
    }
    CCache& cache = *m_cache;
    if (!cache.IsCellEmpty()) {
        return false;
    }
    const CCache::CCell& cell = *cache.GetCell();
    CPattern::CNote note;
    note.tick = static_cast<std::uint32_t>(std::clamp<std::int64_t>(cell.tick, 0, INT32_MAX));
    note.note = PatternGrid::kRows[std::clamp(cell.row, 0, PatternGrid::kRowCount - 1)].note;
    note.length = 10;
    note.velocity = static_cast<std::uint8_t>(std::clamp(m_insertVelocity, 0, 127));
    CModel& model = CModel::GetInstance();
    CModel::CPatternModifier scope(model);
    // Preset to non-zero, because success needs both a true result and a code of 0. Code 2 is the
    // full pattern, the one refusal the user is told about.
    int code = 1;
    if (!scope.GetTarget()->AddNote(note, code) || code != 0) {
        if (code == 2) {
            ShowAppMessage(kTooManyNotesMessage);
            if (full) {
                *full = true;
            }
        }
        // Tells the modifier that the refused note is not an edit.
        scope.SetChanged(false);
        return false;
    }
    scope.SetChanged(true);
    UpdateTarget(*scope.GetTarget(), false, false);
    CPimCursor::GetInstance().ResetCursor();
    // Audition the new note at its velocity through the preview's kit.
    if (CPreview* preview = CAudioAccess::GetInstance().GetPreview()) {
        const std::shared_ptr<const IPreviewKit> kit = preview->GetDrumKit();
        // With a kit of another type, or one that has no record for this note, nothing is played;
        // the note is in the pattern either way.
        if (const auto* snapshot = dynamic_cast<const CDrumKitSnapshot*>(kit.get())) {
            if (const CDrumKit::CNote* record = snapshot->GetKit().FindNote(note.note)) {
                // The kit belongs to a shared, constant snapshot, so the gain goes into a copy
                // made for this one voice.
                CDrumKit::CNote copy = *record;
                copy.level *= CPreview::VelocityToGain(note.velocity, false);
                LoadKitNoteVoice(CAudioAccess::GetInstance().GetGenerator(), copy, 1);
            }
        }
    }
    m_insertVelocity = note.velocity;
    if (cursor) {
        CPimCursor::GetInstance().SetCursor(kNoteCursor, this);
    }
    return true;
}

bool CPatternMatrixEdit::GetCurrentCellTick(std::int32_t& tick) const {
    std::int32_t row = 0;
    std::int32_t at = 0;
    if (!CurrentCellPlace(row, at)) {
        return false;
    }
    tick = at;
    return true;
}

void CPatternMatrixEdit::MoveCurrentCellToTick(std::int32_t tick) {
    if (!m_cache || !m_cache->HasCell()) {
        return;
    }
    CCache& cache = *m_cache;
    // Copied, since SetCurrentCellAt rewrites the cell the rectangle belongs to. The row is kept
    // and only the column changes.
    const CPimRect rect = cache.GetCell()->rect;
    cache.SetCurrentCellAt({cache.grid.ColumnLeft(tick), rect.top});
    Invalidate();
}

// Refuses a cell with two or more notes, as nothing says which one is meant. Once the note is
// removed, UpdateTarget has to drop the items, one of which still points at it.
bool CPatternMatrixEdit::DeleteNoteAtCurrentCell() {
    CCache& cache = *m_cache;
    if (!cache.CellHoldsOneNote()) {
        return false;
    }
    const CPimRect& rect = cache.GetCell()->rect;
    const CCache::CItem* item = cache.NoteItemAt({rect.left, rect.top}, true);
    CModel::CPatternModifier scope(CModel::GetInstance());
    if (!item || !scope.GetTarget()->RemoveNote(item->model->note)) {
        return false;
    }
    scope.SetChanged(true);
    UpdateTarget(*scope.GetTarget(), false, false);
    CPimCursor::GetInstance().ResetCursor();
    return true;
}

// Cases that break share the ending below, which records the code as the last play state and
// repaints. Cases that return leave that state alone, so a pattern or song event does not disturb
// the test made for event 15.
bool CPatternMatrixEdit::OnModelEvent(const CModelEvent& event, int a, int b) {
    (void)b;
    if (!m_cache) {
        return false;
    }
    CCache& cache = *m_cache;
    const PatternGrid::CGrid& grid = cache.grid;
    switch (event.code) {
    case CModelEvent::kStart:
        // The target is the last pixel row of the extent, so the view opens on the lowest rows.
        ScrollTo(0, Add(cache.extentHeight, -1), 1, cache.extentHeight, false, 0, true, false, false);
        return true;
    case CModelEvent::kSongRead:
        // The notes the selection held may be another song's.
        m_selection.Clear();
        Invalidate(nullptr);
        return false;
    case CModelEvent::kListening:
        Invalidate(nullptr);
        return false;
    case CModelEvent::kPatternRestored: {
        // Undo or Redo: a playing preview goes on, from its place, with the notes put back.
        const CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
        // Read before UpdateTarget so that they still describe the pattern as it was. A running
        // preview is restarted only if the measures differ; otherwise it just plays on.
        const std::int32_t oldMeasureTicks = cache.measureTicks;
        const std::int32_t oldLength = cache.lengthMeasures;
        UpdateTarget(CModel::GetInstance().GetWorkingPattern(), false, false);
        m_selection.FitTo(pattern);
        if (PreviewRuns() && (oldMeasureTicks != pattern.GetMeasureTicks() || oldLength != pattern.length)) {
            CDomain::GetInstance().StartPatternPreview(true);
        }
        Invalidate(nullptr);
        return true;
    }
    case CModelEvent::kPattern:
        // Unlike a restored pattern, this one starts afresh: preview stopped, play position at 0,
        // no selection, view at the top left. UpdateTarget would carry the current cell over by
        // its corner, so UnsetCell has to come after it. A negative a leaves the edit flag as it
        // is.
        m_selection.Clear();
        UpdateTarget(CModel::GetInstance().GetWorkingPattern(), true, true);
        cache.UnsetCell();
        SetCurrentItem(nullptr, false, false, false);
        if (a >= 0 && m_isEdit) {
            SetBufferValue(m_isEdit, 0);
        }
        ScrollToTopLeft();
        return true;
    case 12: {
        // The last tick is kept at 0 or more, so the clamp below has valid bounds even for an
        // empty pattern. The start then snaps to its column: with 12-tick cells, tick 29 starts at
        // 24.
        const std::int32_t last = std::max(0, grid.lengthTicks - 1);
        const std::int32_t tick = std::clamp(a, 0, last);
        const std::int32_t left = grid.ColumnLeft(tick);
        m_playStart = grid.CellTickAtX(left);
        if (ViewOptions::FollowsPlayPosition()) {
            ScrollTo(left, cache.scrollY, std::max(Add(left, 1), grid.ColumnRight(tick)), Add(cache.scrollY, 1), false,
                     0, true, false, true);
        }
        break;
    }
    case 13:
        // Starts from the first measure that UpdateVisibleRange counted as showing, not from the
        // exact left edge.
        m_playStart = m_visibleStart;
        m_playX = grid.TickX(m_playStart);
        break;
    case 14:
        m_playStart = 0;
        m_playX = 0;
        if (CPatternPreviewer* previewer = PatternPreviewer()) {
            previewer->SetStartTick(0);
            previewer->SetEndTick(0);
        }
        break;
    case 15:
        // The domain announces the new state before telling us: what counts is
        // whether a preview was already playing.
        if (m_lastPlayState != 15) {
            if (m_playStart == 0) {
                ScrollToTopLeft();
            }
            if (m_playStart != -1) {
                if (CPatternPreviewer* previewer = PatternPreviewer()) {
                    previewer->SetStartTick(m_playStart);
                    previewer->SetEndTick(0);
                }
            }
        }
        break;
    default:
        return false;
    }
    // Lets the next event 15 tell a fresh start from a repeat: after 12, 13 or 14 it sets the
    // previewer's start tick, after another 15 it does not.
    m_lastPlayState = event.code;
    Invalidate(nullptr);
    return true;
}

// ---- Input --------------------------------------------------------------------------------------------------

bool CPatternMatrixEdit::OnTimer(const CPimTimerInfo& timer) {
    // Placed before the test for a running preview, because the band has to follow the loop value
    // and the selection while nothing plays as well.
    SyncLoopRange();
    CPatternPreviewer* previewer = PatternPreviewer();
    CPreview* preview = CAudioAccess::GetInstance().GetPreview();
    if (m_cache && previewer && preview && previewer->IsRunning()) {
        CCache& cache = *m_cache;
        const PatternGrid::CGrid& grid = cache.grid;
        const std::int32_t frames = previewer->GetPlayPosition();
        // A negative position and the count-in both stay at 0. A sliced previewer counts from its
        // slice, so the slice's start is added: 50 ticks into a slice that begins at 384 is tick
        // 434.
        std::int64_t ticks = frames >= 0 && !previewer->IsCountingIn() ? preview->FramesToTicks(frames) : 0;
        if (previewer->IsSliced()) {
            ticks += previewer->GetSliceStart();
        }
        const std::int64_t last = std::max(0, grid.lengthTicks - 1);
        const std::int64_t tick = std::clamp<std::int64_t>(ticks, 0, last);
        const std::int32_t x = grid.TickX(tick);
        // Nothing is repainted until the position reaches another pixel, however often the timer
        // runs.
        if (x != m_playX) {
            const bool backwards = x < m_playX;
            m_playX = x;
            cache.UpdateVisible();
            if (ViewOptions::FollowsPlayPosition() && (x < cache.gridRect.left || x >= cache.gridRect.right)) {
                const std::int32_t cellWidth = std::max(1, grid.ColumnRight(tick) - grid.ColumnLeft(tick));
                // Leaves one column before the position when moving on and two after a jump back.
                // With 16-pixel columns, x = 1000 scrolls to 984, or to 968 if it went backwards.
                const std::int32_t left = Narrow(std::int64_t{x} - (backwards ? 2 : 1) * std::int64_t{cellWidth});
                ScrollTo(left, cache.scrollY, Add(left, 1), Add(cache.scrollY, 1), false, 0, false, false, true);
                CPimCursor::GetInstance().ResetCursor();
            }
            Invalidate(nullptr);
        }
    }
    return AFreeRectsControl::OnTimer(timer);
}

// The wheel is offered in turn to the velocity lane, the Ctrl zoom, the selection, the current
// cell's note and last the base. The first to take it ends the search, so the order decides which
// meaning wins where they overlap.
bool CPatternMatrixEdit::OnWheel(const CPimWheelInfo& wheel) {
    if (OnLaneWheel(wheel)) {
        return true;
    }
    if (m_cache && wheel.kind == 0 && (wheel.flags & kPimControlFlag) != 0 &&
        (m_cache->GetArea(ACache::kContents).Contains(wheel.point) ||
         m_cache->GetArea(ACache::kTop).Contains(wheel.point))) {
        // A notch a step; a part of a notch (a touchpad) does nothing.
        if (wheel.delta >= 1000.0 || wheel.delta <= -1000.0) {
            Zoom(wheel.delta > 0 ? EZoom::kIn : EZoom::kOut, wheel.point.x);
        }
        return true;
    }
    if (OnSelectionWheel(wheel)) {
        return true;
    }
    if (m_cache && wheel.kind == 0 && m_velocity) {
        CCache& cache = *m_cache;
        const CPimPoint content = cache.ToContent(wheel.point);
        const CCache::CItem* item = cache.NoteItemAt(content, true);
        // Equal rectangles mean that the pointer is over the current cell's own note. Over any
        // other note the wheel goes to the base, so turning it does not change notes that merely
        // pass under the pointer.
        if (item && cache.HasCell() && item->rect == cache.GetCell()->rect) {
            const std::int32_t step = PatternGrid::VelocityWheelStep(wheel.delta, (wheel.flags & 1u) != 0);
            const CPimValueDefinition& range = m_velocity->GetDefinition();
            // Added in 64 bits and then clamped to the value's own range. The note is not touched
            // here: the value is committed, and Refresh carries it into the pattern just as it
            // does for a typed number.
            const std::int64_t wanted = std::int64_t{m_velocity->GetInteger()} + step;
            SetBufferValue(m_velocity, Narrow(std::clamp<std::int64_t>(wanted, range.GetMinimum(), range.GetMaximum())));
            CommitBuffers();
            return true;
        }
    }
    return AFreeRectsControl::OnWheel(wheel);
}

// The selection is asked first, so Delete removes all of it and Shift+arrow extends it. Enter and
// Delete act on the current cell only when both the selection and the base have declined the key.
bool CPatternMatrixEdit::OnKey(const CPimKeyInfo& key) {
    if (OnSelectionKey(key)) {
        return true;
    }
    if (AFreeRectsControl::OnKey(key)) {
        return true;
    }
    if (key.kind != CPimKeyInfo::kDown || !m_cache) {
        return false;
    }
    if (key.code == kPimKeyEnter) {
        return InsertNoteAtCurrentCell(false);
    }
    if (key.code == kPimKeyDelete) {
        return DeleteNoteAtCurrentCell();
    }
    return false;
}

// Moves the current cell for Home, End and the arrows and scrolls to it. It returns the cell item,
// not a note, or null when no cell is set. fromItem has no part in it, since the walk goes from
// cell to cell and also over empty ones. A step that leaves the grid changes nothing.
AFreeRectsControl::AItem* CPatternMatrixEdit::FindNeighbour(std::int32_t keyCode, AItem* fromItem) {
    (void)fromItem;
    if (!m_cache) {
        return nullptr;
    }
    CCache& cache = *m_cache;
    const PatternGrid::CGrid& grid = cache.grid;
    CPimRect rect = kFreeRectsUnsetRect;
    if (keyCode == kPimKeyHome) {
        CPattern::CNote note;
        note.note = PatternGrid::kRows[PatternGrid::kHomeRow].note;
        rect = grid.CellRect(note);
    } else if (keyCode == kPimKeyEnd) {
        rect = grid.LastCellOfRow(PatternGrid::kEndRow);
    } else if (!cache.HasCell()) {
        if (keyCode != kPimKeyLeft && keyCode != kPimKeyRight) {
            return nullptr;
        }
        // Start from the note at the edge the walk comes from.
        const AItem* edge = cache.ItemAtEdge(keyCode == kPimKeyRight);
        // Items with an id below 2 are not notes; NoteItemAt and the drawing skip them in the same
        // way.
        if (!edge || edge->id < 2 || IsUnsetRect(edge->rect)) {
            return nullptr;
        }
        rect = edge->rect;
    } else {
        rect = cache.GetCell()->rect;
        // Left: the cell at the pixel before; right: the column after the one at the
        // cell's pixel (zoomed out, several columns share a pixel).
        const auto column = [&](std::int64_t c) {
            CPattern::CNote note;
            // The column number is 64 bits wide, so its product with the cell's ticks cannot
            // overflow before the clamp. CellRect then gives the rectangle for the current zoom.
            note.tick = static_cast<std::uint32_t>(std::clamp<std::int64_t>(c * grid.ticksPerCell, 0, INT32_MAX));
            note.note = PatternGrid::kRows[std::clamp(rect.top / grid.cellHeight, 0, PatternGrid::kRowCount - 1)].note;
            const CPimRect cell = grid.CellRect(note);
            rect.left = cell.left;
            rect.right = cell.right;
        };
        switch (keyCode) {
        case kPimKeyUp: rect.Offset(0, -grid.cellHeight); break;
        case kPimKeyDown: rect.Offset(0, grid.cellHeight); break;
        case kPimKeyLeft:
            if (rect.left > 0) {
                column(grid.ColumnAtX(rect.left - 1));
            } else {
                // Leads out of the grid on purpose: a left edge of -1 fails the test below, so the
                // cell stays where it is.
                rect.Offset(-1, 0);
            }
            break;
        case kPimKeyRight: column(std::int64_t{grid.ColumnAtX(rect.left)} + 1); break;
        default: break;
        }
    }
    const bool inside = !IsUnsetRect(rect) && rect.left >= 0 && rect.top >= 0 && rect.right <= grid.Width() &&
                        rect.bottom <= grid.Height();
    if (inside) {
        // Scrolling comes before SetCurrentCellAt, which accepts an empty cell only inside the
        // visible grid. The other way round, a step past the edge of the view would unset the cell
        // instead of moving it.
        if (!cache.HasCell() || rect != cache.GetCell()->rect) {
            ScrollTo(rect.left, rect.top, rect.right, rect.bottom, false, 0, true, false, false);
        }
        cache.SetCurrentCellAt({rect.left, rect.top});
    }
    return cache.HasCell() ? cache.GetCell() : nullptr;
}

void CPatternMatrixEdit::OnPressed(const CDragState& state) {
    if (!m_cache || IsUnsetPoint(state.press)) {
        return;
    }
    CCache& cache = *m_cache;
    // The press is in content coordinates and the areas are in view coordinates, hence the
    // conversion. A press on the right-hand area must not move the cell or drop the selection.
    if (cache.GetArea(ACache::kRight).Contains(cache.ToView(state.press))) {
        return;
    }
    OnSelectionPress(state);
}

// Begins a Ctrl stroke that paints or erases along one row. The flags are compared for equality,
// so Ctrl together with Shift does not start one. Once it has begun, OnMouse sends the events to
// ContinueRun until the button is released.
bool CPatternMatrixEdit::StartRun(const CPimMouseInfo& mouse) {
    if (!m_cache || mouse.flags != kPimControlFlag) {
        return false;
    }
    CCache& cache = *m_cache;
    if (!cache.GetArea(ACache::kContents).Contains(mouse.point)) {
        return false;
    }
    const CPimPoint content = cache.ToContent(mouse.point);
    CPimRect cell;
    CPattern::CNote note;
    if (cache.grid.cellWidth <= 0 || !cache.PointToNote(content, cell, note)) {
        return false;
    }
    if (!HasFocus()) {
        SetFocus(true);
    }
    cache.SetCurrentCellAt(content);
    // The first cell decides for the whole stroke. A cell with several notes is not empty, so it
    // starts an erasing stroke, although RunCell then leaves that cell alone.
    m_run = cache.IsCellEmpty() ? ERun::kPaint : ERun::kErase;
    m_runStopped = false;
    m_runTop = cell.top;
    m_runColumn = cache.grid.ColumnAtX(cell.left);
    SetCapture(true);
    RunCell(m_runColumn);
    Invalidate();
    return true;
}

// Walks column by column to the pointer: from column 3 to a pointer at 7 it runs 4, 5, 6 and 7,
// column 3 having been done already. Left of the grid counts as column 0. Past the right end the
// column still follows the pointer, while RunCell finds no cell there and does nothing.
void CPatternMatrixEdit::ContinueRun(CPimPoint viewPoint) {
    CCache& cache = *m_cache;
    const std::int32_t x = cache.ToContent(viewPoint).x;
    const std::int32_t column = x < 0 ? 0 : cache.grid.ColumnAtX(x);
    // Every cell between, however fast the pointer went.
    while (m_runColumn != column && !m_runStopped) {
        m_runColumn += column > m_runColumn ? 1 : -1;
        RunCell(m_runColumn);
    }
}

// Handles one cell of the stroke; false means that the stroke is over. A place off the grid is
// skipped without ending it, and painting passes over cells that are taken. Only a full pattern
// stops it, so the message appears once and not for each cell on the way.
bool CPatternMatrixEdit::RunCell(std::int32_t column) {
    CCache& cache = *m_cache;
    const CPimPoint point{cache.grid.ColumnX(column), m_runTop};
    CPimRect cell;
    CPattern::CNote note;
    if (m_runStopped || !cache.PointToNote(point, cell, note)) {
        return !m_runStopped;
    }
    // Has to come first, since the tests, the insert and the delete below all work on the current
    // cell.
    cache.SetCurrentCellAt(point);
    if (m_run == ERun::kPaint) {
        bool full = false;
        if (cache.IsCellEmpty() && !InsertNoteAtCurrentCell(false, &full) && full) {
            m_runStopped = true;
        }
    } else if (cache.CellHoldsOneNote()) {
        DeleteNoteAtCurrentCell();
    }
    Invalidate();
    return !m_runStopped;
}

// A running stroke takes all events until the button goes up. Otherwise the lane, a new Ctrl
// stroke, the listening switches and the ruler are asked in that order before the base, so a press
// that one of them takes does not move the current cell through OnPressed.
bool CPatternMatrixEdit::OnMouse(const CPimMouseInfo& mouse) {
    if (m_run != ERun::kNone) {
        // The release counts as a last move, so cells between the final move and the release are
        // not left out.
        if (mouse.kind == CPimMouseInfo::kMove || mouse.kind == CPimMouseInfo::kLeftUp) {
            ContinueRun(mouse.point);
        }
        if (mouse.kind == CPimMouseInfo::kLeftUp) {
            m_run = ERun::kNone;
            SetCapture(false);
            UpdateCellCursor(mouse.point);
        }
        return true;
    }
    if (OnLaneMouse(mouse)) {
        return true;
    }
    if (mouse.kind == CPimMouseInfo::kLeftDown && StartRun(mouse)) {
        return true;
    }
    std::int32_t row = 0;
    bool solo = false;
    if (mouse.kind == CPimMouseInfo::kLeftDown && m_cache && m_cache->ListenSwitchAt(mouse.point, row, solo)) {
        // For listening only: nothing of the pattern changes.
        CModel& model = CModel::GetInstance();
        const int note = PatternGrid::kRows[row].note;
        if (solo) {
            model.SetRowSoloed(note, !model.GetListening().IsSoloed(note));
        } else {
            model.SetRowMuted(note, !model.GetListening().IsMuted(note));
        }
        return true;
    }
    if (OnRulerMouse(mouse)) {
        return true;
    }
    const bool handled = AFreeRectsControl::OnMouse(mouse);
    if (mouse.kind == CPimMouseInfo::kMove && HasFocus()) {
        UpdateCellCursor(mouse.point);
    }
    return handled;
}

// Shows the note cursor over the current cell while that holds exactly one note. Otherwise it
// resets a cursor only if this control set it, so another owner's cursor is left alone.
void CPatternMatrixEdit::UpdateCellCursor(CPimPoint viewPoint) {
    if (!m_cache) {
        return;
    }
    CCache& cache = *m_cache;
    const CPimPoint content = cache.ToContent(viewPoint);
    if (cache.HasCell() && cache.GetCell()->rect.Contains(content) && cache.CellHoldsOneNote()) {
        CPimCursor::GetInstance().SetCursor(kNoteCursor, this);
    } else if (CPimCursor::GetInstance().GetOwner() == this) {
        CPimCursor::GetInstance().ResetCursor();
    }
}

void CPatternMatrixEdit::OnDragEnd(const CDragState& state, bool cancelled) {
    (void)cancelled;
    if (m_cache && !IsUnsetPoint(state.current)) {
        UpdateCellCursor(m_cache->ToView(state.current));
    }
}

void CPatternMatrixEdit::OnItemDoubleClick(const CItemClick& click) {
    (void)click;
    if (m_cache) {
        // The click's own point is not used: the note goes into the current cell, which the press
        // has already set, and a taken cell refuses it.
        InsertNoteAtCurrentCell(true);
    }
}

void CPatternMatrixEdit::OnItemRightClick(const CItemClick& click) {
    if (!m_cache) {
        return;
    }
    CCache& cache = *m_cache;
    cache.SetCurrentCellAt(click.point);
    if (!cache.HasCell()) {
        return;
    }
    Invalidate(nullptr);
    // One note in the cell enables deleting, an empty cell enables adding, and a cell with several
    // notes enables neither. The result is the entry's index; any other result does nothing.
    const std::int32_t chosen =
        ShowPopupMenuOfStrings({{kDeleteText, cache.CellHoldsOneNote()}, {kAddText, cache.IsCellEmpty()}});
    if (chosen == 0) {
        DeleteNoteAtCurrentCell();
    } else if (chosen == 1) {
        InsertNoteAtCurrentCell(false);
    }
}

// ---- Drawing ------------------------------------------------------------------------------------------------

void CPatternMatrixEdit::Draw(const CDrawInfo& drawInfo) {
    AFreeRectsControl::Draw(drawInfo);
    if (!m_cache || !IsOpen() || !drawInfo.IsVisible(GetRect())) {
        return;
    }
    DrawLoopRange(drawInfo);
    if (!PreviewRuns()) {
        return;
    }
    CCache& cache = *m_cache;
    CPimGraphDrawer* drawer = cache.GetDrawer();
    const CPimRect& ruler = cache.GetArea(ACache::kTop);
    // Converted through the ruler's own area, so the line moves with the horizontal scroll. It is
    // left out once it falls beside the ruler.
    const std::int32_t x = cache.ToView({m_playX, 0}, ACache::kTop).x;
    if (drawer && x >= ruler.left && x < ruler.right && ruler.Height() > 0) {
        DrawLine(*drawer, drawInfo, x, ruler.top, x, Add(ruler.bottom, -1), kPlayLineColor);
    }
}

void CPatternMatrixEdit::DrawOverlay(const CDrawInfo& drawInfo) {
    if (!m_cache) {
        return;
    }
    CCache& cache = *m_cache;
    CBitmapOperator& marker = cache.MarkerPicture();
    if (!marker.GetBitmap()) {
        return;
    }
    const std::int32_t left = PlayColumnLeft();
    // Zoomed out, the next column can begin on the same pixel. The lower limit of left + 2 keeps
    // the strip, which starts at left + 1, at least one pixel wide.
    const std::int32_t right = std::max(cache.grid.ColumnX(std::int64_t{cache.grid.ColumnAtX(left)} + 1), Add(left, 2));
    const CPimRect strip{Add(left, 1), cache.visibleRect.top, right, cache.visibleRect.bottom};
    if (!Meets(strip, cache.gridRect) || !Meets(strip, cache.visibleRect)) {
        return;
    }
    CClipScope clip(cache.GetDrawer(), drawInfo, cache.GetArea(ACache::kContents));
    marker.DrawFitted(drawInfo, cache.RectToView(strip), 0);
}

// ---- The cache ----------------------------------------------------------------------------------------------

CPatternMatrixEdit::CCache::CCache(const CFreeRectsAttributes& attributes, CPatternMatrixEdit& owner)
    : ACache(attributes), m_owner(owner), m_scriptBottom(attributes.embankmentBottom) {
    grid.lengthTicks = -1;
}

CPatternMatrixEdit::CCache::~CCache() {
    // m_acquired is set only when both pictures have been acquired, so bitmaps that ReadPictures
    // merely looked up are not released.
    for (CBitmapOperator* picture : {&m_notePicture, &m_markerPicture}) {
        if (picture->GetBitmap() && m_acquired) {
            picture->GetBitmap()->Release();
        }
    }
}

bool CPatternMatrixEdit::CCache::CreateResources(AFreeRectsControl& control) {
    if (!ACache::CreateResources(control)) {
        return false;
    }
    if (!m_notePicture.AcquireBitmap()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n",
                        control.GetTypeName().c_str(), control.GetFullName().c_str());
        return false;
    }
    if (!m_markerPicture.AcquireBitmap()) {
        // m_acquired is still false here and the destructor will release nothing, so the first
        // picture has to be given back at once.
        m_notePicture.GetBitmap()->Release();
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n",
                        control.GetTypeName().c_str(), control.GetFullName().c_str());
        return false;
    }
    m_acquired = true;
    return true;
}

std::int32_t CPatternMatrixEdit::CCache::NoteStates() const {
    const CPimStateBitmap* bitmap = m_notePicture.GetBitmap();
    return bitmap ? bitmap->GetStateCount() : 0;
}

std::unique_ptr<AFreeRectsControl::AItem> CPatternMatrixEdit::CCache::CreateItem(const AModelItem& modelItem,
                                                                                 std::int32_t index,
                                                                                 std::int32_t count) {
    (void)count;
    const auto& model = static_cast<const CModelItem&>(modelItem);
    const CPattern::CNote& note = *model.note;
    // The rectangle is worked out for the grid as it is now, which is why a new zoom or cell size
    // calls for a rebuild. The exact tick is stored beside it, since the rectangle tells only the
    // cell; DrawItem needs it to show a late note.
    auto item = std::make_unique<CItem>(grid.CellRect(note), index, model.GetId(), &model);
    item->pictureState = PatternGrid::VelocityToPictureState(note.velocity, NoteStates());
    item->tick = Narrow(note.tick);
    return item;
}

// Finishes a freshly built item list. The single flags are worked out from the notes' rectangles
// before the cell item is added, so the cell cannot count as a second note on its own place. The
// list owns the cell item; m_cell is only a pointer into it.
void CPatternMatrixEdit::CCache::OnRebuilt(Items& items, const ModelItems& modelItems) {
    (void)modelItems;
    std::vector<CPimRect> rects;
    rects.reserve(items.size());
    for (const auto& item : items) {
        rects.push_back(item->rect);
    }
    const std::vector<bool> single = PatternGrid::SingleCells(rects);
    for (std::size_t i = 0; i < items.size(); ++i) {
        static_cast<CItem&>(*items[i]).single = single[i];
    }
    auto cell = std::make_unique<CCell>(static_cast<std::int32_t>(items.size()));
    m_cell = cell.get();
    items.push_back(std::move(cell));
}

// Rebuilding replaces the cell item too, so its place is carried over as row and tick, which stay
// true when the zoom or cell size changes, as pixels would not. m_cell is cleared first so that
// nothing follows the old pointer meanwhile; OnRebuilt sets it again.
void CPatternMatrixEdit::CCache::Rebuild(const ModelItems& modelItems, bool keepSelection, bool keepCurrent) {
    const bool keep = keepSelection && HasCell();
    const std::int32_t row = keep ? m_cell->row : -1;
    const std::int64_t tick = keep ? m_cell->tick : -1;
    m_cell = nullptr;
    ACache::Rebuild(modelItems, keepSelection, keepCurrent);
    if (m_cell && keep) {
        m_cell->row = row;
        m_cell->tick = tick;
        PlaceCell();
    }
}

// Works out the rectangle from the kept row and tick for the present grid, then looks for the note
// there. The model stays null when the cell is empty or shared by several notes. A row or tick
// outside its range unsets the cell, which also protects the index into kRows.
void CPatternMatrixEdit::CCache::PlaceCell() {
    if (!m_cell) {
        return;
    }
    if (m_cell->row < 0 || m_cell->row >= PatternGrid::kRowCount || m_cell->tick < 0) {
        UnsetCell();
        return;
    }
    CPattern::CNote place;
    place.tick = static_cast<std::uint32_t>(std::min<std::int64_t>(m_cell->tick, INT32_MAX));
    place.note = PatternGrid::kRows[m_cell->row].note;
    m_cell->rect = grid.CellRect(place);
    const CItem* note = NoteItemAt({m_cell->rect.left, m_cell->rect.top}, true);
    m_cell->model = note ? note->model : nullptr;
}

// The reverse of PlaceCell: takes row and tick from the rectangle. With 20-pixel rows, a top of 60
// is row 3.
void CPatternMatrixEdit::CCache::KeepCellPlace() {
    if (!HasCell()) {
        return;
    }
    m_cell->row = m_cell->rect.top / std::max(1, grid.cellHeight);
    m_cell->tick = grid.CellTickAtX(m_cell->rect.left);
}

// The item stays in the list and only its place is cleared. Rectangle and kept place go together,
// or a later rebuild could bring the cell back.
void CPatternMatrixEdit::CCache::UnsetCell() {
    if (m_cell) {
        m_cell->rect = kFreeRectsUnsetRect;
        m_cell->model = nullptr;
        m_cell->row = -1;
        m_cell->tick = -1;
    }
}

void CPatternMatrixEdit::CCache::SetTimeSignature(const CPattern& pattern) {
    int num = 1;
    int den = 1;
    pattern.GetTimeSignature(&num, &den);
    numerator = std::max(1, num);
    // With this upper bound, beatTicks in SetRect comes out as at least 1: TicksPerWhole divided
    // by itself.
    denominator = std::clamp(den, 1, CPattern::TicksPerWhole);
}

void CPatternMatrixEdit::CCache::ComputeExtent(std::int32_t& width, std::int32_t& height) const {
    width = grid.Width();
    height = grid.Height();
}

// Works out beat, measure and pattern length, then the layout, then the zoom limits, each from the
// one before. If a whole note were 192 ticks, 4/4 would give 48-tick beats and 192-tick measures,
// and four of those a length of 768.
void CPatternMatrixEdit::CCache::SetRect(AFreeRectsControl& control) {
    const CPimValue* length = m_owner.m_length;
    lengthMeasures = std::max(0, length ? length->GetInteger() : CModel::GetInstance().GetWorkingPattern().length);
    beatTicks = CPattern::TicksPerWhole / denominator;
    measureTicks = numerator * beatTicks;
    grid.lengthTicks = Narrow(std::int64_t{measureTicks} * lengthMeasures);
    const std::int32_t r = grid.ticksPerCell;
    // Finer cells get finer marks: with 48-tick beats, cells of 24, 6, 3 and 1 ticks give steps of
    // 48, 24, 12 and 6. A very short beat can divide down to 0, which the next line lifts to 1
    // because DrawRuler divides by the step.
    rulerStep = r > 12 ? beatTicks : r > 4 ? beatTicks / 2 : r > 2 ? beatTicks / 4 : beatTicks / 8;
    rulerStep = std::max(1, rulerStep);
    // Starts from the script's own margin each time; adding the lane to the current value would
    // make the margin grow with every call. Layout comes after it so that the lane has its room,
    // and VisibleWidth below is asked only after Layout.
    m_attributes.embankmentBottom = m_scriptBottom + m_owner.LaneHeight();
    Layout(control.GetRect());
    // A pattern of another length, or a new GRID, may leave the zoom out of its range.
    const std::int64_t smallest = PatternGrid::SmallestZoom(grid, VisibleWidth());
    const std::int64_t zoom = std::clamp(grid.zoom, smallest, std::max(smallest, PatternGrid::LargestZoom(grid)));
    if (zoom != grid.zoom) {
        grid.zoom = zoom;
        // The item rectangles were made with the old zoom and have to be built again before the
        // base goes on.
        m_owner.RebuildItems(true, true);
    }
    ACache::SetRect(control);
    UpdateVisible();
}

// Works out from the scroll position what is in view: the content rectangle, the part of it the
// grid fills, and the measures. Drawing and SetCurrentCellAt call it before they use the results,
// so they do not work with those of an earlier scroll position.
void CPatternMatrixEdit::CCache::UpdateVisible() {
    visibleRect = {scrollX, scrollY, Narrow(std::int64_t{scrollX} + VisibleWidth()),
                   Narrow(std::int64_t{scrollY} + VisibleHeight())};
    gridRect.left = visibleRect.left;
    gridRect.top = visibleRect.top;
    // The extra pixel takes in the grid's closing line. With no scroll, a 640-pixel grid ends at
    // 641 in an 800-pixel view and at 500 in a 500-pixel one.
    gridRect.right = Narrow(std::int64_t{gridRect.left} + std::min<std::int64_t>(std::int64_t{grid.Width()} + 1,
                                                                                   VisibleWidth()));
    gridRect.bottom = visibleRect.bottom >= grid.Height() ? grid.Height() + 1 : visibleRect.bottom;
    rulerRect = RectToContent(GetArea(kTop), kTop);
    nameColumnRight = std::max(0, GetArea(kLeft).Width() - 1);
    const std::int32_t m = std::max(1, measureTicks);
    // firstMeasure counts from 0 and endMeasure is exclusive. With 192-tick measures, ticks 200 to
    // 500 in view give 200 / 192 = 1 and (500 + 191) / 192 = 3, so ticks 192 to 576. The clamp
    // keeps at least one measure in the range, even past the pattern's end.
    firstMeasure = std::max(0, grid.TickAtX(visibleRect.left) / m);
    const std::int64_t rightTick = grid.TickAtX(visibleRect.right);
    endMeasure = Narrow(std::clamp<std::int64_t>((rightTick + m - 1) / m, firstMeasure + 1,
                                                 std::max(lengthMeasures, firstMeasure + 1)));
    firstMeasureTick = Narrow(std::int64_t{firstMeasure} * m);
    endMeasureTick = Narrow(std::int64_t{endMeasure} * m);
}

// Finds the note whose rectangle holds the point. With single set, a point shared by two or more
// notes gives null, which is how deleting and changing velocity refuse a crowded cell; without it
// the last match is returned. The cell item is skipped, or the current cell would find itself.
const CPatternMatrixEdit::CCache::CItem* CPatternMatrixEdit::CCache::NoteItemAt(CPimPoint contentPoint,
                                                                               bool single) const {
    const CItem* found = nullptr;
    std::int32_t count = 0;
    for (const auto& item : m_items) {
        if (item.get() == m_cell || item->id < 2 || !item->rect.Contains(contentPoint)) {
            continue;
        }
        found = static_cast<const CItem*>(item.get());
        ++count;
    }
    return count > 1 && single ? nullptr : found;
}

// Not the opposite of CellHoldsOneNote: a cell with two notes is neither, and an unset cell
// answers false to both.
bool CPatternMatrixEdit::CCache::IsCellEmpty() const {
    return HasCell() && !NoteItemAt({m_cell->rect.left, m_cell->rect.top}, false);
}

bool CPatternMatrixEdit::CCache::CellHoldsOneNote() const {
    return HasCell() && NoteItemAt({m_cell->rect.left, m_cell->rect.top}, true) != nullptr;
}

bool CPatternMatrixEdit::CCache::PointToNote(CPimPoint contentPoint, CPimRect& cell, CPattern::CNote& note) const {
    return grid.CellAt(contentPoint, cell, note);
}

// Puts the current cell on the single note at the point, else on the grid cell there, else unsets
// it. The second case also covers a cell with several notes, which then has no model. A place
// without a single note counts only inside the visible grid. The base is then told, and the note's
// velocity is published.
void CPatternMatrixEdit::CCache::SetCurrentCellAt(CPimPoint contentPoint) {
    if (!m_cell) {
        return;
    }
    UpdateVisible();
    if (const CItem* note = NoteItemAt(contentPoint, true)) {
        m_cell->rect = note->rect;
        m_cell->model = note->model;
        m_cell->row = note->rect.top / std::max(1, grid.cellHeight);
        // A note that is late in its cell still gives the cell's first tick: tick 29 with 12-tick
        // cells becomes 29 / 12 * 12 = 24.
        m_cell->tick = std::int64_t{note->tick} / grid.ticksPerCell * grid.ticksPerCell;
    } else {
        CPimCursor::GetInstance().ResetCursor();
        CPimRect rect;
        CPattern::CNote place;
        if (gridRect.Contains(contentPoint) && PointToNote(contentPoint, rect, place)) {
            m_cell->rect = rect;
            m_cell->row = PatternGrid::RowOfNote(place.note);
            m_cell->tick = place.tick;
        } else {
            m_cell->rect = kFreeRectsUnsetRect;
            m_cell->row = -1;
        }
        m_cell->model = nullptr;
    }
    m_owner.SetCurrentItem(HasCell() ? m_cell : nullptr, false, false, true);
    // m_seenVelocity is set before the value, so the refresh that follows the commit sees no
    // change and does not take this for typing. -1 is published when the cell has no single note.
    // During Refresh nothing is written, since that is when the value is being read.
    if (!m_owner.m_syncing && m_owner.m_velocity) {
        m_owner.m_seenVelocity = HasCell() && m_cell->model ? m_cell->model->note->velocity : -1;
        SetBufferValue(m_owner.m_velocity, m_owner.m_seenVelocity);
        CommitBuffers();
    }
}

// Draws the current cell's cross and the grid before the notes.
bool CPatternMatrixEdit::CCache::DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip) {
    (void)skip;
    UpdateVisible();
    DrawGrid(drawInfo);
    if (!m_notePicture.GetBitmap()) {
        m_owner.DrawSelection(drawInfo);
        DrawCurrentCellFrame(drawInfo);
        return true;
    }
    CClipScope clip(m_drawer.get(), drawInfo, GetArea(kContents));
    // Wider than the grid's visible part by one cell on the left, so that a note partly scrolled
    // out is still drawn.
    const CPimRect reach{gridRect.left - grid.cellWidth, gridRect.top, gridRect.right, gridRect.bottom};
    // Zoomed out, many notes fall on one pixel of a row: each pixel is marked once and the
    // marks of a row drawn as runs, so a repaint costs what the view shows, not what the
    // pattern holds.
    const bool narrow = grid.ColumnX(1) - grid.ColumnX(0) < kNarrowCell;
    const std::int32_t width = std::max(0, gridRect.right - gridRect.left);
    // One flag for each row and visible pixel column: 800 pixels and twelve rows make 9600,
    // however many notes there are. It stays empty in the normal view, where the loop over the
    // rows does not run.
    std::vector<bool> drawn(narrow ? static_cast<std::size_t>(width) * PatternGrid::kRowCount : 0);
    for (const auto& item : m_items) {
        if (item.get() == m_cell || item->id < 2) {
            continue;
        }
        const auto& note = static_cast<const CItem&>(*item);
        // Notes at or past the pattern's end can be among the items and are not shown.
        if (note.tick >= grid.lengthTicks || !Meets(note.rect, reach)) {
            continue;
        }
        if (narrow) {
            const std::int32_t column = note.rect.left - gridRect.left;
            const std::int32_t row = note.rect.top / std::max(1, grid.cellHeight);
            // reach begins left of gridRect, so a note can pass the test above and still have a
            // negative column here.
            if (column < 0 || column >= width || row < 0 || row >= PatternGrid::kRowCount) {
                continue;
            }
            const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(column);
            drawn[at] = true;
            continue;
        }
        DrawItem(drawInfo, focused, note, kNormal, RectToView(note.rect), CClip{}, false);
    }
    // Zoomed out, the notes of a row on neighbouring pixels are one bar: a run of pixels a rectangle,
    // all of them filled in one call.
    std::vector<CPimRect> runs;
    for (std::int32_t row = 0; narrow && m_drawer && row < PatternGrid::kRowCount; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (std::int32_t column = 0; column < width;) {
            if (!drawn[first + static_cast<std::size_t>(column)]) {
                ++column;
                continue;
            }
            // Runs have an exclusive right end: marked pixels 5, 6, 7 and 9 give 5 to 8 and 9 to
            // 10.
            const std::int32_t start = column;
            while (column < width && drawn[first + static_cast<std::size_t>(column)]) {
                ++column;
            }
            const CPimRect run = RectToView({gridRect.left + start, row * grid.cellHeight, gridRect.left + column,
                                             (row + 1) * grid.cellHeight});
            // Keeps the bar off the row's lines. A row from 40 to 60 gives a bar from 42 to 59;
            // rows of 4 pixels or less have no room to spare and are filled whole.
            const std::int32_t inset = run.Height() > 4 ? 2 : 0;
            AddRectClipped(runs, {run.left, Add(run.top, inset), run.right, Add(run.bottom, 1 - inset)},
                           GetArea(kContents));
        }
    }
    if (!runs.empty()) {
        m_drawer->FillRects(drawInfo, runs, kNarrowNoteColor);
    }
    // Drawn after the notes, and the cell's frame last, so both stay visible on top.
    m_owner.DrawSelection(drawInfo);
    DrawCurrentCellFrame(drawInfo);
    return true;
}

// On the grid lines around the cell, which no note covers: the note inside
// shows whole, and an empty cell shows only the cross's colour.
void CPatternMatrixEdit::CCache::DrawCurrentCellFrame(const CDrawInfo& drawInfo) {
    if (!m_drawer || !HasCell()) {
        return;
    }
    const CPimRect& cell = m_cell->rect;
    DrawFrameClipped(*m_drawer, drawInfo, RectToView({cell.left, cell.top, Add(cell.right, 1), Add(cell.bottom, 1)}),
                     kCellColor, &GetArea(kContents));
}

void CPatternMatrixEdit::CCache::DrawGrid(const CDrawInfo& drawInfo) {
    CPimValue* velocity = m_owner.m_velocity;
    m_owner.PublishSelectionVelocity();
    if (!HasCell() && !m_owner.m_selection.IsActive()) {
        // The test against -1 keeps an ordinary repaint from committing the value again each time.
        // m_seenVelocity goes first, so the refresh that follows does not read -1 as typed.
        if (velocity && velocity->GetInteger() != -1) {
            m_owner.m_seenVelocity = -1;
            SetBufferValue(velocity, -1);
            CommitBuffers();
        }
    }
    if (!m_drawer) {
        return;
    }
    const CPimRect& contents = GetArea(kContents);
    if (HasCell()) {
        const CPimRect& cell = m_cell->rect;
        DrawRectClipped(*m_drawer, drawInfo, RectToView({gridRect.left, cell.top, gridRect.right, cell.bottom}),
                        kCrossColor, &contents);
        DrawRectClipped(*m_drawer, drawInfo, RectToView({cell.left, gridRect.top, cell.right, gridRect.bottom}),
                        kCrossColor, &contents);
    }
    CClipScope clip(m_drawer.get(), drawInfo, contents);
    const std::int32_t h = grid.cellHeight;
    // Begins at the first row line at or below the upper edge: a top of 50 with 20-pixel rows
    // gives (50 + 19) / 20 * 20 = 60.
    for (std::int64_t y = (std::int64_t{gridRect.top} + h - 1) / h * h; y < gridRect.bottom; y += h) {
        const CPimPoint a = ToView({gridRect.left, static_cast<std::int32_t>(y)});
        const CPimPoint b = ToView({Add(gridRect.right, -1), static_cast<std::int32_t>(y)});
        DrawLine(*m_drawer, drawInfo, a.x, a.y, b.x, b.y, kLineColor);
    }
    // A line at every cell; zoomed out, at every beat or run of measures far enough apart.
    const std::int64_t m = std::max(1, measureTicks);
    const bool cells = grid.ColumnX(1) - grid.ColumnX(0) >= kNarrowCell;
    const std::int64_t step =
        cells ? grid.ticksPerCell : PatternGrid::RulerLabelStep(grid, measureTicks, beatTicks, true, kNarrowCell);
    // The lines stand apart: those of one colour are filled in one call.
    const std::int64_t firstTick = std::max(0, grid.TickAtX(gridRect.left));
    std::vector<CPimRect> measureLines;
    std::vector<CPimRect> otherLines;
    // Starts at the line at or before the left edge, which may lie outside the view and is then
    // skipped. Only x ends the loop, so step has to be above 0.
    for (std::int64_t t = firstTick / step * step;; t += step) {
        const std::int32_t x = grid.TickX(t);
        if (x >= gridRect.right) {
            break;
        }
        if (x < gridRect.left) {
            continue;
        }
        const CPimPoint a = ToView({x, gridRect.top});
        const CPimPoint b = ToView({x, Add(gridRect.bottom, -1)});
        (t % m == 0 ? measureLines : otherLines).push_back({a.x, a.y, Add(a.x, 1), Add(b.y, 1)});
    }
    m_drawer->FillRects(drawInfo, measureLines, kMeasureColor);
    m_drawer->FillRects(drawInfo, otherLines, kLineColor);
}

bool CPatternMatrixEdit::CCache::DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item,
                                          std::int32_t kind, const CPimRect& viewRect, const CClip& clip,
                                          bool dragging) {
    (void)focused, (void)kind, (void)clip, (void)dragging;
    CPimStateBitmap* bitmap = m_notePicture.GetBitmap();
    // Ids below 2 and the cell item have no picture. They count as drawn, and the cast below is
    // made for real notes only.
    if (!bitmap || item.id < 2 || &item == m_cell) {
        return true;
    }
    const auto& note = static_cast<const CItem&>(item);
    if (viewRect.Width() < kNarrowCell) {
        // Too narrow for the picture: a bar off the row's lines.
        if (m_drawer) {
            const std::int32_t inset = viewRect.Height() > 4 ? 2 : 0;
            DrawRectClipped(*m_drawer, drawInfo,
                            {viewRect.left, Add(viewRect.top, inset), Add(viewRect.left, 1),
                             Add(viewRect.bottom, 1 - inset)},
                            kNarrowNoteColor, &GetArea(kContents));
        }
        return true;
    }
    // A cell shared by several notes shows the bitmap's last state, not the velocity of any one of
    // them. With ten states that is state 9.
    const std::int32_t state = note.single ? note.pictureState : std::max(0, NoteStates() - 1);
    // The picture stays inside its cell, off the grid lines, so that narrow
    // cells do not pile notes on each other and the current cell's frame never
    // covers one; a picture larger than that is cut down to its corners.
    const CPimRect room{Add(viewRect.left, kPictureInset.x), Add(viewRect.top, kPictureInset.y), viewRect.right,
                        viewRect.bottom};
    const CPimSize size = bitmap->GetStateSize();
    if (size.cx <= room.Width() && size.cy <= room.Height()) {
        bitmap->Draw(drawInfo, {room.left, room.top}, state);
    } else if (room.Width() > 0 && room.Height() > 0) {
        m_notePicture.DrawInRect(drawInfo,
                                 {room.left, room.top, Add(room.left, std::min(size.cx, room.Width())),
                                  Add(room.top, std::min(size.cy, room.Height()))},
                                 state);
    }
    // A note later than its cell's first tick (swung, humanized, moved by ticks) shows where
    // it sits: a line at its tick across the picture, so that a swing is seen on the grid.
    const std::int32_t late = grid.TickX(note.tick) - grid.ColumnLeft(note.tick);
    if (m_drawer && late > 0 && late < viewRect.Width()) {
        DrawRectClipped(*m_drawer, drawInfo,
                        {Add(viewRect.left, late), room.top, Add(viewRect.left, late + 1),
                         Add(room.top, std::min(size.cy, room.Height()))},
                        kNarrowNoteColor, &GetArea(kContents));
    }
    return true;
}

bool CPatternMatrixEdit::CCache::DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index) {
    // The base paints the area first, and the names, ruler or lane go on top. Areas not named
    // below keep the base's drawing alone.
    ACache::DrawArea(drawInfo, focused, index);
    if (index == kLeft) {
        DrawInstrumentNames(drawInfo);
    } else if (index == kTop) {
        DrawRuler(drawInfo);
    } else if (index == kBottom) {
        m_owner.DrawLane(drawInfo);
    } else if (index == kBottomLeft) {
        m_owner.DrawLaneCaption(drawInfo);
    }
    return true;
}

void CPatternMatrixEdit::CCache::DrawInstrumentNames(const CDrawInfo& drawInfo) {
    const CPimRect& area = GetArea(kLeft);
    if (area.Width() < 1 || area.Height() < 1) {
        return;
    }
    CClipScope clip(m_drawer.get(), drawInfo, area);
    const std::int32_t h = grid.cellHeight;
    // Refresh takes no cell height below 1, which this division relies on. -1 matches no row, so
    // without a current cell no name is highlighted.
    const std::int32_t currentRow = HasCell() ? m_cell->rect.top / h : -1;
    for (std::int32_t row = 0; row < PatternGrid::kRowCount; ++row) {
        const CPimPoint top = ToView({0, row * h}, kLeft);
        const std::int32_t bottom = Add(top.y, h);
        const std::int32_t right = Add(top.x, Add(nameColumnRight, 1));
        if (top.y >= area.bottom || bottom <= area.top) {
            continue;
        }
        if (m_drawer) {
            if (row == currentRow) {
                DrawRectClipped(*m_drawer, drawInfo, {top.x, top.y, right, bottom},
                                kCurrentNameColor, &area);
            }
            DrawLine(*m_drawer, drawInfo, top.x, top.y, Add(right, -1), top.y, kLineColor);
        }
        if (m_textWriter) {
            m_textWriter->Draw(drawInfo, {Add(top.x, 2), Add(top.y, 1), right, bottom},
                               PatternGrid::kRows[row].name);
        }
        const CListening& listening = CModel::GetInstance().GetListening();
        const int note = PatternGrid::kRows[row].note;
        for (const bool solo : {false, true}) {
            // The same rectangle serves ListenSwitchAt, so what is drawn and what can be clicked
            // stay together.
            const CPimRect box = ListenSwitchRect(row, solo);
            if (m_drawer && (solo ? listening.IsSoloed(note) : listening.IsMuted(note))) {
                DrawRectClipped(*m_drawer, drawInfo, box, solo ? kSoloOnColor : kMuteOnColor, &area);
            }
            if (m_drawer) {
                DrawFrameClipped(*m_drawer, drawInfo, box, kSwitchFrameColor, &area);
            }
            if (m_textWriter) {
                m_textWriter->Draw(drawInfo, {Add(box.left, 3), box.top, box.right, box.bottom}, solo ? "S" : "M");
            }
        }
    }
}

// Places the two switches at the right end of the name column, solo outermost and mute one pixel
// further in. If kSwitchWidth were 12 and nameColumnRight 100, solo would span 87 to 99 and mute
// 74 to 86. Rows of 6 pixels or less get no gap above and below.
CPimRect CPatternMatrixEdit::CCache::ListenSwitchRect(std::int32_t row, bool solo) const {
    const std::int32_t h = grid.cellHeight;
    const CPimPoint top = ToView({0, row * h}, kLeft);
    const std::int32_t right = Add(top.x, nameColumnRight - 1 - (solo ? 0 : kSwitchWidth + 1));
    const std::int32_t inset = h > 6 ? 2 : 0;
    return {Add(right, -kSwitchWidth), Add(top.y, inset), right, Add(top.y, h - inset)};
}

bool CPatternMatrixEdit::CCache::ListenSwitchAt(CPimPoint viewPoint, std::int32_t& row, bool& solo) const {
    const std::int32_t h = grid.cellHeight;
    // A row scrolled half out of view still has a full switch rectangle, so the point is first
    // tested against the area itself. row and solo are written only on a hit.
    if (h <= 0 || !GetArea(kLeft).Contains(viewPoint)) {
        return false;
    }
    for (std::int32_t r = 0; r < PatternGrid::kRowCount; ++r) {
        for (const bool s : {false, true}) {
            if (ListenSwitchRect(r, s).Contains(viewPoint)) {
                row = r;
                solo = s;
                return true;
            }
        }
    }
    return false;
}

void CPatternMatrixEdit::CCache::DrawRuler(const CDrawInfo& drawInfo) {
    const CPimRect& area = GetArea(kTop);
    if (area.Width() >= 1 && area.Height() >= 1) {
        CClipScope clip(m_drawer.get(), drawInfo, area);
        const std::int32_t bottom = area.bottom;
        const std::int32_t r = grid.ticksPerCell;
        const std::int64_t m = std::max(1, measureTicks);
        const std::int64_t beat = std::max(1, beatTicks);
        // Cells of 64 ticks or more show measures only, in the marks as well as in the labels.
        const bool beats = r < 64;
        const auto spacing = [this](std::int64_t ticks) { return grid.TickX(ticks) - grid.TickX(0); };
        // The marks at every ruler step, thinned to beats or runs of measures when they crowd.
        const std::int64_t markStep = spacing(rulerStep) >= kNarrowCell
                                          ? rulerStep
                                          : PatternGrid::RulerLabelStep(grid, measureTicks, beatTicks, beats, kNarrowCell);
        const std::int64_t left = std::max(0, grid.TickAtX(ToContent({area.left, 0}, kTop).x));
        std::vector<CPimRect> marks;  // apart from each other: filled in one call
        // Begins at the mark at or before the left edge. endMeasureTick is included, so the line
        // that closes the last measure gets its mark too.
        for (std::int64_t t = left / markStep * markStep; t <= endMeasureTick; t += markStep) {
            const std::int32_t x = ToView({grid.TickX(t), 0}, kTop).x;
            if (x >= area.right) {
                break;
            }
            // Stands for no mark at this tick. Measures get 8 pixels, beats 5 and other steps 2.
            std::int32_t markTop = INT32_MIN;
            if (t % m == 0) {
                markTop = Add(bottom, -8);
            } else if (beats) {
                markTop = Add(bottom, t % beat == 0 ? -5 : -2);
            }
            if (markTop != INT32_MIN && x >= m_controlRect.left && x < m_controlRect.right && markTop < bottom) {
                marks.push_back({x, markTop, Add(x, 1), bottom});
            }
        }
        if (m_drawer) {
            m_drawer->FillRects(drawInfo, marks, kMeasureColor);
        }
        if (m_textWriter) {
            // The labels never meet: each as wide as the widest of its kind, with a gap.
            const Platform::IFont* font = m_textWriter->GetFont();
            const auto width = [font](const std::string& text) {
                constexpr std::int32_t kGap = 4;
                constexpr std::int32_t kCharWidth = 5;  // without a font to measure
                return (font ? font->MeasureWidth(text) : static_cast<std::int32_t>(text.size()) * kCharWidth) + kGap;
            };
            const std::string last = std::to_string(std::max(1, lengthMeasures));
            const std::string lastBeat = last + ":" + std::to_string(std::max(1, numerator));
            std::int64_t labelStep = 0;
            int kind = 0;  // 2 measure:beat:tick, 1 measure:beat, 0 measure
            // The finest labels that fit are chosen. The widest possible text is measured: with 16
            // measures, 4 beats and 48 ticks a beat that is 16:4:47. If a ruler step has no room
            // for it, beats are tried and then whole measures.
            if (beats && rulerStep % beat != 0 &&
                spacing(rulerStep) >= width(lastBeat + ":" + std::to_string(beat - 1))) {
                labelStep = rulerStep;
                kind = 2;
            } else {
                labelStep = PatternGrid::RulerLabelStep(grid, measureTicks, beatTicks, beats,
                                                        std::max(width(lastBeat), width(last)));
                kind = beats && labelStep % m != 0 ? 1 : 0;
                // When the step turns out to be whole measures, it is worked out again for the
                // shorter text without a beat, which can allow labels closer together.
                if (!beats || kind == 0) {
                    labelStep = PatternGrid::RulerLabelStep(grid, measureTicks, beatTicks, false, width(last));
                }
            }
            const std::int32_t room = std::max(1, spacing(labelStep));
            for (std::int64_t t = left / labelStep * labelStep; t <= endMeasureTick; t += labelStep) {
                const std::int32_t x = ToView({grid.TickX(t), 0}, kTop).x;
                if (x >= area.right) {
                    break;
                }
                char label[48] = "";
                // Measures and beats are counted from 1 and ticks from 0. With 192-tick measures
                // and 48-tick beats, tick 300 is 2:3:12.
                const long measure = static_cast<long>(t / m) + 1;
                const long beatNumber = static_cast<long>((t % m) / beat) + 1;
                if (kind == 2) {
                    std::snprintf(label, sizeof label, "%ld:%ld:%ld", measure, beatNumber, static_cast<long>(t % beat));
                } else if (kind == 1) {
                    std::snprintf(label, sizeof label, "%ld:%ld", measure, beatNumber);
                } else {
                    std::snprintf(label, sizeof label, "%ld", measure);
                }
                m_textWriter->Draw(drawInfo, {x, area.top, Narrow(std::int64_t{x} + room), Add(area.top, grid.cellHeight)},
                                   label);
            }
        }
    }
    // Stands outside the size test, so the value is kept up even when the ruler has no room. It is
    // written only when it differs, or each repaint would commit it again.
    if (CPimValue* visible = m_owner.m_visibleMeasure; visible && visible->GetInteger() != firstMeasure + 1) {
        SetBufferValue(visible, firstMeasure + 1);
        CommitBuffers();
    }
}

bool CPatternMatrixEdit::CCache::DrawForeground(const CDrawInfo& drawInfo, bool focused) {
    if (!m_drawer) {
        return true;
    }
    // One frame round the names, ruler, grid and lane together, cut off at the control's own
    // rectangle. Focus changes only its colour.
    const CPimRect frame{GetArea(kTopLeft).left, GetArea(kTopLeft).top, Add(GetArea(kContents).right, 2),
                         Add(GetArea(kBottom).top, m_owner.LaneHeight())};
    DrawFrameClipped(*m_drawer, drawInfo, frame, focused ? kFocusFrameColor : kLineColor, &m_controlRect);
    return true;
}
