/*
 * Implements controls that show a text and a button and pop something up when clicked, along with
 * the combo that pops up a menu of integer values. Read collects positions relative to the
 * control, Create shifts them by the control's corner, and PlaceButtonAndText then fills in what
 * was left out. A left press sets the pressed state and the focus and calls Pop, which has to
 * finish with EndPop to undo both. In the combo, BuildMenu makes the menu together with a list
 * that turns a menu position back into a value index. Refresh and the menu leaves share one
 * printer, so both show the same text.
 */
#include "framework/views/PimPopControl.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimTable.h"
#include "foundation/gt/Text.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimTableIndex.h"
#include "framework/views/PopupEdit.h"

#include <algorithm>
#include <map>
#include <ranges>

namespace {

// Block size for grouping menu entries when no division table defines the groups.
constexpr std::int32_t kDivisionSize = 32;

// Keeps the low 32 bits, so 2147483648 becomes -2147483648 instead of being clamped.
std::int32_t Wrap(std::int64_t a) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)); }

// "x,y" where whatever converts is taken: a bad second number keeps its default.
void ReadPartialPair(const std::string& text, std::int32_t& first, std::int32_t& second) {
    // "12,7" sets both numbers, "12,x" sets the first alone, and "x,7" changes nothing because the
    // scan stops at the first number.
    std::int32_t value = 0;
    std::size_t length = 0;
    if (!GT::ScanLongPrefix(text, value, length)) {
        return;
    }
    first = value;
    // The length test guards the index, and a comma at the very end gives an empty rest rather
    // than a read past the text.
    if (length < text.size() && text[length] == ',' &&
        GT::ScanLongPrefix(std::string_view(text).substr(length + 1), value, length)) {
        second = value;
    }
}

// The first character of a label is its marker; texts are UTF-8, so a marker
// may take several bytes.
std::string WithoutMarker(const std::string& entry) {
    // One byte is skipped, then the continuation bytes of the form 10xxxxxx. A three-byte marker
    // thus drops three bytes; an empty entry or a lone marker gives an empty text.
    std::size_t skip = entry.empty() ? 0 : 1;
    while (skip < entry.size() && (static_cast<unsigned char>(entry[skip]) & 0xC0) == 0x80) {
        ++skip;
    }
    return entry.substr(skip);
}

// Separates count entries from label entries in a division table. A label may still begin with a
// digit after its marker, since the marker is the character tested.
bool StartsWithDigit(const std::string& entry) { return !entry.empty() && entry[0] >= '0' && entry[0] <= '9'; }

