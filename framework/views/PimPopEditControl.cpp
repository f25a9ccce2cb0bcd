// The edits and the display: pop controls that pop a one-line edit and turn
// the typed text into their value.

#include "framework/views/PimPopControl.h"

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
#include "framework/views/PimTableIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The branches below act on kInteger and kString; for kData a refresh keeps the text it had, and
// typed text stores nothing.
enum EValueKind { kInteger = 0, kString = 1, kData = 2 };

// 2^40 lies far outside 32 bits, even after a 32-bit offset and minimum are taken off, yet ten
// times it plus a digit still fits 64 bits.
constexpr std::int64_t kTypedLimit = std::int64_t{1} << 40;

// A typed decimal integer. The text reader keeps 32 bits, so a long number
// would wrap to some unrelated value; here it saturates far outside every
// value's range instead, and the clamp that follows gives the nearest limit.
bool ReadTypedInteger(const std::string& text, std::int64_t& number) {
    // Serves only to decide whether the text counts as a number; the digits are then read again
    // below in 64 bits.
    std::int32_t ignored = 0;
    if (!GT::ScanDecimalLong(text, ignored)) {
        return false;
    }
    // Text without any visible character gives npos here, which fails both the sign test and the
    // loop condition, so nothing is read past the end.
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    bool negative = false;
    if (at != std::string::npos && (text[at] == '+' || text[at] == '-')) {
        negative = text[at++] == '-';
    }
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Once the limit is reached it stays: 99999999999999 ends as 1099511627776 however many
        // digits follow.
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), kTypedLimit);
    }
    number = negative ? -magnitude : magnitude;
    return true;
}

// A real number as "%lf" reads it; "nan" counts as no number.
bool ReadTypedReal(const std::string& text, double& number) {
    double read = 0.0;
    // A NaN compares false with everything: it would break the ordering that the sort and the
    // search in PimFindNearestEntry need, and would pass through std::clamp unchanged into an
    // integer cast.
    if (!GT::ParseDouble(text, &read) || std::isnan(read)) {
        return false;
    }
    // Written only on success, so a caller's preset value survives a failed read.
    number = read;
    return true;
}

// Takes the two limits in either order, because std::clamp needs low <= high. The number arrives
// in 64 bits so that callers can subtract offsets first; after the clamp the cast to 32 bits loses
// nothing.
std::int32_t ClampToValue(std::int64_t number, const CPimValueDefinition& definition) {
    const std::int64_t low = std::min(definition.GetMinimum(), definition.GetMaximum());
    const std::int64_t high = std::max(definition.GetMinimum(), definition.GetMaximum());
    return static_cast<std::int32_t>(std::clamp(number, low, high));
}

// A null table counts as empty, so callers can use the count in index arithmetic without a check
// of their own.
std::int32_t EditTableCount(const CPimStringTable* table) {
    return table ? static_cast<std::int32_t>(std::min<std::size_t>(table->GetCount(), INT32_MAX)) : 0;
}

// The sum is made in 64 bits, so a value near the 32-bit limit plus its offset doesn't overflow.
// Value 4 with offset 1 shows "5"; the ApplyText methods take the offset off again.
std::string NumberText(const CPimValue& value, std::int32_t offset) {
    return GT::Format("%lld", static_cast<long long>(value.GetInteger()) + offset);
}

// A string value's text goes through the change road fitted to the value's
// size and limits.
void SetTypedString(CPimValue& value, const std::string& text) {
    if (CPimBufferManager* buffers = PimGetViewBufferManager()) {
        buffers->SetString(value, value.FitText(text));
    }
}

// The index comes in 64 bits so that the callers' sums can't wrap before PimClampToTable bounds it
// by the value's index count. A negative result, or no buffer manager, leaves the value as it is.
void SetIndexWithin(CPimValue& value, std::int64_t index) {
    const std::int32_t at = PimClampToTable(index, value.GetDefinition().GetIndexCount());
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (at >= 0 && buffers) {
        buffers->SetValueIndex(value, at);
    }
}

// Changes only the bytes A to Z, whatever the locale; bytes above 0x7F stay as they are and so
// compare by their raw value.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// One side of the nearest-entry order: numbers before texts, numbers by
// value, texts by their (lower-cased) bytes.
struct CEntryKey {
    bool isNumber = false;
    double number = 0.0;
    std::string text;
    // The entry's place in the caller's list, kept because sorting moves the keys; it is what the
    // search returns. It plays no part in the order.
    std::size_t position = 0;

