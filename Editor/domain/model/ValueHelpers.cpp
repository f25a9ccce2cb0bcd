/*
 * Sets, touches and looks up framework values for callers that may hold a null value or name no
 * manager, and adds small helpers for integers, text and rectangles. Changes by index or number go
 * through SetBufferIndex, text through SetBufferString; both pick their manager with
 * ResolveBufferManager. Such a change is shown by CommitBuffers, so a caller with several values
 * to set can leave out the commit until the last one. The only state kept here is the finder that
 * TouchControlBuffer uses to get from a control to its value.
 */
#include "Editor/domain/model/ValueHelpers.h"

#include "foundation/gt/Text.h"
#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimControl.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

namespace {

// A control shows the value of its first reference; the views resolve it
// (indexed references included) and give none when it has no reference.
CPimValue* FirstValueOfControl(const CPimControl& control)
{
    return control.GetValue(0);
}

// Atomic, so one thread may install a finder while another is about to use it.
std::atomic<ControlValueFinder> g_controlValueFinder{&FirstValueOfControl};

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void CollectValues(CPimStruct& structure, std::vector<CPimValue*>& values)
{
    // Depth first: a struct with value x and a child struct with value y gives y, then x. Either
    // list may be null.
    if (CPimStructList* children = structure.GetChildStructs()) {
        for (auto& child : *children)
            CollectValues(*child, values);
    }
    if (CPimValues* own = structure.GetChildValues()) {
        for (CPimValue& value : *own)
            values.push_back(&value);
    }
}

}  // namespace

CPimBufferManager& ResolveBufferManager(CPimBufferManager* manager)
{
    if (manager)
        return *manager;
    // The published instance goes before the framework's manager, which is asked only when none is
    // published.
    if (CPimBufferManager* published = CPimBufferManager::GetInstance())
        return *published;
    return PimGetFramework().GetBufferManager();
}

void SetBufferIndex(CPimValue* buffer, std::int32_t index, CPimBufferManager* manager)
{
    if (buffer)
        ResolveBufferManager(manager).SetValueIndex(*buffer, index);
}

void SetBufferValue(CPimValue* buffer, std::int32_t number, CPimBufferManager* manager, bool limit, bool commit)
{
    if (!buffer)
        return;
    const CPimValueDefinition& definition = buffer->GetDefinition();
    if (limit) {
        // std::clamp needs its low bound first, so the two are sorted: bounds 10 and 0 hold 12 to
        // 10.
        const std::int32_t a = definition.GetMinimum();
        const std::int32_t b = definition.GetMaximum();
        number = std::clamp(number, std::min(a, b), std::max(a, b));
    }
    SetBufferIndex(buffer, definition.ValueToIndex(number), manager);
    if (commit)
        CommitBuffers(manager);
}

