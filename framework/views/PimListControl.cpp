/*
 * Shows a scrolling table whose row numbers live in outside values: first row, last row, current
 * row and the visible range. Mouse, key and wheel handlers work out a target row, change the
 * selection where needed, and go through SetFirstAndCurrentRow, which clamps, writes and commits
 * the values. A row range is a start and an end that is no longer part of it, both in the values
 * and in the selection's runs. The last key press or outside drag is kept in m_repeat and replayed
 * by OnTimer until a handler clears it. Draw takes its cell texts from m_rowTexts, which Refresh
 * of the prototype list fills for the visible rows.
 */
#include "framework/views/PimListControl.h"

#include "framework/core/PimResourceManager.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "foundation/gt/Text.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kRepeatTimer = 1;
// The wait before a held key repeats for the first time. OnTimer restarts the timer with 0 after
// that.
constexpr std::uint32_t kFirstRepeatDelay = 200;

// Row numbers come from values of any width: sums are made in 64 bits and
// brought back into range before they are written or drawn.
std::int32_t Saturate(std::int64_t number) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Clamps into [low, high]; when the bounds cross (no rows, no visible row) the
// lower bound wins.
std::int64_t ClampLow(std::int64_t value, std::int64_t low, std::int64_t high) {
    // std::clamp is undefined for crossed bounds. In an empty list with first = last = 0 the
    // current row is clamped into [0, -1], and this order of min and max gives 0.
    return std::max(low, std::min(value, high));
}

