/*
 * Parses control attributes into numbers, pairs and value references, and reports bad ones with
 * the control's type and full name. The Take functions hand a parsing callback to TakeAttributes,
 * and its false result makes the read fail.
 */
#include "Editor/shell/controls/ControlAttributes.h"

#include "Editor/domain/model/ValueHelpers.h"
#include "framework/views/PimControl.h"

void WriteAttributeError(const CPimControl& control, std::string_view attribute, std::string_view text) {
    // The views are copied into strings because %s needs terminated text; the copies last until
    // the call returns.
    PimWriteErrorTo(PimGetViewErrorOutput(), "%s is invalid for %s. : %s : %s\n", std::string(attribute).c_str(),
                    control.GetTypeName().c_str(), control.GetFullName().c_str(), std::string(text).c_str());
}

bool ParseNumberAttribute(const std::string& text, std::int32_t& number) { return ParseLong(text.c_str(), number); }

bool ParsePairAttribute(const std::string& text, std::int32_t& first, std::int32_t& second) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    // Both halves are parsed into locals first, so a failure such as "3,x" leaves the caller's
    // numbers untouched.
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (!ParseLong(text.substr(0, comma).c_str(), a) || !ParseLong(text.substr(comma + 1).c_str(), b)) {
        return false;
    }
    first = a;
    second = b;
    return true;
}

bool TakeNumberAttribute(CPimTags& tags, std::string_view name, const CPimControl& control, std::int32_t& number) {
    return TakeAttributes(tags, name, control,
                          [&number](const std::string& text) { return ParseNumberAttribute(text, number); });
}

bool TakeRequiredValueReference(CPimTags& tags, std::string_view name, CPimControl& control,
                                CPimValueReferences& references, CPimValue*& value) {
    value = nullptr;
    const bool read = TakeAttributes(tags, name, control, [&](const std::string& text) {
        CPimValueReference reference(text);
        if (!reference.Resolve() || !reference.GetValue()) {
            return false;
        }
        // The pointer is taken before the reference is moved into the list.
        value = reference.GetValue();
        references.push_back(std::move(reference));
        return true;
    });
    // Reading succeeded but the callback stored nothing, so the required attribute was absent.
    if (read && !value) {
        WriteAttributeError(control, name, "");
    }
    return read && value;
}