    // The text is lowered before the body parses it, so both sides of a comparison are read from
    // the same form. When no number is read, `number` stays 0.0 and operator< doesn't look at it.
    explicit CEntryKey(std::string_view entry, std::size_t at = 0) : text(Lowered(entry)), position(at) {
        isNumber = ReadTypedReal(text, number);
    }
    // Numbers and texts never mix, which keeps this a strict weak order: "10", "Off", "9" sort as
    // 9, 10, off, though as text "10" would stand before "9".
    friend bool operator<(const CEntryKey& a, const CEntryKey& b) {
        if (a.isNumber != b.isNumber) {
            return a.isNumber;
        }
        return a.isNumber ? a.number < b.number : a.text < b.text;
    }
};

// Compares byte by byte at equal positions, without looking for inserted characters. A differing
// pair costs its byte difference plus 1, a byte without a partner costs 1: "of" to "off" is 1,
// "on" to "off" is 9 + 1 = 10.
std::int64_t CharacterDistance(const std::string& a, const std::string& b) {
    std::int64_t distance = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size()) {
            // Through unsigned char, so bytes above 0x7F don't turn negative and distort the
            // difference.
            const int ca = static_cast<unsigned char>(a[i]);
            const int cb = static_cast<unsigned char>(b[i]);
            distance += ca == cb ? 0 : std::abs(ca - cb) + 1;
        } else {
            distance += 1;
        }
    }
    return distance;
}

}  // namespace

// Sorts keys of the entries, finds where the typed key would stand and chooses between its two
// neighbours. The result indexes `entries`, not the sorted keys, so the caller's list may be in
// any order.
std::int32_t PimFindNearestEntry(const std::vector<std::string>& entries, std::string_view text) {
    if (entries.empty()) {
        return -1;
    }
    std::vector<CEntryKey> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sorted.emplace_back(entries[i], i);
    }
    // Equal entries keep their list order, and upper_bound stops behind the last of them, so a
    // typed text that matches duplicates gets the one latest in the list.
    std::stable_sort(sorted.begin(), sorted.end());
    const CEntryKey typed(text);
    const auto after = std::upper_bound(sorted.begin(), sorted.end(), typed);
    // Typed text that orders before every entry has no lower neighbour and takes the lowest entry:
    // 1 among 5 and 10 gives 5.
    if (after == sorted.begin()) {
        return static_cast<std::int32_t>(sorted.front().position);
    }
    const auto before = std::prev(after);
    // A number takes the entry at or below it rather than the closer one: 9 among 5 and 10 gives
    // 5. This also keeps a number above all numeric entries from being measured against a text.
    // Past the end only the lower neighbour exists.
    if (typed.isNumber || after == sorted.end()) {
        return static_cast<std::int32_t>(before->position);
    }
    // Typed "of" among "low", "off" and "on" stands between "low" and "off"; the distances are 15
    // and 1, so "off" wins. An exact match is always `before`, at distance 0.
    const bool afterIsNearer = CharacterDistance(typed.text, after->text) <= CharacterDistance(typed.text, before->text);
    return static_cast<std::int32_t>((afterIsNearer ? after : before)->position);
}

// ---- edit ----

const std::string& CPimPopEditControl::GetTypeName() const {
    static const std::string name = "edit";
    return name;
}

bool CPimPopEditControl::Create(CPimPanel* parent) {
    if (!CPimPopControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create edit. : %s\n", GetFullName().c_str());
        return false;
    }
    return PlaceButtonAndText(false, {"Button position is invalid for edit control. : %s\n",
                                      "Text position is invalid for edit control. : %s\n",
                                      "Text size is invalid for edit control. : %s\n"});
}

void CPimPopEditControl::Refresh() {
    const CPimValue* value = GetValue0();
    if (!value) {
        return;
    }
    switch (value->GetKind()) {
    case kString:
        m_text = value->GetString();
        break;
    case kInteger:
        // A string table is looked up by index, not by raw value, and the offset has no effect on
        // it; the offset shifts only a plain number.
        m_text = GetStringTable() ? PimTableEntry(*GetStringTable(), value->GetIndex()) : NumberText(*value, GetOffset());
        break;
    default:
        break;
    }
}