// The leading decimal number; a count beyond every table stops growing.
std::int64_t LeadingCount(const std::string& entry) {
    std::int64_t count = 0;
    for (const char c : entry) {
        if (c < '0' || c > '9') {
            break;
        }
        // The cap of 2^40 lies far above a 32-bit count, yet ten times it still fits in 64 bits,
        // so a long row of digits cannot overflow. "12abc" gives 12.
        count = std::min<std::int64_t>(count * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    return count;
}

// 9 gives 1, 10 gives 2 and 305 gives 3; zero and negative numbers give 1.
std::int32_t DecimalDigits(std::int64_t number) {
    std::int32_t digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

std::int32_t TableCount(const CPimStringTable& table) {
    // Clamped before the cast, so a huge table cannot turn into a negative count.
    return static_cast<std::int32_t>(std::min<std::size_t>(table.GetCount(), INT32_MAX));
}

// Walks depth first and writes one entry for each item without children. Pop uses the number
// returned by the menu as a position in this list, so the order must agree with the menu's own
// numbering.
void CollectLeafIndexes(const CPimPopupMenuItems& items, const std::map<const CPimPopupMenuItem*, std::int32_t>& indexOf,
                        std::vector<std::int32_t>& leafIndexes) {
    for (const auto& item : items) {
        if (item->HasChildren()) {
            CollectLeafIndexes(*item->FindChildren(), indexOf, leafIndexes);
        } else {
            const auto found = indexOf.find(item.get());
            // An item without an index, such as a submenu whose division has a count of 0, still
            // takes a place with -1; leaving it out would shift the positions after it.
            leafIndexes.push_back(found == indexOf.end() ? -1 : found->second);
        }
    }
}

}  // namespace

// ---- base ----

CPimPopControl::~CPimPopControl() {
    // Matches the acquisition in Create; a control whose Create failed before that point has
    // nothing to release.
    if (m_buttonAcquired) {
        m_buttonBitmap->Release();
    }
}

bool CPimPopControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    // A position of -1 ends up left of and above the control once Create adds the corner, which
    // tells PlaceButtonAndText to choose a place. A size of 0 likewise asks it to fill the free
    // space.
    CPimPoint textPosition{-1, -1};
    CPimSize textSize{0, 0};
    for (auto tag = tags.begin(); tag != tags.end();) {
        // This refers into the tag itself, so it must not be used after the erase at the end of
        // the loop body.
        const std::string& text = tag->content;
        if (tag->name == "textPosition") {
            // Malformed pairs are no error: the part that cannot be read keeps its default.
            ReadPartialPair(text, textPosition.x, textPosition.y);
        } else if (tag->name == "textSize") {
            ReadPartialPair(text, textSize.cx, textSize.cy);
        } else if (tag->name == "buttonPosition") {
            ReadPartialPair(text, m_buttonPosition.x, m_buttonPosition.y);
        } else if (tag->name == "textWriterRef") {
            m_textWriter = resources ? resources->GetTextWriters().Find(text) : nullptr;
            if (!m_textWriter) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find text writer for pop control. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "bitmapRef") {
            m_buttonBitmap = resources ? resources->GetBitmaps().Find(text) : nullptr;
            if (!m_buttonBitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for pop control. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "stringTableRef") {
            m_stringTable = resources ? resources->GetStringTables().Find(text) : nullptr;
            if (!m_stringTable) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find string table for pop control\xEF\xBC\x8E: %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "offsetValue") {
            if (!PimScanLong(text, m_offset)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Offset value is invalid for pop control. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "useWheel") {
            std::int32_t mode = 0;
            if (!PimScanLong(text, mode)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "%s is invalid for pop control. : %s : %s\n", "useWheel",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
            // Checked in a local first, so m_wheelMode does not take a value outside the range.
            if (mode < kNoWheel || mode > kReversedWheel) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "%s value must be [0,2] for pop control. : %s : %s\n",
                                "useWheel", GetFullName().c_str(), text.c_str());
                return false;
            }
            m_wheelMode = mode;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    // Built after the loop because position and size may come in either order. Position 4,2 with
    // size 50,12 gives the edges 4, 2, 54, 14.
    m_textArea = {textPosition.x, textPosition.y, CPimRect::PimWrapAdd(textPosition.x, textSize.cx),
                  CPimRect::PimWrapAdd(textPosition.y, textSize.cy)};
    return true;
}

// The text writer is required and the button bitmap is optional. A failure after the bitmap was
// acquired leaves the release to the destructor.
bool CPimPopControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        return false;
    }
    if (!m_textWriter) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no text writer reference for pop control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    if (m_buttonBitmap && !m_buttonAcquired) {
        if (!m_buttonBitmap->Acquire()) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for pop control. : %s\n",
                            GetFullName().c_str());
            return false;
        }
        m_buttonAcquired = true;
    }
    // With a string table the value serves as an index into it, so it has to be an integer, kind
    // 0. A control without a value passes.
    if (const CPimValue* value = GetValue0(); m_stringTable && value && value->GetKind() != 0) {
        PimWriteErrorTo(PimGetViewErrorOutput(),
                        "Referred value type must be integer when string table is referred for pop control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    // From here on both positions use the same coordinates as m_rect. The shift is added to the
    // stored values, so it must happen once for each Read.
    m_textArea.Offset(m_rect.left, m_rect.top);
    m_buttonPosition = {CPimRect::PimWrapAdd(m_buttonPosition.x, m_rect.left),
                        CPimRect::PimWrapAdd(m_buttonPosition.y, m_rect.top)};
    return true;
}

// Expects the positions already shifted by Create. The button is settled first, because the text
// area is measured against it.
bool CPimPopControl::PlaceButtonAndText(bool buttonAtRight, const CLayoutMessages& messages) {
    const CPimSize button = m_buttonBitmap ? m_buttonBitmap->GetStateSize() : CPimSize{};
    // One coordinate outside is enough to replace both. With the control from 10 to 110 and a
    // button 16 wide on the right, the button goes to x 94.
    if (m_buttonPosition.x < m_rect.left || m_buttonPosition.y < m_rect.top) {
        m_buttonPosition = {buttonAtRight ? CPimRect::PimWrapAdd(m_rect.right, CPimRect::PimWrapNegate(button.cx))
                                          : m_rect.left,
                            m_rect.top};
    }
    // Taken before the area moves, so a given size survives a chosen position; 64 bits keep the
    // difference of two edges from overflowing.
    const std::int64_t width = std::int64_t{m_textArea.right} - m_textArea.left;
    const std::int64_t height = std::int64_t{m_textArea.bottom} - m_textArea.top;
    // With the button at the right the text starts in the control's corner, otherwise directly
    // after the button.
    if (m_textArea.left < m_rect.left || m_textArea.top < m_rect.top) {
        const CPimPoint at = buttonAtRight ? CPimPoint{m_rect.left, m_rect.top}
                                           : CPimPoint{CPimRect::PimWrapAdd(m_buttonPosition.x, button.cx),
                                                       m_buttonPosition.y};
        m_textArea = {at.x, at.y, Wrap(at.x + width), Wrap(at.y + height)};
    }
    // If either dimension is missing, both far edges are set again. In the example of a control
    // from 10 to 110 with the button at 94, the text runs from 10 to 94.
    if (width < 1 || height < 1) {
        m_textArea.right = buttonAtRight ? m_buttonPosition.x : m_rect.right;
        m_textArea.bottom = m_rect.bottom;
    }
    // The first failing test decides the message. Just the top left corners are tested against the
    // control, so the far edges may reach beyond it.
    const char* failure = nullptr;
    if (m_buttonBitmap && !m_rect.Contains(m_buttonPosition)) {
        failure = messages.button;
    } else if (!m_rect.Contains({m_textArea.left, m_textArea.top})) {
        failure = messages.textPosition;
    } else if (std::int64_t{m_textArea.right} - m_textArea.left <= 0 ||
               std::int64_t{m_textArea.bottom} - m_textArea.top <= 0) {
        // Still possible after the stretch above, for instance when the text starts at or behind
        // the button and no width is left.
        failure = messages.textSize;
    }
    if (failure) {
        // The message is used as the format, so it must contain exactly one %s, for the name.
        PimWriteErrorTo(PimGetViewErrorOutput(), failure, GetFullName().c_str());
        return false;
    }
    return true;
}

// Computed on demand from the current position, so it follows SetRect without extra state. Without
// a bitmap the rectangle is empty.
CPimRect CPimPopControl::GetButtonRect() const {
    if (!m_buttonBitmap) {
        return {};
    }
    const CPimSize size = m_buttonBitmap->GetStateSize();
    return {m_buttonPosition.x, m_buttonPosition.y, CPimRect::PimWrapAdd(m_buttonPosition.x, size.cx),
            CPimRect::PimWrapAdd(m_buttonPosition.y, size.cy)};
}

void CPimPopControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    if (m_textWriter && drawInfo.IsVisible(m_textArea)) {
        m_textWriter->Draw(drawInfo, m_textArea, GetText());
    }
    // Painted after the text, so the button covers text that reaches under it.
    if (m_buttonBitmap) {
        const CPimRect button = GetButtonRect();
        if (drawInfo.IsVisible(button)) {
            m_buttonBitmap->Draw(drawInfo, m_buttonPosition, m_buttonState);
        }
    }
}

// Reacts to a left press or double click, so a quick second press counts too. With a bitmap just
// the button pops up, and a press beside it takes the focus but returns false. Without a bitmap
// the whole control acts as the button.
bool CPimPopControl::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimControl::OnMouse(mouse)) {
        return true;
    }
    if (!HasCapture() && !m_rect.Contains(mouse.point)) {
        return false;
    }
    if (mouse.kind != CPimMouseInfo::kLeftDown && mouse.kind != CPimMouseInfo::kLeftDoubleClick) {
        return false;
    }
    if (!HasFocus()) {
        SetFocus(true);
    }
    if (m_buttonBitmap) {
        const CPimRect button = GetButtonRect();
        if (!button.Contains(mouse.point)) {
            return false;
        }
        // The pressed state is set and the area invalidated before Pop, since Pop may not return
        // until the user has chosen.
        m_buttonState = 1;
        Invalidate(&button);
    } else {
        m_buttonState = 1;
    }
    Pop();
    return true;
}

