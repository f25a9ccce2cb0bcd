#pragma once

#include "framework/script/PimDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A named resource built from a script element. Read takes the element's tags,
// removes those it recognises and leaves the rest for the caller to report.
class CPimResource {
public:
    CPimResource() = default;
    CPimResource(const CPimResource&) = delete;
    CPimResource& operator=(const CPimResource&) = delete;
    virtual ~CPimResource() = default;

    // Every "name" tag sets the name; a later one wins.
    virtual bool Read(CPimTags& tags);
    // Appends ("name", name).
    virtual bool Write(CPimTags& tags) const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

private:
    std::string m_name;
};

// A list of entries of one type, for example a value's choices.
template <typename T>
class CPimTable : public CPimResource {
public:
    const T& GetAt(std::size_t index) const { return m_entries.at(index); }
    // The index of the first equal entry, or the count when there is none.
    std::size_t IndexOf(const T& value) const {
        std::size_t index = 0;
        while (index < m_entries.size() && !(m_entries[index] == value)) {
            ++index;
        }
        return index;
    }
    std::size_t GetCount() const { return m_entries.size(); }

    void Clear() { m_entries.clear(); }
    void Append(T entry) { m_entries.push_back(std::move(entry)); }
    const std::vector<T>& GetEntries() const { return m_entries; }

protected:
    std::vector<T> m_entries;
};

// Texts from "table" tags: comma-separated items, blanks and control characters
// around each removed, empty items dropped, "\\\\", "\\c" and "\\s" giving a
// backslash, a comma and a blank.
class CPimStringTable : public CPimTable<std::string> {
public:
    bool Read(CPimTags& tags) override;
    bool Write(CPimTags& tags) const override;

    // Compares the numbers written in the texts (everything but digits, "." and "-"
    // removed): the index of the last entry whose number does not exceed the text's,
    // or 0 when there is none. Entries are expected in ascending order.
    std::size_t FindFloorIndex(std::string_view text) const;
};

// Signed 32-bit numbers from "table" tags, comma-separated.
class CPimIntegerTable : public CPimTable<std::int32_t> {
public:
    bool Read(CPimTags& tags) override;
    bool Write(CPimTags& tags) const override;
};

// The resources of one kind by name.
template <typename T>
class CPimResources {
public:
    T* Find(std::string_view name) const {
        const auto found = m_items.find(name);
        return found == m_items.end() ? nullptr : found->second.get();
    }
    // False, keeping the map as it is, when the name is taken.
    bool Add(std::unique_ptr<T> item) {
        const std::string name = item->GetName();
        return m_items.emplace(name, std::move(item)).second;
    }
    void Clear() { m_items.clear(); }
    std::size_t GetCount() const { return m_items.size(); }
    // Calls visit with every item, in name order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& item : m_items) {
            visit(*item.second);
        }
    }

private:
    std::map<std::string, std::unique_ptr<T>, std::less<>> m_items;
};

class CPimTextOut;

// What the value tree reads of the shared resources, which are built above it: the
// number tables values name and the output table readers report to. The resource
// manager implements it and publishes itself here.
class IPimResourceTables {
public:
    virtual const CPimResources<CPimIntegerTable>& GetNumberTables() const = 0;
    virtual CPimTextOut* GetErrorOutput() const = 0;

protected:
    ~IPimResourceTables() = default;
};

// Set by the resource manager as it is published and when it goes.
void PimPublishResourceTables(IPimResourceTables* resources);
// The published resources' error output, or null; resource readers write there.
CPimTextOut* PimGetResourceErrorTextOut();
