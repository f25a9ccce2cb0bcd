#pragma once

// How the editor's controls read their script attributes: numbers with one
// "%li" conversion (decimal, 0x hexadecimal, 0 octal), pairs as "a,b", and one
// error line for a text that does not parse or resolve.

#include "framework/script/PimDefinition.h"

#include <cstdint>
#include <string>
#include <string_view>

class CPimControl;

// "%s is invalid for %s. : %s : %s\n": attribute, type name, full view name, text.
void WriteAttributeError(const CPimControl& control, std::string_view attribute, std::string_view text);

bool ParseNumberAttribute(const std::string& text, std::int32_t& number);
bool ParsePairAttribute(const std::string& text, std::int32_t& first, std::int32_t& second);

// Walks the tags named `name` in order, removing each; `parse` returns false for
// a text it refuses, which writes the common error and stops. False on an error.
template <typename Parse>
bool TakeAttributes(CPimTags& tags, std::string_view name, const CPimControl& control, Parse&& parse) {
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name != name) {
            ++tag;
            continue;
        }
        if (!parse(tag->content)) {
            WriteAttributeError(control, tag->name, tag->content);
            return false;
        }
        tag = tags.erase(tag);
    }
    return true;
}

// A number attribute: every occurrence is parsed, the last one counts.
bool TakeNumberAttribute(CPimTags& tags, std::string_view name, const CPimControl& control, std::int32_t& number);