std::string PadBufferString(std::string_view text, int width)
{
    // A negative width counts as zero and gives an empty string.
    std::string padded(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
    padded.resize(static_cast<std::size_t>(std::max(width, 0)), '\0');
    // The padding and whatever follows a NUL inside the text are blanked in one go: at width 4,
    // "AB" becomes "AB" and two blanks, and "A", NUL, "BC" becomes "A" and three blanks.
    if (const std::size_t nul = padded.find('\0'); nul != std::string::npos)
        std::fill(padded.begin() + static_cast<std::ptrdiff_t>(nul), padded.end(), ' ');
    return padded;
}

void SetBufferString(CPimValue* buffer, std::string_view text, int width, CPimBufferManager* manager, bool commit)
{
    if (!buffer)
        return;
    ResolveBufferManager(manager).SetString(*buffer, PadBufferString(text, width));
    if (commit)
        CommitBuffers(manager);
}

void TouchBuffer(CPimValue* buffer, CPimBufferManager* manager)
{
    if (buffer)
        SetBufferIndex(buffer, buffer->GetIndex(), manager);
}

void CommitBuffers(CPimBufferManager* manager)
{
    CPimBufferManager& resolved = ResolveBufferManager(manager);
    // The views must come first: once cleared, the changes could no longer reach them.
    resolved.UpdateViews();
    resolved.ClearChanged();
}

void TouchAndCommitBuffer(CPimValue* buffer, CPimBufferManager* manager)
{
    // Without a value the commit is left out too, so changes made elsewhere stay pending.
    if (!buffer)
        return;
    TouchBuffer(buffer, manager);
    CommitBuffers(manager);
}

void SetControlValueFinder(ControlValueFinder finder)
{
    g_controlValueFinder.store(finder);
}

void TouchControlBuffer(const CPimControl* control, CPimBufferManager* manager)
{
    // Loaded once, so the null test and the call below see the same finder even if another is
    // installed in between.
    const ControlValueFinder finder = g_controlValueFinder.load();
    if (control && finder)
        TouchAndCommitBuffer(finder(*control), manager);
}

CPimValue* FindBuffer(std::string_view name)
{
    CPimValue* value = nullptr;
    return ResolveBufferManager(nullptr).FindValue(name, value) ? value : nullptr;
}

CPimValue* GetBuffer(CPimValue* buffer, std::string_view name)
{
    return buffer ? buffer : FindBuffer(name);
}

std::int32_t GetBufferNumberByName(std::string_view name, std::int32_t defaultNumber)
{
    const CPimValue* value = FindBuffer(name);
    return value ? value->GetInteger() : defaultNumber;
}

void TouchAndCommitBufferByName(std::string_view name, CPimBufferManager* manager)
{
    TouchAndCommitBuffer(FindBuffer(name), manager);
}

void MarkStructChanged(CPimStruct* structure, CPimBufferManager* manager)
{
    if (!structure)
        return;
    std::vector<CPimValue*> values;
    CollectValues(*structure, values);
    ResolveBufferManager(manager).MarkChangedAll(values);
}

void MarkStructChangedByName(std::string_view name, CPimBufferManager* manager)
{
    CPimStruct* found = nullptr;
    // An unknown name returns before the commit and so leaves other pending changes alone.
    if (!ResolveBufferManager(manager).FindStruct(name, found) || !found)
        return;
    MarkStructChanged(found, manager);
    CommitBuffers(manager);
}

void WriteFormatted(CPimTextOut* out, const char* format, ...)
{
    if (!out)
        return;
    va_list arguments;
    va_start(arguments, format);
    out->WriteFormatV(format, arguments);
    va_end(arguments);
}

std::int32_t DivideRounded(std::int32_t a, std::int32_t b)
{
    if (b == 0)
        return 0;
    // In 64 bits the lowest 32-bit value divided by -1 is 2147483648, which ClampToInt32 then
    // holds at 2147483647.
    const std::int64_t n = a;
    const std::int64_t d = b;
    std::int64_t q = n / d;
    const std::int64_t r = n % d;
    // The step's direction comes from the operands because q may be 0 and carry no sign: -1 / 2
    // has q 0 and remainder -1, and becomes -1. 7 / 3 leaves 1, twice which is below 3, so it
    // stays 2.
    if (2 * (r < 0 ? -r : r) >= (d < 0 ? -d : d))
        q += (n < 0) == (d < 0) ? 1 : -1;
    return ClampToInt32(q);
}

std::int32_t DivideRoundingOut(std::int32_t a, std::int32_t b)
{
    if (b == 0)
        return 0;
    const std::int64_t n = a;
    const std::int64_t d = b;
    std::int64_t q = n / d;
    // Any remainder moves the quotient: 7 / 2 gives 4 and -7 / 2 gives -4.
    if (n % d != 0)
        q += (n < 0) == (d < 0) ? 1 : -1;
    return ClampToInt32(q);
}

std::int32_t SnapToMultiple(std::int32_t a, std::int32_t b)
{
    // With b zero the division would give 0 and lose a, so a is returned as it is.
    if (b == 0 || b == 1)
        return a;
    // With b 5, 7 snaps to 5 and 8 to 10. The product is formed in 64 bits and may be held at the
    // range's end, where the result need not be a multiple.
    return ClampToInt32(std::int64_t{b} * DivideRounded(a, b));
}

std::int32_t RoundUpToMultiple(std::int32_t a, std::int32_t b)
{
    if (b == 0 || b == 1)
        return a;
    // Up means away from zero: with b 4, 11 becomes 12 and -11 becomes -12.
    return ClampToInt32(std::int64_t{b} * DivideRoundingOut(a, b));
}

std::int32_t ParseDecimal(const char* text)
{
    if (!text)
        return 0;
    while (*text == '0')
        ++text;
    std::int32_t value = 0;
    // Unreadable text also gives 0; a caller that must tell it from a real zero needs ParseLong.
    return GT::ParseSignedLong(text, &value) ? value : 0;
}

bool ParseLong(const char* text, std::int32_t& value)
{
    // Read into a local, so the caller's value is untouched on failure.
    std::int32_t read = 0;
    if (!text || !GT::ScanLongSz(text, read))
        return false;
    value = read;
    return true;
}

std::uint32_t MinUnsigned(std::uint32_t a, std::uint32_t b)
{
    return a < b ? a : b;
}

CPimRect OffsetRect(const CPimRect& rect, std::int32_t dx, std::int32_t dy)
{
    // Added as unsigned, so a sum past the range wraps round, where signed overflow would be
    // undefined.
    const auto add = [](std::int32_t v, std::int32_t d) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(d));
    };
    return {add(rect.left, dx), add(rect.top, dy), add(rect.right, dx), add(rect.bottom, dy)};
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix just compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}
