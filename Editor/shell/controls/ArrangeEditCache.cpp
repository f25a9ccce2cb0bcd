/*
 * Builds the step rectangles of an arrangement, maps clicks and drags onto them, and paints them
 * with their row headers and measure ruler. CreateItem turns a model step into an item with its
 * texts ready for display, and painting goes from DrawItem to DrawStep and on to DrawStepPiece.
 * ComputeDragTarget keeps the prospective result of a drag in m_pending. Two shared feedback
 * objects shift the steps on display, one from that pending result and the other from a target of
 * its own, and the stored item rects stay as they were. Resize shifts enter in ToView, move shifts
 * in DrawStep.
 */
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimTextWriter.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr CPimColor kMeasureLine{0xF100, 0x8A00, 0x3E00};
constexpr CPimColor kSeparator{0xF100, 0x8A00, 0x3E00};
constexpr CPimColor kCellFrame{0xCF00, 0x6800, 0x4300};
constexpr CPimColor kPlayLine{0xFF00, 0xB300, 0x7500};
constexpr CPimColor kFocusedFrame{0xFF00, 0xE000, 0xB000};
constexpr CPimColor kPlaceLeft{0xE000, 0xE000, 0xE000};
constexpr CPimColor kPatternEnd{0xFB00, 0xAE00, 0x2F00};

// Vertical offsets count from the step's top for the first three rows. RowTop and RowBottom turn
// them into real offsets, so read them through those two.
struct CRow {
    const char* header;
    std::int32_t top;
    std::int32_t bottom;  // from the item's bottom when negative or zero
    // An upper limit: GetRowRect cuts it down to the width of a narrower step.
    std::int32_t cellWidth;
};
// The last row sits at the step's bottom.
constexpr CRow kRows[4] = {{"PATTERN", 4, 16, 33}, {"TEMPO", 24, 36, 33}, {"TIME SIG.", 44, 56, 33}, {"STEP", -20, 0, 43}};

// The row index decides, not the sign of the offset. With an item height of 90 the last row spans
// 70 to 90, while row 1 stays at 24 to 36, so a taller item only widens the space above the last
// row.
std::int32_t RowTop(std::int32_t row, std::int32_t itemHeight) {
    return row == 3 ? itemHeight + kRows[3].top : kRows[row].top;
}
std::int32_t RowBottom(std::int32_t row, std::int32_t itemHeight) {
    return row == 3 ? itemHeight + kRows[3].bottom : kRows[row].bottom;
}

// Rects that merely touch do not meet, and an empty rect meets nothing, because the comparison is
// strict: 0 to 40 and 40 to 80 share no column.
bool Meets(const CPimRect& a, const CPimRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Whether a piece or cell of a step is drawn. One that only meets the control is
// drawn cut to it, or a step running past the edge would seem to end at the last
// whole measure; without a drawer nothing cuts, so only whole ones are drawn then.
bool Shown(const CPimRect& control, const CPimRect& r, bool canCut) { return RectHitTest(control, r, !canCut); }

// The cast is unchecked, so the item must be one that CreateItem of this cache class made.
std::int32_t StartOf(const AFreeRectsControl::AItem& item) {
    return static_cast<const CArrangeEdit::CCache::CItem&>(item).entry.start;
}

// Move gaps grow with the animation's rate up to a quarter cell per side.
std::int32_t Gap(std::int32_t cellWidth, std::int32_t rate) {
    // At rate 100 a cell width of 40 gives 10 pixels, a quarter. The product is formed in 64 bits
    // so that a large cell width cannot overflow before the division.
    return static_cast<std::int32_t>(std::int64_t{cellWidth} * rate / 400);
}

}  // namespace

// Feedback animators.

CInnerItemFeedbacker& CInnerItemFeedbacker::GetInstance() {
    // One object serves every cache in the program, so drag state left in it would show in the
    // next control that draws.
    static CInnerItemFeedbacker feedbacker;
    return feedbacker;
}