// OnKey asks this for presses and releases alike, so each key that can start a repeat also ends
// it.
bool IsScrollKey(std::int32_t code) {
    switch (code) {
    case kPimKeyHome:
    case kPimKeyUp:
    case kPimKeyDown:
    case kPimKeyPageUp:
    case kPimKeyPageDown:
    case kPimKeyEnd:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- selection ----

bool CPimRowSelection::Contains(std::int32_t row) const {
    // The runs map a start to its exclusive end and never overlap, so only the last run starting
    // at or before the row can hold it. With runs [2, 5) and [8, 9), row 4 finds the first and
    // lies inside, while row 5 finds it too but is its end.
    auto next = m_runs.upper_bound(row);
    if (next == m_runs.begin()) {
        return false;
    }
    --next;
    return row < next->second;
}

std::int32_t CPimRowSelection::GetFirst() const {
    // -1 means that nothing is selected. Callers test IsEmpty before they use the result as a row.
    return m_runs.empty() ? -1 : static_cast<std::int32_t>(m_runs.begin()->first);
}

std::int32_t CPimRowSelection::GetLast() const {
    return m_runs.empty() ? -1 : static_cast<std::int32_t>(std::prev(m_runs.end())->second - 1);
}

void CPimRowSelection::Add(std::int64_t from, std::int64_t to) {
    // An empty or reversed range must not enter the map, since IsEmpty would no longer mean that
    // no row is selected.
    if (from >= to) {
        return;
    }
    // Merge with every run that overlaps or touches [from, to).
    auto it = m_runs.upper_bound(from);
    // The run before may reach into the range or end exactly where it starts. Adding [5, 8) to [2,
    // 5) and [8, 9) steps back to the first and leaves the single run [2, 9).
    if (it != m_runs.begin() && std::prev(it)->second >= from) {
        --it;
    }
    while (it != m_runs.end() && it->first <= to) {
        from = std::min(from, it->first);
        to = std::max(to, it->second);
        it = m_runs.erase(it);
    }
    m_runs.emplace(from, to);
}

void CPimRowSelection::Remove(std::int64_t from, std::int64_t to) {
    if (from >= to) {
        return;
    }
    auto it = m_runs.upper_bound(from);
    // Here the comparison is strict, unlike in Add: a run that merely ends at the start of the
    // range loses nothing.
    if (it != m_runs.begin() && std::prev(it)->second > from) {
        --it;
    }
    while (it != m_runs.end() && it->first < to) {
        // Both ends are copied because the erase below invalidates the iterator's element.
        const std::int64_t begin = it->first;
        const std::int64_t end = it->second;
        it = m_runs.erase(it);
        if (begin < from) {
            m_runs.emplace(begin, from);
        }
        // Whatever sticks out on either side goes back in. Removing [4, 6) from [2, 9) leaves [2,
        // 4) and [6, 9). A run reaching past the end is the last one affected, so the loop stops.
        if (end > to) {
            m_runs.emplace(to, end);
            break;
        }
    }
}

// ---- wheel ----

CPimListWheelOperator::CPimListWheelOperator(CPimListControl& list) : CPimWheelOperator(list), m_list(list) {}

bool CPimListWheelOperator::OnWheel(const CPimWheelInfo& wheel) {
    if (wheel.kind != 0) {
        return false;
    }
    // The window gives whole notches as 1000; anything else is cut toward zero,
    // and absurd deltas stop at a row count no list reaches.
    const double notches = std::isnan(wheel.delta) ? 0.0 : std::clamp(wheel.delta / 1000.0, -1e9, 1e9);
    // A delta of 1500 gives 1 step and -2500 gives -2. NaN was replaced by 0 above because it
    // cannot be cast.
    const auto steps = static_cast<std::int64_t>(notches);
    CPimListControl& list = m_list;
    const std::int64_t visible = list.GetVisibleRowCount();
    const std::int64_t first = list.GetFirstRow();
    const std::int64_t last = list.GetLastRow();
    // There is nothing to scroll when no row is visible or all rows fit into the view.
    if (visible < 1 || last - visible - first < 1) {
        return false;
    }
    // Positive steps move towards the first row. With rows 0 to 99, 20 of them visible and row 10
    // on top, a delta of 3000 puts row 7 on top.
    const std::int64_t wanted = ClampLow(std::int64_t{list.GetFirstVisibleRow()} - steps, first, last - visible);
    // The wheel moves the view only: the current row is handed back as it was and may end up out
    // of sight.
    list.SetFirstAndCurrentRow(Saturate(wanted), list.GetCurrentRow());
    return true;
}

// ---- list ----

CPimListControl::~CPimListControl() = default;

const std::string& CPimListControl::GetTypeName() const {
    static const std::string name = "listControl";
    return name;
}

// Takes the tags it knows out of the list and leaves the rest in place. The column widths and row
// references are gathered first and stored after the loop, once all tags have been seen, so their
// order in the script does not matter.
bool CPimListControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    struct CWriterTag {
        const char* tag;
        EWriter writer;
        const char* message;
    };
    static const CWriterTag kWriterTags[] = {
        {"textWriterRef", kText, "Unable to find text writer for list control. : %s : %s\n"},
        {"headerWriterRef", kHeader, "Unable to find header text writer for list control. : %s : %s\n"},
        {"currentWriterRef", kCurrent, "Unable to find current text writer for list control. : %s : %s\n"},
        {"selectWriterRef", kSelect, "Unable to find select text writer for list control. : %s : %s\n"},
        {"inactiveCurrentWriterRef", kInactiveCurrent,
         "Unable to find inactive select text writer for list control. : %s : %s\n"},
        {"inactiveSelectWriterRef", kInactiveSelect,
         "Unable to find inactive select text writer for list control. : %s : %s\n"},
    };
    static const char* const kRowTags[kRowValueCount] = {"firstRowValueRef",        "lastRowValueRef",
                                                         "currentRowValueRef",      "firstVisibleRowValueRef",
                                                         "lastVisibleRowValueRef", "activateValueRef"};

    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    std::string rowReferences[kRowValueCount];
    bool given[kRowValueCount] = {};
    std::vector<std::int32_t> widths;
    for (auto tag = tags.begin(); tag != tags.end();) {
        bool known = false;
        for (const CWriterTag& writerTag : kWriterTags) {
            if (tag->name == writerTag.tag) {
                // Without a resource manager the writer counts as not found, and reading fails
                // with the message of its tag.
                CPimTextWriter* writer = resources ? resources->GetTextWriters().Find(tag->content) : nullptr;
                if (!writer) {
                    PimWriteErrorTo(PimGetViewErrorOutput(), writerTag.message, GetFullName().c_str(),
                                    tag->content.c_str());
                    return false;
                }
                m_writers[writerTag.writer] = writer;
                known = true;
            }
        }
        for (int i = 0; i < kRowValueCount && !known; ++i) {
            if (tag->name == kRowTags[i]) {
                rowReferences[i] = tag->content;
                given[i] = true;
                known = true;
            }
        }
        // A tag handled above needs nothing more here and goes straight to the erase at the end of
        // the loop.
        if (known) {
        } else if (tag->name == "headerTexts") {
            PimScanStringList(tag->content, m_headerTexts);
        } else if (tag->name == "columnWidths") {
            PimScanLongList(tag->content, widths);
        } else if (tag->name == "rowHeight") {
            std::int32_t height = m_rowHeight;
            // Text that is not a number keeps the present height, and the tag is consumed all the
            // same.
            if (PimScanLong(tag->content, height)) {
                // Rows are counted by dividing by the height.
                if (height < 1) {
                    PimWriteErrorTo(PimGetViewErrorOutput(), "Row height is invalid for list control. : %s : %s\n",
                                    GetFullName().c_str(), tag->content.c_str());
                    return false;
                }
                m_rowHeight = height;
            }
        } else {
            // Only a tag that stays moves the iterator by hand. For the others erase returns the
            // next one.
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }

    // The last column has no width of its own because it takes what is left: four header texts go
    // with three widths. Draw indexes the header texts by column and relies on this match. Without
    // header texts the number of widths is free.
    if (!m_headerTexts.empty() && widths.size() + 1 != m_headerTexts.size()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Column width count + 1 must be header string count for list control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    std::int64_t givenWidth = 0;
    for (const std::int32_t width : widths) {
        givenWidth += width;
    }
    // In a control 400 wide, widths of 50, 200 and 80 leave 70 for the last column.
    const std::int64_t lastWidth = std::int64_t{m_rect.right} - m_rect.left - givenWidth;
    if (lastWidth <= 0) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Sum of column width must be less than control width. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    widths.push_back(Saturate(lastWidth));
    m_columnWidths = std::move(widths);

    for (int i = 0; i < kRowValueCount; ++i) {
        if (given[i]) {
            // The position is taken just before appending, so it stays right even if m_references
            // already holds other entries. GetRowValue treats a negative position as not given.
            m_positions[i] = static_cast<std::int32_t>(m_references.size());
            m_references.emplace_back(rowReferences[i]);
        }
    }
    return true;
}

bool CPimListControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create list control. : %s\n", GetFullName().c_str());
        return false;
    }
    // Each kind of writer is required, since the state of a row and the focus decide only while
    // drawing which one is used.
    if (std::any_of(std::begin(m_writers), std::end(m_writers), [](const CPimTextWriter* w) { return !w; })) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no text writer reference for list control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    // Without these the rows would be read from whatever reference 0 is.
    for (int i = kFirstRow; i <= kLastVisibleRow; ++i) {
        // The activate value is not required: OnBuffersChanged does without it.
        if (!GetRowValue(static_cast<ERowValue>(i))) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "There is no row value reference for list control. : %s\n",
                            GetFullName().c_str());
            return false;
        }
    }
    return true;
}

