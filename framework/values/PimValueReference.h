#pragma once

#include <string>
#include <string_view>
#include <vector>

class CPimValue;

// A value named in the script, possibly with bracketed index expressions that pick
// an element of a repeated struct from other values ("wq.pad[wq.current].level").
// It remembers the value it found and the values that choice depended on, so its
// holder can resolve it again when one of those changes.
class CPimValueReference {
public:
    CPimValueReference() = default;
    explicit CPimValueReference(std::string name) : m_name(std::move(name)) {}

    // Evaluates each index expression on the current values, puts its decimal result
    // in its place and looks the name up. On failure the value found before stays.
    bool Resolve();

    const std::string& GetName() const { return m_name; }
    // Null until a resolution succeeded.
    CPimValue* GetValue() const { return m_value; }
    // The values the index expressions read, each followed by its own dependencies.
    const std::vector<CPimValue*>& GetDependencies() const { return m_dependencies; }

private:
    std::string m_name;
    CPimValue* m_value = nullptr;
    std::vector<CPimValue*> m_dependencies;
};

using CPimValueReferences = std::vector<CPimValueReference>;

// Resolves each reference in order; the first failure writes
// "Unable to convert value reference name %s to value." and leaves the rest.
bool PimResolveValueReferences(CPimValueReferences& references);
// The first reference whose name equals `name`, or null.
CPimValueReference* PimFindValueReference(CPimValueReferences& references, std::string_view name);
