#pragma once

#include "framework/script/PimDefinition.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// Takes the tags of the given names out of the list: for each name its text, or
// nothing when the list has none (a later tag of one name replaces an earlier one).
std::vector<std::optional<std::string>> PimTakeNamedTags(CPimTags& tags, std::span<const char* const> names);
