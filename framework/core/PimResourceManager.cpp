#include "framework/core/PimResourceManager.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimTextOut.h"

namespace {

CPimResourceManager* g_published = nullptr;

// What differs between the kinds of resources a manager builds.
struct CKindMessages {
    const char* unreadable;
    const char* unknownTags;
    const char* duplicated;
};

template <typename T>
bool BuildKind(const CPimElementDefinitions& definitions, CPimResources<T>& resources, const CKindMessages& messages,
               CPimTextOut* out) {
    const auto write = [out](const char* format, const char* text) {
        if (out) {
            out->WriteFormat(format, text);
        }
    };
    for (const CPimElementDefinition& definition : definitions) {
        auto resource = std::make_unique<T>();
        CPimTags tags = definition.tags;
        if (!resource->Read(tags)) {
            write(messages.unreadable, definition.type.c_str());
            return false;
        }
        if (!tags.empty()) {
            write(messages.unknownTags, resource->GetName().c_str());
            for (const CPimTag& tag : tags) {
                write("%s, ", tag.name.c_str());
            }
            write("%s", "\n");
            return false;
        }
        const std::string name = resource->GetName();
        if (!resources.Add(std::move(resource))) {
            write(messages.duplicated, name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

CPimResourceManager::~CPimResourceManager() {
    if (g_published == this) {
        g_published = nullptr;
    }
}

CPimResourceManager* CPimResourceManager::GetInstance() { return g_published; }

void CPimResourceManager::Publish(CPimResourceManager* manager) { g_published = manager; }

void CPimResourceManager::TakeDefinitions(CPimScriptDefinitions& definitions) {
    m_stringTableDefinitions = std::move(definitions.stringTables);
    m_numberTableDefinitions = std::move(definitions.numberTables);
    definitions.stringTables.clear();
    definitions.numberTables.clear();
}

bool CPimResourceManager::Create() {
    // The script's own wording: a duplicated number table is reported as a string table.
    static const CKindMessages kStringTable = {"Unable to convert element definitions %s to string table.\n",
                                               "String Table %s unknown tags. : ",
                                               "String table %s is duplicated.\n"};
    static const CKindMessages kNumberTable = {"Unable to convert element definitions %s to integer table.\n",
                                               "Integer Table %s unknown tags. : ",
                                               "String table %s is duplicated.\n"};
    if (!BuildKind(m_stringTableDefinitions, m_stringTables, kStringTable, m_errorOutput) ||
        !BuildKind(m_numberTableDefinitions, m_numberTables, kNumberTable, m_errorOutput)) {
        return false;
    }
    m_stringTableDefinitions.clear();
    m_numberTableDefinitions.clear();
    return true;
}

void CPimResourceManager::Close() {
    m_stringTableDefinitions.clear();
    m_numberTableDefinitions.clear();
    m_stringTables.Clear();
    m_numberTables.Clear();
}

void CPimResourceManager::Dump(CPimTextOut& out) const {
    out.Indent(4);
    out.Write("<!-- bitmaps -->\n");
    out.Write("<!-- to writers -->\n");
    out.Write("<!-- string tables -->\n");
    out.Write("<!-- integer tables -->\n");
    out.Indent(-4);
}

CPimTextOut* PimGetResourceErrorTextOut() {
    return g_published ? g_published->GetErrorOutput() : nullptr;
}
