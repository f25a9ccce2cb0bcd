/*
 * Evaluates comma-separated postfix expressions to one 32-bit integer. The text is first split
 * into tokens, then each token either pushes a number or replaces the operands on top of a local
 * stack with an operator's result. The first character picks the route: a digit means a literal, a
 * letter means a value name looked up through the caller's reference list, and anything else must
 * match a key in one of three operator tables. The tables are constant, so what lasts between
 * calls is the reference list, which grows when missing names may be added.
 */
#include "framework/values/PimExpression.h"

#include "framework/values/PimBuffer.h"
#include "framework/script/PimScan.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

// The cast keeps bytes above 127 from counting as blank where char is signed and they would be
// negative.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

using U = std::uint32_t;
// Signed overflow is undefined in C++, so the operators compute in unsigned, which wraps, and
// convert back here: 2147483647 + 1 becomes -2147483648.
std::int32_t S(U x) { return static_cast<std::int32_t>(x); }

using Unary = std::int32_t (*)(std::int32_t);
using Binary = std::int32_t (*)(std::int32_t y, std::int32_t x);
using Ternary = std::int32_t (*)(std::int32_t z, std::int32_t y, std::int32_t x);

// The keys are views of string literals, so they stay valid for the life of the table. "@abs" of
// INT_MIN stays INT_MIN, because its negation wraps onto itself.
const std::map<std::string_view, Unary>& UnaryOperators() {
    static const std::map<std::string_view, Unary> operators = {
        {"!", [](std::int32_t x) { return std::int32_t{x == 0}; }},
        {"~", [](std::int32_t x) { return S(~U(x)); }},
        {"@abs", [](std::int32_t x) { return x < 0 ? S(0u - U(x)) : x; }},
    };
    return operators;
}

// y is the operand pushed first and x the one on top, so "7,2,-" gives 5. Division truncates
// toward zero and the remainder takes the sign of y: -7 and 2 give -3 and -1. Both sides of the
// logical operators are already computed when the function runs, so there is no short circuit.
const std::map<std::string_view, Binary>& BinaryOperators() {
    static const std::map<std::string_view, Binary> operators = {
        {"+", [](std::int32_t y, std::int32_t x) { return S(U(y) + U(x)); }},
        {"-", [](std::int32_t y, std::int32_t x) { return S(U(y) - U(x)); }},
        {"*", [](std::int32_t y, std::int32_t x) { return S(U(y) * U(x)); }},
        // INT_MIN / -1 wraps to INT_MIN and leaves remainder 0, as the arithmetic wraps.
        {"/", [](std::int32_t y, std::int32_t x) { return x == 0 ? 0 : x == -1 ? S(0u - U(y)) : y / x; }},
        {"%", [](std::int32_t y, std::int32_t x) { return x == 0 || x == -1 ? 0 : y % x; }},
        {"&amp;", [](std::int32_t y, std::int32_t x) { return S(U(y) & U(x)); }},
        {"|", [](std::int32_t y, std::int32_t x) { return S(U(y) | U(x)); }},
        {"&amp;&amp;", [](std::int32_t y, std::int32_t x) { return std::int32_t{y != 0 && x != 0}; }},
        {"||", [](std::int32_t y, std::int32_t x) { return std::int32_t{y != 0 || x != 0}; }},
        {"==", [](std::int32_t y, std::int32_t x) { return std::int32_t{y == x}; }},
        {"!=", [](std::int32_t y, std::int32_t x) { return std::int32_t{y != x}; }},
        {"&lt;", [](std::int32_t y, std::int32_t x) { return std::int32_t{y < x}; }},
        {"&gt;", [](std::int32_t y, std::int32_t x) { return std::int32_t{y > x}; }},
        {"&lt;=", [](std::int32_t y, std::int32_t x) { return std::int32_t{y <= x}; }},
        {"&gt;=", [](std::int32_t y, std::int32_t x) { return std::int32_t{y >= x}; }},
        {"@min", [](std::int32_t y, std::int32_t x) { return std::min(y, x); }},
        {"@max", [](std::int32_t y, std::int32_t x) { return std::max(y, x); }},
    };
    return operators;
}

// z is the deepest operand: "1,5,9,?" gives 5 and "0,5,9,?" gives 9. The clip bounds may come in
// either order, since they are sorted before std::clamp, which is undefined for a low bound above
// the high one; "15,10,0,@clip" gives 10.
const std::map<std::string_view, Ternary>& TernaryOperators() {
    static const std::map<std::string_view, Ternary> operators = {
        {"?", [](std::int32_t z, std::int32_t y, std::int32_t x) { return z != 0 ? y : x; }},
        {"@clip",
         [](std::int32_t z, std::int32_t y, std::int32_t x) { return std::clamp(z, std::min(y, x), std::max(y, x)); }},
    };
    return operators;
}