void CPimPopEditControl::Pop() {
    std::string typed;
    if (EditText(typed)) {
        // A virtual call: CPimEditDoubleControl inherits this Pop and converts the text in its own
        // way.
        ApplyText(typed);
    }
    // Runs for a cancelled edit as well, since otherwise the button would stay down and the focus
    // would remain.
    EndPop();
}

// Undoes what Refresh did to make the text: by string, by table entry or by number less offset.
// The commit at the end runs even when nothing could be stored.
void CPimPopEditControl::ApplyText(const std::string& text) {
    CPimValue* value = GetValue0();
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (value && buffers) {
        const CPimValueDefinition& definition = value->GetDefinition();
        if (value->GetKind() == kString) {
            SetTypedString(*value, text);
        } else if (value->GetKind() == kInteger && GetStringTable()) {
            // An emptied table has no entry to choose.
            if (EditTableCount(GetStringTable()) > 0) {
                SetIndexWithin(*value, static_cast<std::int64_t>(GetStringTable()->FindFloorIndex(text)));
            }
        } else if (value->GetKind() == kInteger) {
            std::int64_t number = 0;
            if (!ReadTypedInteger(text, number)) {
                // Text that is no number stands for the minimum: the offset added here is taken
                // off again below. With a readable "5" and offset 1, 4 is stored.
                number = std::int64_t{GetOffset()} + definition.GetMinimum();
            }
            buffers->SetValue(*value, ClampToValue(number - GetOffset(), definition));
        }
    }
    PimCommitChanges();
}

// ---- edit double ----

const std::string& CPimEditDoubleControl::GetTypeName() const {
    static const std::string name = "editDouble";
    return name;
}

// The base class takes its own tags first; this loop removes the ones it knows and leaves the rest
// in the list.
bool CPimEditDoubleControl::Read(CPimTags& tags) {
    if (!CPimPopEditControl::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        if (tag->name == "divisionValue") {
            std::int32_t division = 0;
            // Zero is refused because Refresh divides by this number. The member is set only after
            // the check, so it is never zero.
            if (!PimScanLong(text, division) || division == 0) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "%s divisionValue is invalid. : %s\n", GetName().c_str(),
                                text.c_str());
                return false;
            }
            m_divisionValue = division;
        } else if (tag->name == "precision") {
            if (!PimScanLong(text, m_precision)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "%s precision is invalid. : %s\n", GetName().c_str(),
                                text.c_str());
                return false;
            }
        } else {
            ++tag;
            continue;
        }
        // `text` refers into this tag, so the erase has to come after its last use. It returns the
        // next tag, which is why only the unknown branch steps forward.
        tag = tags.erase(tag);
    }
    return true;
}

bool CPimEditDoubleControl::Create(CPimPanel* parent) {
    if (!CPimPopEditControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create edit double control.\n");
        return false;
    }
    const CPimValue* value = GetValue0();
    if (!value) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference.\n");
        return false;
    }
    // Refresh and ApplyText do integer arithmetic without testing the kind again; they rely on
    // this check.
    if (value->GetKind() != kInteger) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "value type is not integer.\n");
        return false;
    }
    return true;
}

void CPimEditDoubleControl::Refresh() {
    if (const CPimValue* value = GetValue0()) {
        // The value becomes a double before the offset is added, so the sum can't overflow 32
        // bits. Value 29, offset 0, divisor 100 and precision 2 show "0.29".
        const double shown = (static_cast<double>(value->GetInteger()) + GetOffset()) / m_divisionValue;
        m_text = GT::Format("%.*f", m_precision, shown);
    }
}

void CPimEditDoubleControl::ApplyText(const std::string& text) {
    CPimValue* value = GetValue0();
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (value && buffers) {
        const CPimValueDefinition& definition = value->GetDefinition();
        // The fallback for text that is no number: less the offset below, it is the minimum.
        std::int64_t scaled = std::int64_t{definition.GetMinimum()} + GetOffset();
        double typed = 0.0;
        if (ReadTypedReal(text, typed)) {
            // What the user typed is a decimal: 0.29 is stored a hair below in
            // binary, and 0.29 x 100 must still give 29. A product within a
            // relative 1e-9 of an integer is that integer; others are cut.
            double product = static_cast<double>(m_divisionValue) * typed;
            const double nearest = std::nearbyint(product);
            // Cutting goes towards zero: with divisor 100, 0.295 gives 29 and -0.295 gives -29.
            product = std::abs(product - nearest) <= 1e-9 * std::abs(product) ? nearest : std::trunc(product);
            // Far beyond every 32-bit range, then clamped: infinities and 1e300 stay defined.
            scaled = static_cast<std::int64_t>(std::clamp(product, -1e15, 1e15));
        }
        // The offset counts in stored units, so it comes off after the scaling. With divisor 10
        // and offset 5, typed 2.0 becomes 20 and stores 15, which Refresh shows as (15 + 5) / 10.
        buffers->SetValue(*value, ClampToValue(scaled - GetOffset(), definition));
    }
    PimCommitChanges();
}