bool CPimPopControl::OnWheel(const CPimWheelInfo& wheel) {
    // The base result is ignored; what follows alone decides whether the event counts as handled.
    CPimControl::OnWheel(wheel);
    if (!HasCapture() && !m_rect.Contains(wheel.point)) {
        return false;
    }
    if (m_wheelMode == kNoWheel) {
        return false;
    }
    // The event is const, so reversing the direction needs a copy.
    CPimWheelInfo turned = wheel;
    if (m_wheelMode == kReversedWheel) {
        turned.delta = -turned.delta;
    }
    std::unique_ptr<CPimWheelOperator> wheelOperator = CreateWheelOperator();
    // The control holds the focus just while the value is turned, and gives it up afterwards even
    // if it had it before. The event counts as handled even when the value did not change.
    SetFocus(true);
    wheelOperator->OnWheel(turned);
    SetFocus(false);
    return true;
}

void CPimPopControl::SetRect(const CPimRect& rect) {
    // The base call replaces m_rect, and the shifts below need both the old and the new edges.
    const CPimRect old = m_rect;
    CPimControl::SetRect(rect);
    const auto moved = [](std::int32_t edge, std::int32_t from, std::int32_t to) {
        return CPimRect::PimWrapAdd(edge, CPimRect::PimWrapAdd(to, CPimRect::PimWrapNegate(from)));
    };
    // Each text edge follows the same edge of the control, so the text area stretches with it.
    // When the control goes from 0..100 to 10..130, a text from 0 to 84 becomes 10 to 114. The
    // button keeps its size and its distance from the left and top edges.
    m_textArea = {moved(m_textArea.left, old.left, m_rect.left), moved(m_textArea.top, old.top, m_rect.top),
                  moved(m_textArea.right, old.right, m_rect.right), moved(m_textArea.bottom, old.bottom, m_rect.bottom)};
    m_buttonPosition = {moved(m_buttonPosition.x, old.left, m_rect.left), moved(m_buttonPosition.y, old.top, m_rect.top)};
}