void CInnerItemFeedbacker::Restart() {
    U::CTimerRateChanger::Restart();
    active = true;
}

// Clears the target and the dragged rect only; the timer rate of the base class is not touched
// here.
void CInnerItemFeedbacker::Reset() {
    shift = 0;
    targetMeasure = 0;
    active = false;
    draggedRect = kFreeRectsUnsetRect;
    resizing = false;
}

// Shifts a step sideways to show what the pending drag would do. A resize moves the later steps by
// the full change at once, while a move opens a gap that widens with the animation rate.
CPimRect CInnerItemFeedbacker::GetOffsetRect(const CArrangeEdit::CCache& cache, const AFreeRectsControl::AItem& item,
                                             const CPimRect& rect, bool isResize) const {
    const ArrangeDrag::CPending& pending = cache.GetPending();
    // A pending value of zero means no change, so every step stays in place.
    if (pending.value == 0) {
        return rect;
    }
    const std::int32_t start = StartOf(item);
    if (isResize) {
        // The steps after the resized one make room; the resized step stays
        // where it is (its dragged copy already shows the new length).
        if (start > pending.measure) {
            // With cells 40 wide and a pending value of 2, the later steps go 80 pixels right; a
            // negative value pulls them left.
            const auto dx = static_cast<std::int32_t>(std::int64_t{pending.value} * cache.cellWidth);
            return OffsetRect(rect, dx, 0);
        }
        return rect;
    }
    // Steps before the target measure go left and those from it onwards go right, so the opening
    // at the target is two gaps wide.
    const std::int32_t g = Gap(cache.cellWidth, GetRate());
    return OffsetRect(rect, start < pending.measure ? -g : g, 0);
}

CDragItemFeedbacker& CDragItemFeedbacker::GetInstance() {
    static CDragItemFeedbacker feedbacker;
    return feedbacker;
}

void CDragItemFeedbacker::Reset() {
    targetId = 0;
    targetStart = -1;
    insert = false;
}

// Same opening as for a move inside the control, but driven by this object's own target. Either an
// id of 0 or a start of -1 means that there is no target, and then nothing shifts.
CPimRect CDragItemFeedbacker::GetOffsetRect(const CArrangeEdit::CCache& cache, const AFreeRectsControl::AItem& item,
                                            const CPimRect& rect) const {
    if (targetId == 0 || targetStart == -1) {
        return rect;
    }
    const std::int32_t g = Gap(cache.cellWidth, GetRate());
    return OffsetRect(rect, StartOf(item) < targetStart ? -g : g, 0);
}

// Items.

void CArrangeEdit::CCache::CItem::GetInnerRect(CPimRect& inner, const CPimRect& r) const {
    // Leaves 4 pixels free on each side, yet stays at least one pixel wide: a rect from 10 to 14
    // gives 14 to 15 instead of a reversed one.
    inner = {CPimRect::PimWrapAdd(r.left, 4), r.top,
             std::max(CPimRect::PimWrapAdd(r.left, 5), CPimRect::PimWrapAdd(r.right, -4)), r.bottom};
}

void CArrangeEdit::CCache::CItem::AppendTip(std::vector<std::string>& lines) const {
    char text[96];
    // Starts count from 0 and the text from 1. A step with start 4 and 3 measures reads "5 - 7":
    // the first number needs the added 1, while start plus count already is the last measure.
    const int first = entry.start + 1;
    if (entry.measureCount == 1) {
        std::snprintf(text, sizeof text, "[%s] measure %d", stepText.c_str(), first);
    } else {
        std::snprintf(text, sizeof text, "[%s] measure %d - %d", stepText.c_str(), first,
                      static_cast<int>(entry.start) + entry.measureCount);
    }
    lines.emplace_back(text);
    lines.push_back("pattern : " + patternText);
    lines.push_back("tempo   : " + tempoText);
    lines.push_back("time sig: " + timeSigText);
}

