/*
 * Turns written value names into pointers to values in the buffer manager's tree. Bracketed index
 * expressions are evaluated from left to right and replaced by their numbers, and the finished
 * name is looked up. Values read by those expressions are kept as dependencies of the reference.
 */
#include "framework/values/PimValueReference.h"

#include "framework/values/PimBufferManager.h"
#include "framework/values/PimExpression.h"
#include "framework/script/PimTextOut.h"

namespace {

// Index expressions may name values with index expressions of their own; a script
// nesting them without end must not exhaust the stack. The outer name is not an
// index expression: it is one level more.
constexpr int kMaxIndexNesting = 32;
constexpr int kMaxNameNesting = kMaxIndexNesting + 1;
int g_nesting = 0;

// Lowers the count on every return from Resolve. Copying is barred because a copy would lower it
// without having raised it.
struct CNestingScope {
    CNestingScope() { ++g_nesting; }
    ~CNestingScope() { --g_nesting; }
    CNestingScope(const CNestingScope&) = delete;
    CNestingScope& operator=(const CNestingScope&) = delete;
};

} // namespace

// Edits a copy of the name, so the reference can be resolved again when an index changes. On
// failure the earlier value pointer stays while the dependencies are already cleared, so go by the
// return value.
bool CPimValueReference::Resolve() {
    const CNestingScope nesting;
    std::string name = m_name;
    m_dependencies.clear();
    if (g_nesting > kMaxNameNesting) {
        return false;
    }
    std::size_t start = 0;
    std::size_t end = 0;
    while (PimFindIndexBrackets(name, start, end)) {
        CPimValueReferences used;
        std::int32_t index = 0;
        if (!PimEvaluateExpressionAddRefs(std::string_view(name).substr(start, end - start), index, used)) {
            return false;
        }
        // Dependencies of the used values are added too, which makes the list flat; duplicates are
        // kept.
        for (const CPimValueReference& reference : used) {
            m_dependencies.push_back(reference.GetValue());
            m_dependencies.insert(m_dependencies.end(), reference.GetDependencies().begin(),
                                  reference.GetDependencies().end());
        }
        const std::string number = std::to_string(index);
        name.replace(start, end - start, number);
        // In "Part[1+1]" the expression starts at 5 and becomes "2", so the search resumes at 5 +
        // 1 + 1 = 7. Without this step it would find the same brackets again.
        start += number.size() + 1; // after the closing bracket
    }
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    CPimValue* value = nullptr;
    if (!manager || !manager->FindValue(name, value)) {
        return false;
    }
    m_value = value;
    return true;
}

// Stops at the first failure; references before it stay resolved.
bool PimResolveValueReferences(CPimValueReferences& references) {
    for (CPimValueReference& reference : references) {
        if (!reference.Resolve()) {
            if (CPimTextOut* out = CPimBufferManager::GetErrorOutput()) {
                out->WriteFormat("Unable to convert value reference name %s to value.\n", reference.GetName().c_str());
            }
            return false;
        }
    }
    return true;
}

// Matches the name as written, with index expressions not yet evaluated.
CPimValueReference* PimFindValueReference(CPimValueReferences& references, std::string_view name) {
    for (CPimValueReference& reference : references) {
        if (reference.GetName() == name) {
            return &reference;
        }
    }
    return nullptr;
}