std::unique_ptr<CPimWheelOperator> CPimPopControl::CreateWheelOperator() {
    return std::make_unique<CPimSingleWheelOperator>(*this);
}

std::int32_t CPimPopControl::GetValueCount() const { return PimGetSingleValueCount(*this); }

void CPimPopControl::SetValue(std::int32_t index) { PimSetSingleValue(*this, index); }

// Repaints the button area alone; without a bitmap the state has no picture to refresh.
void CPimPopControl::ResetButtonState() {
    m_buttonState = 0;
    if (m_buttonBitmap) {
        const CPimRect button = GetButtonRect();
        Invalidate(&button);
    }
}

bool CPimPopControl::EditText(std::string& text) {
    // The cast gives null both for a missing root and for one of another type, and the edit is
    // then not started.
    auto* root = dynamic_cast<CPimRootPanel*>(GetRootPanel());
    if (!root) {
        return false;
    }
    CPimRect below = m_rect;
    // Places the edit field two units under the control at the same size: a control from 20 to 40
    // gets a field from 42 to 62.
    below.Offset(0, CPimRect::PimWrapAdd(m_rect.Height(), 2));
    return CPimPopupEdit::GetInstance().Edit(*root, below, text, GetText(), m_textWriter);
}

// Undoes what OnMouse set up. A Pop that returns without it would leave the button pressed and the
// focus taken.
void CPimPopControl::EndPop() {
    ResetButtonState();
    SetFocus(false);
}