// The cache.

CArrangeEdit::CCache::CCache(const CFreeRectsAttributes& attributes, CArrangeEdit& owner, std::int32_t cellWidth,
                             std::int32_t itemHeight)
    : ACache(attributes), cellWidth(cellWidth), itemHeight(itemHeight), m_owner(owner) {}

CArrangeEdit::CCache::~CCache() = default;

// The cache takes ownership, and the picture it held before is destroyed.
void CArrangeEdit::CCache::SetItemPicture(std::unique_ptr<CBitmapOperator> picture) {
    m_itemPicture = std::move(picture);
}

bool CArrangeEdit::CCache::CreateResources(AFreeRectsControl& control) {
    if (!ACache::CreateResources(control)) {
        return false;
    }
    // A picture is optional, and so is its bitmap. AcquireBitmap returns false without a bitmap,
    // so that case is tested first and does not count as a failure.
    if (m_itemPicture && m_itemPicture->GetBitmap() && !m_itemPicture->AcquireBitmap()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n",
                        control.GetTypeName().c_str(), control.GetFullName().c_str());
        return false;
    }
    return true;
}

// Returns null when the model item is not a step or when its pattern does not exist, so callers
// must expect steps without an item.
std::unique_ptr<AFreeRectsControl::AItem> CArrangeEdit::CCache::CreateItem(const AModelItem& modelItem,
                                                                           std::int32_t index, std::int32_t count) {
    (void)count;
    const auto* step = dynamic_cast<const CModelItem*>(&modelItem);
    if (!step) {
        return nullptr;
    }
    const CArrange::CMap entry = step->StepOf();
    const CPattern* pattern = CModel::GetInstance().GetPattern(entry.bank, entry.pattern);
    if (!pattern) {
        return nullptr;
    }
    // Both edges are computed in 64 bits, since a start measure times the cell width can exceed 32
    // bits.
    const std::int64_t left = std::int64_t{entry.start} * cellWidth;
    const std::int64_t right = (std::int64_t{entry.start} + entry.measureCount) * cellWidth;
    const auto clamp = [](std::int64_t v) {
        // Half the range at each end keeps not only the edges but also their difference within 32
        // bits, so Width() of the rect cannot overflow.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    const CPimRect rect{clamp(left), itemsTop, clamp(right), CPimRect::PimWrapAdd(itemsTop, itemHeight)};
    auto item = std::make_unique<CItem>(rect, index, modelItem.GetId());
    // The entry and its texts are stored in the item, so drawing and tips do not ask the model
    // again. A later change of the step or pattern shows only once the item is refreshed.
    item->entry = entry;
    item->patternText = FormatPatternNumber(entry.bank, entry.pattern);
    item->tempoText = FormatTempo(entry.tempo);
    item->timeSigText = pattern->GetTimeSignatureText();
    item->stepText = FormatListNumber(index);
    item->patternMeasures = pattern->length;
    return item;
}

void CArrangeEdit::CCache::SetRect(AFreeRectsControl& control) {
    // The base class goes first, because the bands below are cut out of the areas read after it.
    ACache::SetRect(control);
    // This band is kept in content coordinates, unlike the two below, so that DrawArea can divide
    // its edges by the cell width to find measures.
    m_measureBand = RectToContent(GetArea(kTop), kContents);
    m_measureBand.bottom -= 2;
    m_rowHeaderBand = GetArea(kLeft);
    m_rowHeaderBand.right -= 1;
    m_cornerBox = GetArea(kTopLeft);
    m_cornerBox.left += 1;
    m_cornerBox.right -= 1;
    m_cornerBox.bottom -= 2;
}

// Gives the cell of one row inside a step's rect, in whatever coordinates that rect has. For a
// step at left 100 and 80 wide, row 0 runs from 102 to 135 and the last row from 103 to 145.
// Drawing and hit testing both use it, so they agree on where a cell is.
CPimRect CArrangeEdit::CCache::GetRowRect(const CPimRect& r, std::int32_t row) const {
    const std::int32_t width = std::min(kRows[row].cellWidth, r.Width());
    return {r.left + (row == 3 ? 3 : 2), r.top + RowTop(row, itemHeight), r.left + 2 + width,
            r.top + RowBottom(row, itemHeight)};
}

// Clicks on the space between two cells give kNoRow, just like clicks that are not on a step's
// body.
std::int32_t CArrangeEdit::CCache::RowAt(const CItemClick& click) const {
    if (click.id == 0 || click.hit != kBody || IsUnsetRect(click.rect)) {
        return kNoRow;
    }
    // In an item so low that the last row overlaps another, the first match wins.
    for (std::int32_t row = 0; row < 4; ++row) {
        if (GetRowRect(click.rect, row).Contains(click.point)) {
            return row;
        }
    }
    return kNoRow;
}

// Where a step appears while something is dragged. The dragged copy follows the mouse and takes no
// shift.
CPimRect CArrangeEdit::CCache::DisplayRect(const AItem& item, const CPimRect& rect, bool dragging) const {
    if (dragging) {
        return rect;
    }
    CPimRect r = CInnerItemFeedbacker::GetInstance().GetOffsetRect(*this, item, rect,
                                                                   m_pending.kind == ArrangeDrag::CPending::kResize);
    // The second feedback is asked only when the first left the rect alone, so the two shifts
    // never add up.
    if (r == rect) {
        r = CDragItemFeedbacker::GetInstance().GetOffsetRect(*this, item, rect);
    }
    return r;
}

CPimRect CArrangeEdit::CCache::ToView(const CPimRect& contentRect, CClip& clip, const AItem* item) const {
    // During a resize the shift is applied here, to the content rect, so the view rect and the
    // clip computed by the base class already include it. DrawStep relies on this and must not
    // shift again.
    if (item && m_pending.kind == ArrangeDrag::CPending::kResize) {
        return ACache::ToView(DisplayRect(*item, contentRect, false), clip, item);
    }
    return ACache::ToView(contentRect, clip, item);
}

CPimRect CArrangeEdit::CCache::GetDragRect(const CDragState& state, const AItem& item, std::int32_t hit,
                                           bool clampLeft, bool clampTop) const {
    CPimRect r = ACache::GetDragRect(state, item, hit, clampLeft, clampTop);
    if (IsUnsetRect(r)) {
        return r;
    }
    // Apart from the body, these are the only hits that give a drag rect. It is kept at least one
    // cell wide by moving its right edge, so a step cannot be dragged down to nothing.
    if (hit == 3 || hit == 6 || hit == 8) {
        if (r.Width() < cellWidth) {
            r.right = CPimRect::PimWrapAdd(r.left, cellWidth);
        }
    } else if (hit != kBody) {
        return kFreeRectsUnsetRect;
    }
    // A copy wholly outside the control counts as unset, the same result as for a hit that is not
    // allowed.
    if (!Meets(RectToView(r), GetControlRect())) {
        return kFreeRectsUnsetRect;
    }
    return r;
}

// Works out what dropping now would do and stores it in m_pending. The animation restarts only
// when the target changes, since a restart on each mouse move would keep the gap from opening.
void CArrangeEdit::CCache::ComputeDragTarget(bool isResize, const CPimRect& r, CPimPoint point,
                                             const CArrange& arrange, const CModelItem& modelItem) {
    const CArrange::CMap step = modelItem.StepOf();
    const std::int32_t s = step.start;
    const std::int32_t m = step.measureCount;
    CInnerItemFeedbacker& feedback = CInnerItemFeedbacker::GetInstance();
    m_pending.sourceStart = s;
    if (isResize) {
        m_pending = ArrangeDrag::ResizeTarget(r.right, cellWidth, s, m);
        if (m_pending.kind == ArrangeDrag::CPending::kNone) {
            // Zero is remembered as the last shift, so returning to the earlier target counts as a
            // change and restarts the animation.
            feedback.shift = 0;
            feedback.active = true;
        } else if (m_pending.value != feedback.shift) {
            feedback.shift = m_pending.value;
            feedback.Restart();
        }
        return;
    }
    m_pending = ArrangeDrag::MoveTarget(point.x, cellWidth, s, m, arrange);
    if (m_pending.kind == ArrangeDrag::CPending::kNone) {
        feedback.targetMeasure = 0;
        feedback.active = true;
    } else if (m_pending.measure != arrange.GetTotalMeasuresExcept(-1) &&
               m_pending.measure != feedback.targetMeasure) {
        // An append after the last step leaves the gap as it was.
        feedback.targetMeasure = m_pending.measure;
        feedback.Restart();
    }
}

// Drawing.

bool CArrangeEdit::CCache::DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip) {
    const CInnerItemFeedbacker& feedback = CInnerItemFeedbacker::GetInstance();
    // While a resize has no dragged rect there is no copy to stand in for the step, so no step is
    // left out.
    if (feedback.resizing && IsUnsetRect(feedback.draggedRect)) {
        return ACache::DrawAllItems(drawInfo, focused, nullptr);
    }
    return ACache::DrawAllItems(drawInfo, focused, skip);
}