CPimValue* CPimListControl::GetRowValue(ERowValue which) const {
    const std::int32_t position = m_positions[which];
    return position < 0 ? nullptr : GetValue(position);
}

std::int32_t CPimListControl::GetRowInteger(ERowValue which) const {
    const CPimValue* value = GetRowValue(which);
    return value ? value->GetInteger() : 0;
}

void CPimListControl::WriteRowValue(ERowValue which, std::int64_t number) {
    CPimValue* value = GetRowValue(which);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    // Without a value or a buffer manager the write is dropped. The change still has to be
    // committed, which SetFirstAndCurrentRow does once for all its writes.
    if (value && buffers) {
        buffers->SetValue(*value, Saturate(number));
    }
}

std::int32_t CPimListControl::GetFirstRow() const { return GetRowInteger(kFirstRow); }
std::int32_t CPimListControl::GetLastRow() const { return GetRowInteger(kLastRow); }
std::int32_t CPimListControl::GetRowCount() const {
    // The last row is one past the end, so no 1 is added: first 0 and last 100 make 100 rows.
    return Saturate(std::int64_t{GetLastRow()} - GetFirstRow());
}
std::int32_t CPimListControl::GetCurrentRow() const { return GetRowInteger(kCurrentRow); }
std::int32_t CPimListControl::GetFirstVisibleRow() const { return GetRowInteger(kFirstVisibleRow); }

