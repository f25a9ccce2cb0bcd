#pragma once

#include "framework/values/PimValueReference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The script's postfix expressions: comma-separated numbers, value names and
// operators on a stack of 32-bit integers. Arithmetic wraps; "/" and "%" by zero
// give 0. Operators with "&", "<" or ">" are written escaped ("&amp;&amp;", "&lt;=").

// Evaluates; value names missing from `references` are resolved and appended.
bool PimEvaluateExpressionAddRefs(std::string_view text, std::int32_t& result, CPimValueReferences& references);
// Evaluates; a value name missing from `references` fails.
bool PimEvaluateExpressionKnownRefs(std::string_view text, std::int32_t& result, CPimValueReferences& references);
bool PimEvaluateExpression(std::string_view text, std::int32_t& result, CPimValueReferences& references,
                           bool addMissing);

// Splits at commas outside square brackets, trimming characters up to the blank at
// both ends and dropping empty tokens. False when brackets do not balance.
bool PimSplitExpression(std::string_view text, std::vector<std::string>& tokens);

// From `start`, finds the first outermost bracket pair: `start` moves just after its
// "[" and `end` to its matching "]". False when no pair is complete.
bool PimFindIndexBrackets(std::string_view text, std::size_t& start, std::size_t& end);