// Paints one step, then its current mark, then the play line. Drawing also has an effect outside
// the picture: it tells the owner where a preview should start.
bool CArrangeEdit::CCache::DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item, std::int32_t kind,
                                    const CPimRect& viewRect, const CClip& clip, bool dragging) {
    (void)focused, (void)clip;
    const auto& step = static_cast<const CItem&>(item);
    DrawStep(drawInfo, step, viewRect, dragging, false);
    // The current mark is left off while a symbol is being dragged.
    const bool current = kind == kCurrent && !CDragSymbol::IsDragging();
    if (current) {
        DrawStep(drawInfo, step, viewRect, dragging, true);
        // A preview started now begins at the current step.
        m_owner.SetPreviewStartStep(GetCurrent() ? GetCurrent()->index : 0);
    }
    // Over the pieces, so that an opaque step picture does not hide it. The playing
    // step is the current one while the view follows the play position.
    const bool playing = m_playStep >= 0 ? step.index == m_playStep && !dragging : current;
    if (playing && m_playFraction >= 0.0 && m_drawer) {
        const auto x =
            static_cast<std::int32_t>(viewRect.left + static_cast<std::int64_t>(viewRect.Width() * m_playFraction));
        DrawLine(*m_drawer, drawInfo, x, viewRect.top, x, viewRect.bottom - 5, kPlayLine);
    }
    return true;
}