std::int32_t CPimListControl::GetVisibleRowCount() const {
    // One row's height goes to the header. A control 210 high with rows of 20 holds 10 whole lines
    // and so shows 9 rows; the rest of 10 pixels is not counted.
    const std::int64_t rows = (std::int64_t{m_rect.bottom} - m_rect.top) / m_rowHeight - 1;
    // A control lower than one line would give -1.
    return Saturate(std::max<std::int64_t>(rows, 0));
}

std::int32_t CPimListControl::GetLastVisibleRow() const {
    return Saturate(std::int64_t{GetFirstVisibleRow()} + GetVisibleRowCount());
}

void CPimListControl::SetCurrentRow(std::int32_t row) {
    // In an empty list the bounds cross and the current row becomes the first row number, although
    // no such row exists.
    WriteRowValue(kCurrentRow, ClampLow(row, GetFirstRow(), std::int64_t{GetLastRow()} - 1));
}

void CPimListControl::SetFirstVisibleRow(std::int32_t row) {
    const std::int64_t visible = GetVisibleRowCount();
    // Stops the view where the last row sits on the bottom line: with rows 0 to 99 and 20 visible,
    // 95 becomes 80. If the rows do not fill the view, it starts at the first row and its end lies
    // beyond the last one, which is why GetLimitRow exists.
    const std::int64_t first = ClampLow(row, GetFirstRow(), std::int64_t{GetLastRow()} - visible);
    WriteRowValue(kFirstVisibleRow, first);
    WriteRowValue(kLastVisibleRow, first + visible);
}

void CPimListControl::SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current) {
    SetCurrentRow(current);
    SetFirstVisibleRow(firstVisible);
    // Both values are written before the single commit, so the new current row and the new view
    // are committed together.
    PimCommitChanges();
}

// Selects or deselects the rows from "from" up to but without "to", after cutting them to the rows
// that exist. Drags may therefore pass rows outside the list.
void CPimListControl::Select(std::int32_t from, std::int32_t to, bool select, bool exclusive) {
    if (m_selectionOff) {
        return;
    }
    const std::int64_t first = GetFirstRow();
    const std::int64_t last = GetLastRow();
    const std::int64_t begin = std::max<std::int64_t>(from, first);
    const std::int64_t end = std::min<std::int64_t>(to, last);
    if (exclusive) {
        m_selection.Clear();
        if (select) {
            m_selection.Add(begin, end);
        } else {
            // Exclusive deselecting selects everything but the range: in rows 0 to 9, rows 3 and 4
            // leave [0, 3) and [5, 10).
            m_selection.Add(first, last);
            m_selection.Remove(begin, end);
        }
    } else if (select) {
        m_selection.Add(begin, end);
    } else {
        m_selection.Remove(begin, end);
    }
}

void CPimListControl::SelectRow(std::int32_t row, bool select, bool exclusive) {
    Select(row, Saturate(std::int64_t{row} + 1), select, exclusive);
}

void CPimListControl::SelectBetween(std::int32_t a, std::int32_t b, bool select, bool exclusive) {
    // Both rows are included and may come in either order, as a drag can go up or down. The sum in
    // 64 bits keeps the largest row number from overflowing.
    Select(std::min(a, b), Saturate(std::int64_t{std::max(a, b)} + 1), select, exclusive);
}