// ---- combo ----

std::string CPimPopComboControl::CPrinter::Print(const std::int32_t& index) {
    const CPimStringTable* table = m_combo.GetStringTable();
    if (!table) {
        // The sum is formed in 64 bits, so a large index plus the offset does not overflow.
        return GT::Format("%lld", static_cast<long long>(index) + m_combo.GetOffset());
    }
    // An index outside the table is brought into it, and a negative result means there is no entry
    // to show.
    const std::int32_t at = PimClampToTable(index, TableCount(*table));
    if (at < 0) {
        return {};
    }
    std::string text;
    if (!m_combo.GetDelimiter().empty() && m_combo.GetDivisionStringTable()) {
        // Finds the division that holds the entry by adding up counts. With counts 3 and 4, index
        // 3 is not below 3 but is below 7, so it belongs to the second. Labels A and B with
        // delimiter "/" then give "A/B/" before the entry. A division with a count of 0 is passed
        // over.
        std::int64_t running = 0;
        for (const CDivision& division : m_combo.GetDivisions()) {
            running += division.count;
            if (running > at) {
                for (const std::string& label : division.labels) {
                    text += label + m_combo.GetDelimiter();
                }
                break;
            }
        }
    }
    return text + table->GetAt(static_cast<std::size_t>(at));
}

CPimPopComboControl::~CPimPopComboControl() = default;

const std::string& CPimPopComboControl::GetTypeName() const {
    static const std::string name = "combo";
    return name;
}