void CArrangeEdit::CCache::DrawStep(const CDrawInfo& drawInfo, const CItem& item, const CPimRect& V, bool dragging,
                                    bool current) {
    // During a resize V already carries the shift from ToView; shifting once more here would move
    // the later steps twice as far.
    const CPimRect R = m_pending.kind == ArrangeDrag::CPending::kResize ? V : DisplayRect(item, V, dragging);
    // Nothing of a step reaches past the control; the embankments, drawn later,
    // cover what lies outside the contents.
    const CClipScope cut(m_drawer.get(), drawInfo, GetControlRect());
    // Guards the division below against a cell width of zero.
    const std::int32_t c = std::max(1, cellWidth);
    // A dragged copy is measured by its width, as the entry still holds the length from before the
    // drag: 130 pixels with cells of 40 give 3 pieces.
    const std::int32_t n = dragging ? R.Width() / c : item.entry.measureCount;
    const std::int32_t state = current ? 2 : item.selected ? 1 : 0;
    if (n <= 1) {
        DrawStepPiece(drawInfo, R, state, 0);
    } else {
        const std::int32_t controlRight = GetControlRect().right;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t left = std::int64_t{R.left} + std::int64_t{i} * c;
            if (left >= controlRight) {
                break;  // the rest of a long step lies right of the control
            }
            const auto pieceLeft = static_cast<std::int32_t>(left);
            // The last piece runs to the step's right edge and takes the remainder. In the 130
            // pixel example the pieces start at 0, 40 and 80, and the last is 50 wide.
            const CPimRect piece{pieceLeft, R.top, i == n - 1 ? R.right : pieceLeft + c, R.bottom};
            // The limits in CreateItem can leave a rect narrower than its measure count asks for;
            // pieces that fall outside it are dropped here.
            if (Meets(piece, R)) {
                // A step of three measures uses kinds 1, 2 and 3, one of two measures 1 and 3.
                // Kind 0 above is a step in a single piece.
                DrawStepPiece(drawInfo, piece, state, i == 0 ? 1 : i == n - 1 ? 3 : 2);
            }
        }
    }
    CPimTextWriter* writer = GetTextWriter();
    if (writer) {
        const std::int64_t patternWidth = std::int64_t{item.patternMeasures} * c;
        // Marks where the pattern ends inside a longer step: a pattern of 4 measures in cells of
        // 40 gets its line at 160. A step no longer than its pattern gets none.
        if (m_drawer && patternWidth < R.Width()) {
            const auto x = static_cast<std::int32_t>(R.left + patternWidth);
            DrawLine(*m_drawer, drawInfo, x, R.top + 2, x, R.top + 17, kPatternEnd);
        }
        // The order must match kRows, because the row number picks both the cell and the text.
        const std::string* texts[4] = {&item.patternText, &item.tempoText, &item.timeSigText, &item.stepText};
        for (std::int32_t row = 0; row < 4; ++row) {
            const CPimRect cell = GetRowRect(R, row);
            if (!Shown(GetControlRect(), cell, m_drawer != nullptr)) {
                continue;
            }
            if (row <= 1 && m_drawer) {
                DrawFrameClipped(*m_drawer, drawInfo, cell, kCellFrame, &R);
            }
            writer->Draw(drawInfo, {cell.left + 2, cell.top, cell.right, cell.bottom}, *texts[row]);
        }
    }
}