std::unique_ptr<CPimWheelOperator> CPimListControl::CreateWheelOperator() {
    return std::make_unique<CPimListWheelOperator>(*this);
}

CPimRect CPimListControl::GetCellRect(std::int32_t row, std::int32_t column) const {
    CPimRect cell;
    // The added 1 leaves the top line to the header, which is thus the row before the first
    // visible one. With the top at 100, rows of 20 and row 5 first, row 4 gives 100 and row 5
    // gives 120.
    const std::int64_t top = m_rect.top + std::int64_t{m_rowHeight} * (std::int64_t{row} - GetFirstVisibleRow() + 1);
    cell.top = Saturate(top);
    cell.bottom = Saturate(top + m_rowHeight);
    // A negative column asks for the whole row across all columns.
    if (column < 0) {
        cell.left = m_rect.left;
        cell.right = m_rect.right;
        return cell;
    }
    std::int64_t left = m_rect.left;
    const auto count = static_cast<std::size_t>(column);
    for (std::size_t c = 0; c < count && c < m_columnWidths.size(); ++c) {
        left += m_columnWidths[c];
    }
    // A column past the last one gets an empty cell at the right end.
    const std::int64_t width = count < m_columnWidths.size() ? m_columnWidths[count] : 0;
    cell.left = Saturate(left);
    cell.right = Saturate(left + width);
    return cell;
}

std::int32_t CPimListControl::PointToRow(CPimPoint point) const {
    // The reverse of GetCellRect: with the same numbers y = 125 gives 5 + 1 - 1 = 5. The division
    // cuts toward zero, so a point less than one row above the control still gives the header's
    // row 4, which OnDrag takes as above the view.
    return Saturate(std::int64_t{GetFirstVisibleRow()} + (std::int64_t{point.y} - m_rect.top) / m_rowHeight - 1);
}

// The end of the rows that are both in view and in the list. A short list ends before its view
// does.
std::int32_t CPimListControl::GetLimitRow() const { return std::min(GetLastVisibleRow(), GetLastRow()); }

CPimTextWriter* CPimListControl::WriterFor(std::int32_t row, bool focused) const {
    // The current row is tested first, so it keeps its own look when it is selected too.
    if (row == GetCurrentRow()) {
        return m_writers[focused ? kCurrent : kInactiveCurrent];
    }
    if (IsSelected(row)) {
        return m_writers[focused ? kSelect : kInactiveSelect];
    }
    return m_writers[kText];
}

void CPimListControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !drawInfo.IsVisible(GetRect())) {
        return;
    }
    const std::int32_t firstVisible = GetFirstVisibleRow();
    const auto columns = static_cast<std::int32_t>(m_columnWidths.size());
    if (CPimTextWriter* header = m_writers[kHeader]) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // The row before the first visible one is the header's line in GetCellRect.
            CPimRect cell = GetCellRect(Saturate(std::int64_t{firstVisible} - 1), c);
            cell.right = Saturate(std::int64_t{cell.right} - 2);
            cell.bottom = Saturate(std::int64_t{cell.bottom} - 1);
            const auto index = static_cast<std::size_t>(c);
            header->Draw(drawInfo, cell, m_headerTexts.empty() ? std::string() : " " + m_headerTexts[index]);
        }
    }
    const bool focused = HasFocus();
    const std::int32_t lastVisible = GetLastVisibleRow();
    std::string text;
    // The loop runs to the end of the view and not of the list, so the lines below the last row
    // are drawn as well, with a lone blank as text.
    for (std::int32_t row = firstVisible; row < lastVisible; ++row) {
        CPimTextWriter* writer = WriterFor(row, focused);
        if (!writer) {
            continue;
        }
        // Entry 0 of m_rowTexts belongs to the first visible row and not to row 0, so the texts
        // must be rebuilt when the view moves.
        const auto entry = static_cast<std::size_t>(std::int64_t{row} - firstVisible);
        const std::vector<std::string>* cells = entry < m_rowTexts.size() ? &m_rowTexts[entry] : nullptr;
        for (std::int32_t c = 0; c < columns; ++c) {
            const CPimRect cell = GetCellRect(row, c);
            if (!drawInfo.IsVisible(cell)) {
                continue;
            }
            text = " ";
            if (cells && static_cast<std::size_t>(c) < cells->size()) {
                text += (*cells)[static_cast<std::size_t>(c)];
            }
            writer->Draw(drawInfo, cell, text);
        }
    }
}