bool CPimPopComboControl::Read(CPimTags& tags) {
    if (!CPimPopControl::Read(tags)) {
        return false;
    }
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        if (tag->name == "divisionItemOffset") {
            if (!PimScanLong(text, m_divisionItemOffset)) {
                PimWriteErrorTo(PimGetViewErrorOutput(),
                                "Division item offset value is invalid for pop combo control. : %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "divisionStringTableRef") {
            m_divisionStringTable = resources ? resources->GetStringTables().Find(text) : nullptr;
            if (!m_divisionStringTable) {
                PimWriteErrorTo(PimGetViewErrorOutput(),
                                "Unable to find division string table for pop combo control\xEF\xBC\x8E: %s : %s\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "delimiter") {
            // Any text is accepted; an empty delimiter turns the division prefix off in CPrinter.
            m_delimiter = text;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return true;
}

// The base call comes first because it shifts the positions that PlaceButtonAndText then checks.
bool CPimPopComboControl::Create(CPimPanel* parent) {
    if (!CPimPopControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create combo conrol. : %s\n", GetFullName().c_str());
        return false;
    }
    if (!PlaceButtonAndText(true, {"Button position is invalid for combo control. : %s\n",
                                   "Text position is invalid for combo control. : %s\n",
                                   "Text size is invalid for combo control. : %s\n"})) {
        return false;
    }
    // The base class tests this just when a string table is given; the combo needs an integer in
    // either case.
    if (const CPimValue* value = GetValue0(); value && value->GetKind() != 0) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Referred value type must be integer for combo control. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    if (m_divisionStringTable) {
        if (!GetStringTable()) {
            PimWriteErrorTo(PimGetViewErrorOutput(),
                            "String table must be specified when using division string table for combo control. : %s\n",
                            GetFullName().c_str());
            return false;
        }
        // The counts must cover the table exactly, so that each entry belongs to one division:
        // counts 3 and 4 need a table of 7 entries.
        std::int64_t sum = 0;
        for (const CDivision& division : GetDivisions()) {
            sum += division.count;
        }
        if (sum != static_cast<std::int64_t>(GetStringTable()->GetCount())) {
            PimWriteErrorTo(PimGetViewErrorOutput(),
                            "Summation of element count in division string table must be same as string table element "
                            "count for combo control. : %s\n",
                            GetFullName().c_str());
            return false;
        }
    }
    return true;
}

// Labels pile up until an entry that starts with a digit closes the division. The entries
// "*Fruit", "*Red", "3" give one division with the labels Fruit and Red and a count of 3. Labels
// after the last count are dropped. The list is built anew on each call.
std::vector<CPimPopComboControl::CDivision> CPimPopComboControl::GetDivisions() const {
    std::vector<CDivision> divisions;
    if (!m_divisionStringTable) {
        return divisions;
    }
    std::vector<std::string> labels;
    for (const std::string& entry : m_divisionStringTable->GetEntries()) {
        if (StartsWithDigit(entry)) {
            divisions.push_back({std::move(labels), LeadingCount(entry)});
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // labels go in.
            labels.clear();
        } else {
            labels.push_back(WithoutMarker(entry));
        }
    }
    return divisions;
}

// Without a value the last text stays.
void CPimPopComboControl::Refresh() {
    if (const CPimValue* value = GetValue0()) {
        m_text = CPrinter(*this).Print(value->GetIndex());
    }
}

std::int32_t CPimPopComboControl::GetValueCount() const {
    const std::int32_t count = CPimPopControl::GetValueCount();
    // The smaller count wins, so neither the menu nor the wheel is offered an index without a
    // table entry.
    return GetStringTable() ? std::min(count, TableCount(*GetStringTable())) : count;
}

void CPimPopComboControl::SetValue(std::int32_t index) { CommitIndex(0, index); }

// Fills the menu and, for each leaf in menu order, the value index it stands for. A division table
// gives named submenus; otherwise entries are grouped in blocks of kDivisionSize.
void CPimPopComboControl::BuildMenu(CPimPopupMenuItem& root, std::vector<std::int32_t>& leafIndexes) const {
    leafIndexes.clear();
    const CPimStringTable* table = GetStringTable();
    if (m_divisionStringTable && table) {
        // Each leaf remembers its own index: a label named again after other
        // divisions puts later entries into the earlier submenu, so menu order
        // and table order may differ.
        std::map<const CPimPopupMenuItem*, std::int32_t> indexOf;
        const std::int32_t count = TableCount(*table);
        std::int32_t index = 0;
        for (const CDivision& division : GetDivisions()) {
            // Each division starts again at the top and goes down one submenu for each label;
            // without labels its entries land directly in the root.
            CPimPopupMenuItem* level = &root;
            for (const std::string& label : division.labels) {
                CPimPopupMenuItems& items = level->GetChildren();
                const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                    // Requiring a child list keeps a plain entry with the same text from being
                    // taken for a submenu.
                    return item->FindChildren() && item->GetText() == label;
                });
                if (found != items.end()) {
                    level = found->get();
                } else {
                    level = &items.Append(label);
                    // Called for its effect: the new item gets a child list, so the search above
                    // recognises it as a submenu before it has entries.
                    level->GetChildren();
                }
            }
            // The index runs on across the divisions, and its own bound keeps GetAt inside the
            // table whatever the counts say.
            for (std::int64_t k = 0; k < division.count && index < count; ++k, ++index) {
                // The item's address serves as the key. Items are held by pointer, so appending
                // more of them does not move it.
                indexOf[&level->GetChildren().Append(table->GetAt(static_cast<std::size_t>(index)))] = index;
            }
        }
        if (root.FindChildren()) {
            CollectLeafIndexes(*root.FindChildren(), indexOf, leafIndexes);
        }
        return;
    }

    const std::int32_t count = GetValueCount();
    if (count <= 0) {
        return;
    }
    using Utility = CPimStringTablePopupMenuUtility;
    // Digits of the highest number in the menu: offset 1 with 100 entries ends at 100 and needs 3,
    // offset 0 ends at 99 and needs 2. The lower bound of 1 covers a negative offset.
    const std::int32_t width = DecimalDigits(std::max<std::int64_t>(1, std::int64_t{m_divisionItemOffset} + count - 1));
    std::unique_ptr<Utility::IPrinter> divisionPrinter;
    if (!table) {
        // Without a table the groups are numbered from the control's own offset. With one, a
        // division offset of 0 or 1 selects numbers, and other values take the group labels from
        // the table's texts.
        divisionPrinter = std::make_unique<Utility::CDivisionItemPrinter>(width, GetOffset());
    } else if (m_divisionItemOffset == 0 || m_divisionItemOffset == 1) {
        divisionPrinter = std::make_unique<Utility::CDivisionItemPrinter>(width, m_divisionItemOffset);
    } else {
        divisionPrinter = std::make_unique<Utility::CDivisionItemPrinter>(*table);
    }
    Utility::CElementItemCreator leaves(std::make_unique<CPrinter>(*this));
    Utility::CDivisionItemCreator divisions(std::move(divisionPrinter), count, kDivisionSize);
    Utility::CBuilder builder({&leaves, &divisions});
    builder.Build(root, std::views::iota(std::int32_t{0}, count));
    PimCollapseSingleSubmenus(root);
    // The leaves were built in ascending order, so position and index are the same here; a
    // reordering step added above would need a real mapping.
    leafIndexes.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        leafIndexes[static_cast<std::size_t>(i)] = i;
    }
}

void CPimPopComboControl::Pop() {
    // Without a popup menu, or with an empty one, control still falls through to EndPop.
    if (CPimPopupMenu* menu = PimGetFramework().GetPopupMenu()) {
        CPimPopupMenuItem root;
        std::vector<std::int32_t> leafIndexes;
        BuildMenu(root, leafIndexes);
        if (root.HasChildren()) {
            // The mark is a menu position, not a value index. With leaf indexes 0, 1, 4, 2, 3 and
            // a current value of 4, position 2 is marked. It stays -1 when the value is absent or
            // out of range.
            std::int32_t marked = -1;
            const CPimValue* value = GetValue0();
            const std::int32_t current = value ? value->GetIndex() : -1;
            if (current >= 0 && current < GetValueCount()) {
                const auto found = std::find(leafIndexes.begin(), leafIndexes.end(), current);
                if (found != leafIndexes.end()) {
                    marked = static_cast<std::int32_t>(found - leafIndexes.begin());
                }
            }
            const CPimRect& text = GetTextArea();
            // The menu opens two units under the text area, and its position has to be in screen
            // coordinates.
            const CPimPoint at = ClientToScreen({text.left, CPimRect::PimWrapAdd(text.bottom, 2)});
            const std::int32_t chosen = menu->TrackIndex(*root.FindChildren(), marked, at, false);
            // A negative result means nothing was chosen, and a leaf marked -1 has no value behind
            // it; in both cases the value stays. In the example above, position 3 would set value
            // 2.
            if (chosen >= 0 && static_cast<std::size_t>(chosen) < leafIndexes.size() &&
                leafIndexes[static_cast<std::size_t>(chosen)] >= 0) {
                SetValue(leafIndexes[static_cast<std::size_t>(chosen)]);
            }
        }
    }
    // Reached on each path through this method, after the value has been set, so the focus is
    // still held during the change.
    EndPop();
}