void CArrangeEdit::CCache::DrawStepPiece(const CDrawInfo& drawInfo, const CPimRect& P, std::int32_t state,
                                         std::int32_t kind) {
    const CPimRect& control = GetControlRect();
    // Only the horizontal position is tested, as the piece borrows the control's top and bottom. A
    // step scrolled partly out at the top or bottom is therefore still drawn, even without a
    // drawer.
    if (!Shown(control, {P.left, control.top, P.right, control.bottom}, m_drawer != nullptr)) {
        return;
    }
    const CClipScope cut(m_drawer.get(), drawInfo, control);
    if (m_itemPicture) {
        switch (kind) {
        case 0: m_itemPicture->DrawInRect(drawInfo, P, state); break;
        case 1: m_itemPicture->DrawLeftPart(drawInfo, P, state); break;
        case 2: m_itemPicture->DrawCenterPart(drawInfo, P, state); break;
        default: m_itemPicture->DrawRightPart(drawInfo, P, state); break;
        }
    }
    if (!m_drawer) {
        return;
    }
    for (std::int32_t row = 0; row < 4; ++row) {
        // The upper three lines lie 4 pixels above their cells, at 0, 20 and 40 from the top; the
        // last lies on the top of its cell. DrawArea uses the same offsets for the header lines,
        // so change both together.
        const std::int32_t y = P.top + RowTop(row, itemHeight) - (row == 3 ? 0 : 4);
        DrawLine(*m_drawer, drawInfo, P.left, y, P.right - 1, y, kSeparator);
    }
}

