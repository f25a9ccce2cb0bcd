#pragma once

#include "framework/core/PimPopupMenuBuilder.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimOperators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPimStateBitmap;
class CPimStringTable;
class CPimTextWriter;

// A control that shows its value 0 as a line of text and, when pressed, pops up
// a way to change it: a menu (combo) or a one-line edit (edit, edit double,
// display). It may have a button bitmap, which then is the only place a press
// pops; the wheel steps the value.
class CPimPopControl : public CPimControl, public IPimSingleControl {
public:
    // Wheel modes: none, the wheel, the wheel reversed.
    enum EWheelMode : std::int32_t { kNoWheel = 0, kWheel = 1, kReversedWheel = 2 };

    explicit CPimPopControl(std::int32_t wheelMode = kWheel) : m_wheelMode(wheelMode) {}
    ~CPimPopControl() override;

    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    void SetRect(const CPimRect& rect) override;

    virtual std::unique_ptr<CPimWheelOperator> CreateWheelOperator();
    virtual const std::string& GetText() const { return m_text; }
    // Runs the popup inside the press that asked for it.
    virtual void Pop() = 0;

    // IPimSingleControl
    CPimControl& GetControl() override { return *this; }
    std::int32_t GetValueCount() const override;
    void SetValue(std::int32_t index) override;

    void ResetButtonState();

    CPimPoint GetButtonPosition() const { return m_buttonPosition; }
    // The button bitmap's state rectangle at the button position; empty without a bitmap.
    CPimRect GetButtonRect() const;
    const CPimRect& GetTextArea() const { return m_textArea; }
    std::int32_t GetButtonState() const { return m_buttonState; }
    std::int32_t GetOffset() const { return m_offset; }
    std::int32_t GetWheelMode() const { return m_wheelMode; }
    CPimTextWriter* GetTextWriter() const { return m_textWriter; }
    CPimStringTable* GetStringTable() const { return m_stringTable; }
    CPimStateBitmap* GetButtonBitmap() const { return m_buttonBitmap; }

protected:
    // Where a button or a text area that was not given goes, and the checks that
    // follow; the messages name the control's kind.
    struct CLayoutMessages {
        const char* button;
        const char* textPosition;
        const char* textSize;
    };
    // The combo puts a missing button at the right edge and the text left of
    // it; the others put the button at the left and the text right of it.
    bool PlaceButtonAndText(bool buttonAtRight, const CLayoutMessages& messages);
    // The popup edit over the control, moved down by its height + 2; true when
    // the user accepted, `text` then holds what was typed.
    bool EditText(std::string& text);
    // Ends a popup: the button comes up and the focus goes.
    void EndPop();
    CPimValue* GetValue0() const { return GetValue(0); }
    // For controls that build their own items or leave out their text field.
    void SetStringTable(CPimStringTable* table) { m_stringTable = table; }
    void SetTextArea(const CPimRect& area) { m_textArea = area; }

    std::string m_text;

private:
    CPimStateBitmap* m_buttonBitmap = nullptr;
    bool m_buttonAcquired = false;
    CPimPoint m_buttonPosition{-1, -1};
    CPimRect m_textArea;
    CPimTextWriter* m_textWriter = nullptr;
    CPimStringTable* m_stringTable = nullptr;
    std::int32_t m_offset = 0;
    std::int32_t m_buttonState = 0;
    std::int32_t m_wheelMode;
};

// A menu of the value's texts; a division string table arranges it in submenus
// (labels, then a count of entries), else long menus split into divisions of at
// most 32.
class CPimPopComboControl : public CPimPopControl {
public:
    // The text of an index: the string table's entry, with the division path
    // before it when a delimiter is given; without a table index + offset.
    class CPrinter : public CPimStringTablePopupMenuUtility::IPrinter {
    public:
        explicit CPrinter(const CPimPopComboControl& combo) : m_combo(combo) {}
        std::string Print(const std::int32_t& index) override;

    private:
        const CPimPopComboControl& m_combo;
    };

    // One run of the division table: the labels that stood directly before a
    // count, and the count.
    struct CDivision {
        std::vector<std::string> labels;
        std::int64_t count = 0;
    };

    CPimPopComboControl() : CPimPopControl(kWheel) {}
    ~CPimPopComboControl() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Refresh() override;
    void Pop() override;
    std::int32_t GetValueCount() const override;
    // Commits even an unchanged index.
    void SetValue(std::int32_t index) override;

    // The menu tree of a popup; `leafIndexes` gets the value index of each leaf
    // in the menu's leaf order (-1 for a leaf that stands for no index).
    void BuildMenu(CPimPopupMenuItem& root, std::vector<std::int32_t>& leafIndexes) const;
    // The division table read into runs; empty without one.
    std::vector<CDivision> GetDivisions() const;

    const std::string& GetDelimiter() const { return m_delimiter; }
    std::int32_t GetDivisionItemOffset() const { return m_divisionItemOffset; }
    CPimStringTable* GetDivisionStringTable() const { return m_divisionStringTable; }

private:
    std::string m_delimiter;
    std::int32_t m_divisionItemOffset = 0;
    CPimStringTable* m_divisionStringTable = nullptr;
};

// A one-line edit popped over the control; the typed text becomes the value.
class CPimPopEditControl : public CPimPopControl {
public:
    CPimPopEditControl() : CPimPopControl(kWheel) {}

    const std::string& GetTypeName() const override;
    bool Create(CPimPanel* parent) override;
    void Refresh() override;
    void Pop() override;
    // Converts the text to value 0 and commits.
    virtual void ApplyText(const std::string& text);
};

// An edit of an integer shown divided by a fixed divisor with some decimals.
class CPimEditDoubleControl : public CPimPopEditControl {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Refresh() override;
    void ApplyText(const std::string& text) override;

    std::int32_t GetPrecision() const { return m_precision; }
    std::int32_t GetDivisionValue() const { return m_divisionValue; }

private:
    std::int32_t m_precision = 0;
    std::int32_t m_divisionValue = 1;
};

// Shows the value as text with a unit, or the last values of its range as
// pictures; edits like an edit, finding the nearest entry of its tables.
class CPimDisplayControl : public CPimPopControl {
public:
    CPimDisplayControl() : CPimPopControl(kWheel) {}
    ~CPimDisplayControl() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;
    void Pop() override;
    virtual void ApplyText(const std::string& text);

    // -1 while text is shown.
    std::int32_t GetPictorialState() const { return m_pictorialState; }
    const std::string& GetUnit() const { return m_unit; }

private:
    CPimStateBitmap* m_pictorialBitmap = nullptr;
    bool m_pictorialAcquired = false;
    CPimStringTable* m_pictorialStringTable = nullptr;
    std::string m_unit;
    std::int32_t m_pictorialState = -1;
};

// The entry of `entries` nearest to a typed text, by its position in the list;
// -1 for an empty list. Entries that read as numbers order before texts and by
// value; texts compare lower-cased; between two texts the one fewer character
// steps away wins (the later one on a tie).
std::int32_t PimFindNearestEntry(const std::vector<std::string>& entries, std::string_view text);