// ---- display ----

CPimDisplayControl::~CPimDisplayControl() {
    // Only a successful Acquire in Create sets the flag, so each Acquire is matched by one Release
    // and a control that never got that far releases nothing.
    if (m_pictorialAcquired) {
        m_pictorialBitmap->Release();
    }
}

const std::string& CPimDisplayControl::GetTypeName() const {
    static const std::string name = "display";
    return name;
}

bool CPimDisplayControl::Read(CPimTags& tags) {
    if (!CPimPopControl::Read(tags)) {
        return false;
    }
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        if (tag->name == "pictorialStringTableRef") {
            // References are resolved by name while reading, so the table must be registered by
            // then. A missing resource manager counts as not found and fails the read.
            m_pictorialStringTable = resources ? resources->GetStringTables().Find(text) : nullptr;
            if (!m_pictorialStringTable) {
                PimWriteErrorTo(PimGetViewErrorOutput(),
                                "Unable to find pictorial string table for display control. : %s : %s.\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "pictorialBitmapRef") {
            m_pictorialBitmap = resources ? resources->GetBitmaps().Find(text) : nullptr;
            if (!m_pictorialBitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find pictorial bitmap for display control. : %s : %s.\n",
                                GetFullName().c_str(), text.c_str());
                return false;
            }
        } else if (tag->name == "unit") {
            m_unit = text;
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    return true;
}

bool CPimDisplayControl::Create(CPimPanel* parent) {
    if (!CPimPopControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create display control. : %s\n", GetFullName().c_str());
        return false;
    }
    if (!PlaceButtonAndText(false, {"Button position is invalid for display control. : %s\n",
                                    "Text position is invalid for display control. : %s\n",
                                    "Text size is invalid for display control. : %s\n"})) {
        return false;
    }
    const char* failure = nullptr;
    if (GetValueReferences().empty()) {
        // The flag keeps a repeated Create from acquiring twice. If a later check fails, the
        // bitmap stays acquired until the destructor releases it.
        failure = "There is no value reference for display control. : %s\n";
    } else if (m_pictorialBitmap && !m_pictorialAcquired && !(m_pictorialAcquired = m_pictorialBitmap->Acquire())) {
        failure = "Unable to create pictorial bitmap for display control. : %s\n";
    } else if (m_pictorialStringTable && !m_pictorialBitmap) {
        failure = "The pictorial bitmap reference is necessary for pictorial string table on display control. : %s\n";
    } else if (m_pictorialStringTable &&
               static_cast<std::size_t>(std::max(m_pictorialBitmap->GetStateCount(), 0)) !=
                   m_pictorialStringTable->GetCount()) {
        // Refresh counts the pictures by the bitmap's states and ApplyText by the table's entries,
        // and one state number indexes both. With unequal counts, a typed name would select a
        // different picture from the one shown for it.
        failure = "'Pictorial bitmap state count and pictorial string table element count must be same for display "
                  "control. : %s\n";
    }
    if (failure) {
        PimWriteErrorTo(PimGetViewErrorOutput(), failure, GetFullName().c_str());
        return false;
    }
    return true;
}

// Splits the index range in two: the last indices, one for each bitmap state, become pictures and
// those before them text. A string value leaves the pictorial state alone, so at its initial -1
// Draw writes text.
void CPimDisplayControl::Refresh() {
    const CPimValue* value = GetValue0();
    if (!value) {
        return;
    }
    if (value->GetKind() == kString) {
        m_text = value->GetString();
        return;
    }
    if (value->GetKind() != kInteger) {
        return;
    }
    const std::int64_t count = value->GetDefinition().GetIndexCount();
    const std::int64_t pictures = m_pictorialBitmap ? std::max(m_pictorialBitmap->GetStateCount(), 0) : 0;
    const std::int64_t index = value->GetIndex();
    // With 11 indices and 3 pictures, 0 to 7 show text and 8, 9 and 10 become states 0, 1 and 2.
    if (pictures == 0 || index < count - pictures) {
        m_text = GetStringTable() ? PimTableEntry(*GetStringTable(), index) : NumberText(*value, GetOffset());
        m_pictorialState = -1;
    } else {
        m_pictorialState = PimClampToTable(index - (count - pictures), static_cast<std::int32_t>(pictures));
        m_text = m_pictorialStringTable ? PimTableEntry(*m_pictorialStringTable, m_pictorialState) : std::string();
    }
}

void CPimDisplayControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    if (m_pictorialState < 0 || !m_pictorialBitmap) {
        if (CPimTextWriter* writer = GetTextWriter()) {
            // The unit is added only while drawing, so GetText returns the value's text without
            // it.
            writer->Draw(drawInfo, m_rect, GetText() + m_unit);
        }
        return;
    }
    const CPimSize state = m_pictorialBitmap->GetStateSize();
    // The picture sits at the right edge, centred in height: in a rectangle with right 100, top 10
    // and bottom 30, a 12 by 8 state goes to 88, 16. The 64-bit sum can't overflow.
    const std::int64_t middle = (std::int64_t{m_rect.top} + m_rect.bottom) / 2;
    m_pictorialBitmap->Draw(drawInfo,
                            {CPimRect::PimWrapAdd(m_rect.right, CPimRect::PimWrapNegate(state.cx)),
                             static_cast<std::int32_t>(middle - state.cy / 2)},
                            m_pictorialState);
}

void CPimDisplayControl::Pop() {
    std::string typed;
    if (EditText(typed)) {
        ApplyText(typed);
    }
    EndPop();
}

// Maps typed text back to an index with the same split as Refresh: plain indices first, pictures
// last. Without a string table numbers and picture names are told apart here; with one, both
// tables are searched as one list.
void CPimDisplayControl::ApplyText(const std::string& text) {
    CPimValue* value = GetValue0();
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (value && buffers && value->GetKind() == kString) {
        SetTypedString(*value, text);
    } else if (value && buffers && value->GetKind() == kInteger) {
        const CPimValueDefinition& definition = value->GetDefinition();
        const std::int64_t count = definition.GetIndexCount();
        const CPimStringTable* table = GetStringTable();
        const std::int64_t pictured = EditTableCount(m_pictorialStringTable);
        double ignored = 0.0;
        if (!table) {
            // Only whether the text reads as a number matters here. A number means a plain value
            // even when picture names exist; other text is matched against those names.
            if (!m_pictorialStringTable || ReadTypedReal(text, ignored)) {
                std::int64_t typed = 0;
                const std::int64_t index =
                    ReadTypedInteger(text, typed) ? typed - definition.GetMinimum() - GetOffset() : 0;
                // The shown number is value plus offset, and the index counts from the minimum:
                // with minimum 1 and offset 2, typed 5 gives index 2. Text that is no integer
                // gives index 0.
                SetIndexWithin(*value, index);
            } else if (const std::int32_t nearest = PimFindNearestEntry(m_pictorialStringTable->GetEntries(), text);
                       nearest >= 0) {
                // With 11 indices and 3 pictured entries, the entry at position 1 gives index 9,
                // which Refresh turns back into state 1.
                SetIndexWithin(*value, count - pictured + nearest);
            }
        } else {
            // A copy, so that the picture names can follow the plain ones; a position below
            // `named` belongs to the string table, one from there on to the pictures.
            std::vector<std::string> joined = table->GetEntries();
            if (m_pictorialStringTable) {
                joined.insert(joined.end(), m_pictorialStringTable->GetEntries().begin(),
                              m_pictorialStringTable->GetEntries().end());
            }
            const std::int64_t named = EditTableCount(table);
            // The pictured entries stand for the last indices.
            if (std::int64_t position = PimFindNearestEntry(joined, text); position >= 0) {
                if (m_pictorialStringTable && position >= named) {
                    // The string table may name more or fewer indices than stand before the
                    // pictures. With 11 indices, 10 named and 3 pictured entries, the first
                    // picture is at position 10 and moves by -2 to index 8.
                    position += count - named - pictured;
                }
                SetIndexWithin(*value, position);
            }
        }
    }
    // Reached on every path, also when the text chose no entry or there is no value.
    PimCommitChanges();
}