bool CArrangeEdit::CCache::DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index) {
    if (index != kLeft && index != kTop && index != kTopLeft) {
        return ACache::DrawArea(drawInfo, focused, index);
    }
    // The base class paints first, and the lines and texts below go on top of it.
    ACache::DrawArea(drawInfo, focused, index);
    const CPimRect& area = GetArea(index);
    if (area.Width() < 1 || area.Height() < 1) {
        return true;
    }
    CPimTextWriter* writer = GetTextWriter();
    const std::int32_t c = std::max(1, cellWidth);
    if (index == kLeft) {
        if (!writer) {
            return true;
        }
        for (std::int32_t row = 0; row < 4; ++row) {
            // Headers follow the vertical scroll only, so they stay beside their rows and ignore
            // scrollX.
            const std::int32_t y0 = area.top + RowTop(row, itemHeight) - scrollY;
            const std::int32_t y1 = area.top + RowBottom(row, itemHeight) - scrollY;
            if (m_drawer) {
                const std::int32_t y = row == 3 ? y0 : y0 - 4;
                DrawLine(*m_drawer, drawInfo, area.left + 1, y, area.right - 1, y, kSeparator);
            }
            writer->Draw(drawInfo, {area.left + 7, y0, m_rowHeaderBand.right, y1}, kRows[row].header);
        }
    } else if (index == kTop) {
        const CPimRect& contents = GetArea(kContents);
        // Only the measures of the visible span.
        for (std::int64_t m = std::max(0, m_measureBand.left) / c; m * c < m_measureBand.right; ++m) {
            // From content to control coordinates: with contents at 60 and a scroll of 130,
            // measure 3 lands at 50, left of the contents.
            const auto x = static_cast<std::int32_t>(contents.left + m * c - scrollX);
            if (m_drawer) {
                DrawLine(*m_drawer, drawInfo, x, area.top, x, area.bottom - 1, kMeasureLine);
            }
            if (writer) {
                writer->Draw(drawInfo, {x + 2, area.top, x + c, area.bottom - 2}, std::to_string(m + 1));
            }
        }
    } else if (writer) {
        writer->Draw(drawInfo, {m_cornerBox.left + 5, m_cornerBox.top, m_cornerBox.right, m_cornerBox.bottom},
                     "MEASURE");
    }
    return true;
}

bool CArrangeEdit::CCache::DrawForeground(const CDrawInfo& drawInfo, bool focused) {
    if (m_drawer) {
        // The frame spans the corner area and the contents together, reaching slightly into the
        // areas to the right and below. Its colour alone shows the focus.
        const CPimRect frame{GetArea(kTopLeft).left, GetArea(kTopLeft).top, GetArea(kContents).right + 2,
                             GetArea(kBottom).top + 3};
        DrawFrameClipped(*m_drawer, drawInfo, frame, focused ? kFocusedFrame : kSeparator, nullptr);
    }
    return true;
}

// Away from the source the base class draws the dragged copy. At the source a plain block marks
// the place the step was taken from.
void CArrangeEdit::CCache::DrawDrag(const CDrawInfo& drawInfo, bool focused, const CDragState& state,
                                    const AItem& item, bool atSource) {
    if (!atSource) {
        ACache::DrawDrag(drawInfo, focused, state, item, false);
        return;
    }
    if (!m_drawer) {
        return;
    }
    const bool resizing = state.mode == kResizing;
    // The offset is computed in content coordinates and only then turned into view coordinates, so
    // the block moves along with the gap that the other steps make.
    const CPimRect r = CInnerItemFeedbacker::GetInstance().GetOffsetRect(*this, item, item.rect, resizing);
    const CPimRect control = GetControlRect();
    DrawRectClipped(*m_drawer, drawInfo, RectToView(r), resizing ? GetAttributes().listBack : kPlaceLeft, &control);
}
