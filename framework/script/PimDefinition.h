#pragma once

#include <string>
#include <string_view>
#include <vector>

// One child tag of a script element: its name and its raw content (white space,
// nested elements and escapes kept; comments already gone).
struct CPimTag {
    std::string name;
    std::string content;
    friend bool operator==(const CPimTag&, const CPimTag&) = default;
};

using CPimTags = std::vector<CPimTag>;

// What the script reader keeps of an element: the text of its "type" child (a later
// "type" replaces an earlier one) and every other child tag in order, repetitions
// kept. The builders judge the tags; reading never fails on content.
class CPimElementDefinition {
public:
    bool Read(std::string_view content);
    // Writes "<type>...</type>" and one line per tag. An empty definition leaves
    // `text` as it was.
    bool Write(std::string& text) const;

    std::string type;
    CPimTags tags;

    friend bool operator==(const CPimElementDefinition&, const CPimElementDefinition&) = default;
};

using CPimElementDefinitions = std::vector<CPimElementDefinition>;

// A struct type or panel type: its own tags plus node children ("struct" or
// "panel") and leaf children ("value" or "control"), each an element definition.
class CPimTypeDefinition : public CPimElementDefinition {
public:
    bool Read(std::string_view content);

    CPimElementDefinitions nodes;
    CPimElementDefinitions leaves;

    friend bool operator==(const CPimTypeDefinition&, const CPimTypeDefinition&) = default;
};

// The type definitions of one kind, in file order.
class CPimTypeDefinitions {
public:
    void Append(CPimTypeDefinition definition) { m_items.push_back(std::move(definition)); }
    // The first definition whose type equals `name` exactly, or null.
    const CPimTypeDefinition* Find(std::string_view name) const;

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    const CPimTypeDefinition& operator[](std::size_t i) const { return m_items[i]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CPimTypeDefinition> m_items;
};

// Substitutes macros in the contents of `target`: "$" directly followed by the name
// of one of `parameters` becomes that parameter's content. Parameters are tried in
// list order and the first whose name begins the text after the "$" wins; inserted
// text is never scanned again. A "$" that names no parameter fails the whole
// substitution when nothing has been replaced yet in that content, and is kept
// as written otherwise. Contents processed before a failure stay substituted.
bool PimResolveMacros(const CPimTags& parameters, CPimTags& target);

// What the script defines, sorted by top-level tag in file order. The managers
// build their objects from these lists.
struct CPimScriptDefinitions {
    CPimTypeDefinitions structTypes;         // structType
    CPimElementDefinitions rootStructs;      // struct
    CPimElementDefinitions midiStructs;      // midiStruct
    CPimElementDefinitions midiIns;          // midiIn
    CPimElementDefinitions midiOuts;         // midiOut
    CPimTypeDefinitions panelTypes;          // panelType
    CPimElementDefinitions rootPanels;       // panel
    CPimElementDefinitions bitmaps;          // bitmap
    CPimElementDefinitions textWriters;      // textWriter
    CPimElementDefinitions stringTables;     // stringTable
    CPimElementDefinitions numberTables;     // numberTable
};
