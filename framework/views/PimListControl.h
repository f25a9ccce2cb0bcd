#pragma once

#include "framework/core/PimTimers.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimOperators.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class CPimListControl;
class CPimTextWriter;

// Scrolls a list by whole rows per wheel notch; the current row stays.
class CPimListWheelOperator : public CPimWheelOperator {
public:
    explicit CPimListWheelOperator(CPimListControl& list);
    bool OnWheel(const CPimWheelInfo& wheel) override;

    CPimListControl& GetList() const { return m_list; }

private:
    CPimListControl& m_list;
};

// Rows of a list as sorted half-open runs, so that selecting every row of a long
// list costs one entry.
class CPimRowSelection {
public:
    bool IsEmpty() const { return m_runs.empty(); }
    bool Contains(std::int32_t row) const;
    // Smallest and largest member, -1 when empty.
    std::int32_t GetFirst() const;
    std::int32_t GetLast() const;
    void Clear() { m_runs.clear(); }
    void Add(std::int64_t from, std::int64_t to);
    void Remove(std::int64_t from, std::int64_t to);

private:
    std::map<std::int64_t, std::int64_t> m_runs;  // begin -> end (exclusive)
};

// Rows of text in columns under a header row. The rows are not values: six
// values give the row range, the current row and the visible window, and
// derived lists fill the texts of the visible rows in their Refresh. Keys, drags
// and the wheel move the current row and scroll; a drag past the visible rows
// keeps scrolling on every tick.
class CPimListControl : public CPimControl {
public:
    // With selection off only the current row is ever marked.
    explicit CPimListControl(bool selectionOff = false) : m_selectionOff(selectionOff) {}
    ~CPimListControl() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override;
    void SetFocus(bool on) override;
    // The arrow and paging keys move its current row.
    bool TakesFocus() const override { return true; }

    // Rows [from, to) within the row range; exclusive makes the result exactly
    // those rows (select) or every other row (not select).
    virtual void Select(std::int32_t from, std::int32_t to, bool select, bool exclusive);
    virtual void SelectRow(std::int32_t row, bool select, bool exclusive);
    // Both ends included, in either order.
    virtual void SelectBetween(std::int32_t a, std::int32_t b, bool select, bool exclusive);
    // Writes both and commits.
    virtual void SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current);
    virtual std::int32_t GetFirstRow() const;
    // Exclusive end of the rows.
    virtual std::int32_t GetLastRow() const;
    virtual std::int32_t GetRowCount() const;
    // Clamped into the rows (the first row when there are none); not committed.
    virtual void SetCurrentRow(std::int32_t row);
    virtual std::int32_t GetCurrentRow() const;
    // Clamped so the window stays within the rows where it can; also writes the
    // last visible row. Not committed.
    virtual void SetFirstVisibleRow(std::int32_t row);
    virtual std::int32_t GetFirstVisibleRow() const;
    // One past the last shown row.
    virtual std::int32_t GetLastVisibleRow() const;
    // Rows below the header that fit the height (never below 0).
    virtual std::int32_t GetVisibleRowCount() const;
    virtual std::unique_ptr<CPimWheelOperator> CreateWheelOperator();
    // Column -1: the whole width. The header is row first visible - 1.
    virtual CPimRect GetCellRect(std::int32_t row, std::int32_t column) const;
    // Truncates toward zero; the header row gives first visible - 1.
    virtual std::int32_t PointToRow(CPimPoint point) const;

    bool IsSelected(std::int32_t row) const { return m_selection.Contains(row); }
    std::int32_t GetFirstSelectedRow() const { return m_selection.GetFirst(); }
    std::int32_t GetLastSelectedRow() const { return m_selection.GetLast(); }
    std::int32_t GetRowHeight() const { return m_rowHeight; }
    const std::vector<std::int32_t>& GetColumnWidths() const { return m_columnWidths; }
    const std::vector<std::string>& GetHeaderTexts() const { return m_headerTexts; }
    // Cell texts of the visible rows, from the first visible row on.
    std::vector<std::vector<std::string>>& GetRowTexts() { return m_rowTexts; }
    const std::vector<std::vector<std::string>>& GetRowTexts() const { return m_rowTexts; }

protected:
    enum ERowValue { kFirstRow, kLastRow, kCurrentRow, kFirstVisibleRow, kLastVisibleRow, kActivate, kRowValueCount };
    // Null when the reference was not given: a missing one never stands for
    // reference 0.
    CPimValue* GetRowValue(ERowValue which) const;
    std::int32_t GetRowInteger(ERowValue which) const;
    void WriteRowValue(ERowValue which, std::int64_t number);

    std::vector<std::vector<std::string>> m_rowTexts;

private:
    bool OnPress(const CPimMouseInfo& mouse, std::int32_t row);
    bool OnDrag(const CPimMouseInfo& mouse, std::int32_t row);
    std::int32_t GetLimitRow() const;
    CPimTextWriter* WriterFor(std::int32_t row, bool focused) const;
    void ClearRepeat() { m_repeat = std::monostate{}; }

    enum EWriter { kText, kHeader, kCurrent, kSelect, kInactiveCurrent, kInactiveSelect, kWriterCount };

    bool m_selectionOff;
    std::int32_t m_rowHeight = 8;
    std::vector<std::string> m_headerTexts;
    std::vector<std::int32_t> m_columnWidths;
    CPimTextWriter* m_writers[kWriterCount] = {};
    std::int32_t m_positions[kRowValueCount] = {-1, -1, -1, -1, -1, -1};
    CPimRowSelection m_selection;
    std::int32_t m_anchor = -1;
    CPimTimers m_timers;
    std::variant<std::monostate, CPimMouseInfo, CPimKeyInfo> m_repeat;
};

// A list that fills its visible rows with test texts; scripts get it only
// through an application factory.
class CPimProtoListControl : public CPimListControl {
public:
    CPimProtoListControl() : CPimListControl(false) {}
    const std::string& GetTypeName() const override;
    void Refresh() override;
    void SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current) override;
};