bool CPimListControl::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimControl::OnMouse(mouse)) {
        return true;
    }
    // While the list has the capture, points outside it count too. That lets a drag go on beyond
    // the edges and scroll.
    if (!HasCapture() && !GetRect().Contains(mouse.point)) {
        return false;
    }
    const std::int32_t row = PointToRow(mouse.point);
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftDown:
        return OnPress(mouse, row);
    case CPimMouseInfo::kLeftUp:
        if (!HasCapture()) {
            return false;
        }
        SetCapture(false);
        // A shift press that extends a selection sets no anchor, so this row may still be the
        // anchor of a later drag.
        m_anchor = row;
        ClearRepeat();
        return true;
    case CPimMouseInfo::kMove:
        return HasCapture() && OnDrag(mouse, row);
    default:
        return false;
    }
}

bool CPimListControl::OnPress(const CPimMouseInfo& mouse, std::int32_t row) {
    // Header, rows past the end and an empty list take no press.
    if (row < GetFirstVisibleRow() || row >= GetLimitRow()) {
        // Returning before the focus and the capture are taken leaves the list unchanged by such a
        // press.
        return false;
    }
    if (!HasFocus()) {
        SetFocus(true);
    }
    SetCapture(true);
    std::int32_t current = row;
    if (mouse.flags & kPimShiftFlag) {
        if (m_selection.IsEmpty()) {
            m_anchor = row;
            SelectRow(row, true, true);
        } else {
            // The selection becomes one block from its outermost rows to the pressed one, filling
            // gaps: rows 3 and 7 with a press on 10 give 3 to 10. It never shrinks this way.
            SelectBetween(std::min(GetFirstSelectedRow(), row), std::max(GetLastSelectedRow(), row), true, true);
        }
    } else if (mouse.flags & kPimControlFlag) {
        m_anchor = row;
        // A control press toggles any row but the current one.
        if (row != GetCurrentRow()) {
            const bool wasSelected = IsSelected(row);
            SelectRow(row, !wasSelected, false);
            // A row that was just deselected does not become current; the old current row stays.
            if (wasSelected) {
                current = GetCurrentRow();
            }
        }
    } else {
        m_anchor = row;
        SelectRow(row, true, true);
    }
    SetFirstAndCurrentRow(GetFirstVisibleRow(), current);
    return true;
}

bool CPimListControl::OnDrag(const CPimMouseInfo& mouse, std::int32_t row) {
    std::int32_t current = row;
    if (mouse.flags & kPimShiftFlag) {
        if (m_selection.IsEmpty()) {
            SelectRow(row, true, true);
        } else {
            SelectBetween(std::min(GetFirstSelectedRow(), row), std::max(GetLastSelectedRow(), row), true, true);
        }
    } else if (mouse.flags & kPimControlFlag) {
        // The anchor's state after the press decides whether the drag selects or deselects, so a
        // drag begun by switching a row off switches off the rows it passes.
        const bool anchorSelected = IsSelected(m_anchor);
        current = GetCurrentRow();
        SelectBetween(m_anchor, row, anchorSelected, false);
        // The current row stays selected even when the range just removed covers it.
        SelectRow(current, true, false);
        if (anchorSelected) {
            current = row;
        }
    } else {
        // The range replaces the selection on each move, so it shrinks again when the pointer
        // comes back.
        SelectBetween(m_anchor, row, true, true);
    }

    std::int32_t firstVisible = GetFirstVisibleRow();
    if (row < firstVisible) {
        firstVisible = row;
        // The event is kept so that OnTimer replays it and the list scrolls on while the pointer
        // rests outside. The same point then gives a row further on, because PointToRow counts
        // from the new first visible row.
        m_repeat = mouse;
    } else if (row >= GetLimitRow()) {
        // Puts the row on the bottom line: row 11 with 9 visible rows gives 3, so rows 3 to 11
        // show. Replaying the same point then gives row 14.
        firstVisible = Saturate(std::int64_t{row} - GetVisibleRowCount() + 1);
        m_repeat = mouse;
    } else {
        ClearRepeat();
    }
    SetFirstAndCurrentRow(firstVisible, current);
    return true;
}

