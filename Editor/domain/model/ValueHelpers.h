#pragma once

// Small helpers around the framework's values that the model, the domain and
// the editor controls share. A null buffer manager means the framework's own
// one; every helper does nothing for a missing value.

#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>

class CPimBufferManager;
class CPimControl;
class CPimStruct;
class CPimTextOut;
class CPimValue;

// The manager the helpers use for `manager`: itself, else the framework's.
CPimBufferManager& ResolveBufferManager(CPimBufferManager* manager);

void SetBufferIndex(CPimValue* buffer, std::int32_t index, CPimBufferManager* manager = nullptr);
// With `limit` the number is first held to the value's range (its two bounds in
// either order); it is then set by the index its definition gives it.
void SetBufferValue(CPimValue* buffer, std::int32_t number, CPimBufferManager* manager = nullptr,
                    bool limit = false, bool commit = false);
// The text padded with NUL characters or cut to `width`; every character from
// the first NUL on becomes a blank.
std::string PadBufferString(std::string_view text, int width);
// Sets the value to PadBufferString(text, width).
void SetBufferString(CPimValue* buffer, std::string_view text, int width, CPimBufferManager* manager = nullptr,
                     bool commit = false);
// Sets the value again to its current index, so that its handlers and views hear of it.
void TouchBuffer(CPimValue* buffer, CPimBufferManager* manager = nullptr);
// Updates the views from the pending changes, then forgets them.
void CommitBuffers(CPimBufferManager* manager = nullptr);
void TouchAndCommitBuffer(CPimValue* buffer, CPimBufferManager* manager = nullptr);

// How to find the value a control shows: by default the views' resolution of
// its first value reference; a caller may install another (none: nothing).
using ControlValueFinder = CPimValue* (*)(const CPimControl& control);
void SetControlValueFinder(ControlValueFinder finder);
// TouchAndCommitBuffer of the control's own value (its first value reference).
void TouchControlBuffer(const CPimControl* control, CPimBufferManager* manager = nullptr);

CPimValue* FindBuffer(std::string_view name);
CPimValue* GetBuffer(CPimValue* buffer, std::string_view name);
std::int32_t GetBufferNumberByName(std::string_view name, std::int32_t defaultNumber);
void TouchAndCommitBufferByName(std::string_view name, CPimBufferManager* manager = nullptr);
// Marks every value of the struct changed, those of the structs below it first.
void MarkStructChanged(CPimStruct* structure, CPimBufferManager* manager = nullptr);
void MarkStructChangedByName(std::string_view name, CPimBufferManager* manager = nullptr);
void WriteFormatted(CPimTextOut* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// a / b rounded half away from zero. A zero divisor gives 0; a quotient past the
// 32-bit range is held at its end.
std::int32_t DivideRounded(std::int32_t a, std::int32_t b);
// a / b, a quotient that is not whole moved one step away from zero.
std::int32_t DivideRoundingOut(std::int32_t a, std::int32_t b);
std::int32_t SnapToMultiple(std::int32_t a, std::int32_t b);
std::int32_t RoundUpToMultiple(std::int32_t a, std::int32_t b);
// Leading zeros are skipped, so "010" is ten, never octal. 0 for no text.
std::int32_t ParseDecimal(const char* text);
// True when the text holds one integer (decimal, 0x hexadecimal or 0 octal).
bool ParseLong(const char* text, std::int32_t& value);
std::uint32_t MinUnsigned(std::uint32_t a, std::uint32_t b);
CPimRect OffsetRect(const CPimRect& rect, std::int32_t dx, std::int32_t dy);
bool StartsWith(std::string_view text, std::string_view prefix);