// The integer a value name stands for, resolving and appending it when allowed.
bool ValueOf(const std::string& name, CPimValueReferences& references, bool addMissing, std::int32_t& number) {
    CPimValue* value = nullptr;
    if (const CPimValueReference* known = PimFindValueReference(references, name)) {
        value = known->GetValue();
    } else {
        if (!addMissing) {
            return false;
        }
        CPimValueReference reference(name);
        if (!reference.Resolve()) {
            return false;
        }
        // The pointer has to be fetched before the reference is moved into the list on the next
        // line.
        value = reference.GetValue();
        // The reference is kept even if the kind check below then rejects the value, so a failed
        // evaluation can still have lengthened the list.
        references.push_back(std::move(reference));
    }
    // Only values of kind 0 can be read as integers here; another kind fails the whole expression.
    if (!value || value->GetKind() != 0) {
        return false;
    }
    number = value->GetInteger();
    return true;
}

} // namespace

// Works in one pass, where each round ends at a top-level comma or at the end of the text. Commas
// inside brackets stay in the token, so "a[1,2] , 3" gives "a[1,2]" and "3". The tokens found are
// left in the list even when the result is false.
bool PimSplitExpression(std::string_view text, std::vector<std::string>& tokens) {
    tokens.clear();
    std::size_t at = 0;
    int depth = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        std::size_t end = at;
        while (end > start && IsBlank(text[end - 1])) {
            --end;
        }
        if (end > start) {
            tokens.emplace_back(text.substr(start, end - start));
        }
        if (at < text.size()) {
            ++at; // the comma
        }
    }
    return depth == 0;
}

// Counts depth from the first "[" at or after `start`, so inner pairs are skipped: "a[b[1]]" from
// 0 gives start 2 and end 6. If that first bracket never closes, the search fails even when an
// inner pair is complete, as in "[[1]", and both positions stay unchanged.
bool PimFindIndexBrackets(std::string_view text, std::size_t& start, std::size_t& end) {
    const std::size_t open = text.find('[', start);
    if (open == std::string_view::npos) {
        return false;
    }
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        if (text[at] == '[') {
            ++depth;
        } else if (text[at] == ']' && --depth == 0) {
            start = open + 1;
            end = at;
            return true;
        }
    }
    return false;
}

// Example: "2,3,4,*,+" pushes 2, 3 and 4, replaces 3 and 4 with 12, then adds 2 for a result of
// 14.
bool PimEvaluateExpression(std::string_view text, std::int32_t& result, CPimValueReferences& references,
                           bool addMissing) {
    std::vector<std::string> tokens;
    if (!PimSplitExpression(text, tokens) || tokens.empty()) {
        return false;
    }
    std::vector<std::int32_t> stack;
    const auto pop = [&stack]() {
        const std::int32_t top = stack.back();
        stack.pop_back();
        return top;
    };
    for (const std::string& token : tokens) {
        // The splitter drops empty tokens, so there is a first character to read.
        const char first = token.front();
        std::int32_t number = 0;
        // A leading minus is no digit, so "-5" matches nothing and fails; a negative number is
        // written as "0,5,-".
        if (IsDigit(first)) {
            if (!PimScanLong(token, number)) {
                return false;
            }
            stack.push_back(number);
        } else if (IsLetter(first)) {
            if (!ValueOf(token, references, addMissing, number)) {
                return false;
            }
            stack.push_back(number);
        } else if (const auto unary = UnaryOperators().find(token); unary != UnaryOperators().end()) {
            if (stack.empty()) {
                return false;
            }
            stack.push_back(unary->second(pop()));
        } else if (const auto binary = BinaryOperators().find(token); binary != BinaryOperators().end()) {
            if (stack.size() < 2) {
                return false;
            }
            // The top of the stack is the right-hand operand, so x must be popped before y or
            // subtraction, division and the comparisons would be reversed.
            const std::int32_t x = pop();
            const std::int32_t y = pop();
            stack.push_back(binary->second(y, x));
        } else if (const auto ternary = TernaryOperators().find(token); ternary != TernaryOperators().end()) {
            if (stack.size() < 3) {
                return false;
            }
            const std::int32_t x = pop();
            const std::int32_t y = pop();
            const std::int32_t z = pop();
            stack.push_back(ternary->second(z, y, x));
        } else {
            return false;
        }
    }
    if (stack.empty()) {
        return false;
    }
    // The result is written before the count is checked: "1,2" stores 2 but returns false because
    // an operand is left over.
    result = stack.back();
    return stack.size() == 1;
}

// `references` may have grown even when this returns false, as names before the failing token were
// already added.
bool PimEvaluateExpressionAddRefs(std::string_view text, std::int32_t& result, CPimValueReferences& references) {
    return PimEvaluateExpression(text, result, references, true);
}

bool PimEvaluateExpressionKnownRefs(std::string_view text, std::int32_t& result, CPimValueReferences& references) {
    return PimEvaluateExpression(text, result, references, false);
}