bool CPimListControl::OnKey(const CPimKeyInfo& key) {
    if (CPimControl::OnKey(key)) {
        return true;
    }
    if (key.kind == CPimKeyInfo::kUp) {
        if (!IsScrollKey(key.code)) {
            return false;
        }
        // Releasing a scroll key ends the repeat by emptying m_repeat. The timer may run on, but
        // OnTimer then finds nothing to replay.
        ClearRepeat();
        return true;
    }
    if (key.kind != CPimKeyInfo::kDown || !IsScrollKey(key.code)) {
        return false;
    }
    const std::int64_t visible = GetVisibleRowCount();
    const std::int64_t first = GetFirstRow();
    const std::int64_t last = GetLastRow();
    // Nowhere to move to. A list too low to show a row still moves its current row.
    if (last <= first) {
        return false;
    }
    const std::int64_t current = GetCurrentRow();
    const std::int64_t firstVisible = GetFirstVisibleRow();
    // The last line of the view, itself included, unlike the exclusive GetLastVisibleRow.
    const std::int64_t lastShown = std::int64_t{GetLastVisibleRow()} - 1;
    std::int64_t target = current;
    switch (key.code) {
    case kPimKeyUp:
        target = std::max(current - 1, first);
        break;
    case kPimKeyDown:
        target = std::min(current + 1, last - 1);
        break;
    case kPimKeyHome:
        target = first;
        break;
    case kPimKeyEnd:
        target = last - 1;
        break;
    case kPimKeyPageUp:
        // The first press goes to the top of the view, the next one a page further with one row in
        // common. With 9 visible rows and row 20 on top, row 25 goes to 20 and then to 12, showing
        // 12 to 20.
        target = current != firstVisible ? firstVisible : std::max(firstVisible - visible + 1, first);
        break;
    case kPimKeyPageDown:
        target = current != lastShown ? lastShown : std::min(lastShown + visible - 1, last - 1);
        break;
    default:
        break;
    }

    std::int64_t next = target;
    const bool shift = (key.flags & kPimShiftFlag) != 0;
    const bool control = (key.flags & kPimControlFlag) != 0;
    // Extending needs a selection to extend; without one the keys move as plain keys.
    if ((shift || control) && !m_selection.IsEmpty()) {
        // With shift or control the arrows start from the ends of the selection and not from the
        // current row. With rows 3 to 7 selected, up leads to 2 and down to 8.
        const std::int64_t firstSelected = GetFirstSelectedRow();
        const std::int64_t lastSelected = GetLastSelectedRow();
        if (key.code == kPimKeyUp) {
            next = firstSelected > first ? firstSelected - 1 : first;
        } else if (key.code == kPimKeyDown) {
            next = lastSelected < last - 1 ? lastSelected + 1 : last - 1;
        }
    }
    const auto row = Saturate(next);
    if (shift && !m_selection.IsEmpty()) {
        SelectBetween(std::min(GetFirstSelectedRow(), row), std::max(GetLastSelectedRow(), row), true, true);
    } else {
        // Control without shift ends here too: the row next to the selection replaces it instead
        // of joining it.
        SelectRow(row, true, true);
    }

    std::int64_t newFirstVisible = firstVisible;
    // Scrolls only as far as needed to show the row, on the top line when moving up and on the
    // bottom line when moving down.
    if (next < firstVisible) {
        newFirstVisible = next;
    } else if (next >= GetLimitRow()) {
        newFirstVisible = next - visible + 1;
    }
    // Every handled press starts the long wait again, including one replayed by OnTimer.
    m_timers.Start(kRepeatTimer, kFirstRepeatDelay);
    m_repeat = key;
    SetFirstAndCurrentRow(Saturate(newFirstVisible), row);
    return true;
}

bool CPimListControl::OnTimer(const CPimTimerInfo& timer) {
    CPimControl::OnTimer(timer);
    if (const auto* mouse = std::get_if<CPimMouseInfo>(&m_repeat)) {
        // The event is copied because OnMouse may replace or clear m_repeat, which would destroy
        // the object it is reading.
        const CPimMouseInfo kept = *mouse;
        OnMouse(kept);
    } else if (const auto* key = std::get_if<CPimKeyInfo>(&m_repeat)) {
        // Keys wait for the timer, while a kept drag above is replayed on each call.
        if (m_timers.Contains(kRepeatTimer) && m_timers.IsElapsed(kRepeatTimer)) {
            const CPimKeyInfo kept = *key;
            // This call sets the long wait again, so the restart with 0 has to come after it.
            // Otherwise each repeat would be as slow as the first.
            OnKey(kept);
            // From now on the key repeats on every tick.
            m_timers.Start(kRepeatTimer, 0);
        }
    }
    return false;
}

bool CPimListControl::OnWheel(const CPimWheelInfo& wheel) {
    CPimControl::OnWheel(wheel);
    if (!GetRect().Contains(wheel.point)) {
        return false;
    }
    // The operator's answer is ignored: a wheel turn over the list counts as handled even when
    // there is nothing to scroll.
    CreateWheelOperator()->OnWheel(wheel);
    return true;
}

bool CPimListControl::OnBuffersChanged(const CPimChangedBuffers& changed) {
    if (!CPimControl::OnBuffersChanged(changed)) {
        return false;
    }
    // Only a list that was given an activate value is asked to take the focus.
    if (CPimValue* activate = GetRowValue(kActivate); activate && activate->GetInteger() != 0) {
        // The request is reset as it is served, so a later change of other buffers does not take
        // the focus again.
        activate->SetInteger(0);
        SetFocus(true);
    }
    return true;
}

void CPimListControl::SetFocus(bool on) {
    CPimControl::SetFocus(on);
    if (!on) {
        // Losing the focus ends a drag and any repeat. Otherwise OnTimer would go on replaying the
        // kept event and moving the rows.
        if (HasCapture()) {
            SetCapture(false);
        }
        m_timers.Stop(kRepeatTimer);
        ClearRepeat();
    }
    // Needed in both directions, because WriterFor picks other writers for the current and
    // selected rows depending on the focus.
    Invalidate();
}

// ---- prototype list ----

const std::string& CPimProtoListControl::GetTypeName() const {
    static const std::string name = "protoListControl";
    return name;
}

void CPimProtoListControl::Refresh() {
    // The texts are rebuilt for the visible rows only, so the cost does not grow with the length
    // of the list.
    m_rowTexts.clear();
    const std::int32_t first = GetFirstRow();
    const std::int32_t last = GetLastRow();
    const std::int32_t lastVisible = GetLastVisibleRow();
    for (std::int32_t row = GetFirstVisibleRow(); row < lastVisible; ++row) {
        // Rows beyond the end of the list get no entry, and Draw shows their cells blank.
        if (row >= first && row < last) {
            // One text per column, four in all. Further columns stay blank, and texts without a
            // column are not drawn.
            m_rowTexts.push_back({GT::Format("%d", row), GT::Format("Test Item %3d", row), "M", "100"});
        }
    }
}

void CPimProtoListControl::SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current) {
    CPimListControl::SetFirstAndCurrentRow(firstVisible, current);
}
