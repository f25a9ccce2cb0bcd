/*
 * Builds the bitmaps, text writers, string tables and number tables from script definitions and
 * holds them until Close. TakeDefinitions has to come before Create, which turns each definition
 * into a resource and stops at the first one that fails. Bitmaps are built first so that their
 * pictures can be read on a worker thread while the other kinds are built. One manager at a time
 * is published for access from elsewhere.
 */
#include "framework/core/PimResourceManager.h"

#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"

#include "foundation/gt/RunAside.h"

#include <functional>
#include <vector>

namespace {

CPimResourceManager* g_published = nullptr;

// What differs between the kinds of resources a manager builds.
struct CKindMessages {
    const char* unreadable;
    const char* unknownTags;
    const char* duplicated;
};

// Builds one kind in the order of its definitions. The first failure ends it with a message, if
// there is an output, and the resources added before it stay in `resources`.
template <typename T, typename Make>
bool BuildKind(const CPimElementDefinitions& definitions, CPimResources<T>& resources, const CKindMessages& messages,
               CPimTextOut* out, Make make) {
    const auto write = [out](const char* format, const char* text) {
        if (out) {
            out->WriteFormat(format, text);
        }
    };
    for (const CPimElementDefinition& definition : definitions) {
        std::unique_ptr<T> resource = make();
        // A copy, because Read changes the tags it is given: whatever it leaves counts as unknown.
        // The definition itself stays whole.
        CPimTags tags = definition.tags;
        if (!resource || !resource->Read(tags)) {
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
        // Copied now, since the resource is moved away before a duplicate can be reported.
        const std::string name = resource->GetName();
        if (!resources.Add(std::move(resource))) {
            write(messages.duplicated, name.c_str());
            return false;
        }
    }
    return true;
}

template <typename T>
std::unique_ptr<T> MakeResource() {
    return std::make_unique<T>();
}

} // namespace

CPimResourceManager::~CPimResourceManager() {
    // A manager that has already been replaced must not withdraw its successor.
    if (g_published == this) {
        Publish(nullptr);
    }
}

CPimResourceManager* CPimResourceManager::GetInstance() { return g_published; }

// The instance and the resource tables are switched together, so both follow the same manager;
// null withdraws both.
void CPimResourceManager::Publish(CPimResourceManager* manager) {
    g_published = manager;
    PimPublishResourceTables(manager);
}

void CPimResourceManager::TakeDefinitions(CPimScriptDefinitions& definitions) {
    m_bitmapDefinitions = std::move(definitions.bitmaps);
    m_textWriterDefinitions = std::move(definitions.textWriters);
    // A moved-from list has no guaranteed content, so it is emptied explicitly.
    definitions.bitmaps.clear();
    definitions.textWriters.clear();
    m_stringTableDefinitions = std::move(definitions.stringTables);
    m_numberTableDefinitions = std::move(definitions.numberTables);
    definitions.stringTables.clear();
    definitions.numberTables.clear();
}

bool CPimResourceManager::Create() {
    // Each text holds exactly one "%s", as BuildKind passes one argument with it.
    static const CKindMessages kBitmap = {"Unable to convert bitmap definition %s to bitmap.\n",
                                          "Bitmap %s unknown tags. : ", "Bitmap %s is duplicated.\n"};
    static const CKindMessages kTextWriter = {"Unable to convert element definitions %s to text writer.\n",
                                              "Text Writer %s unknown tags. : ", "Text writer %s is duplicated.\n"};
    // The script's own wording: a duplicated number table is reported as a string table.
    static const CKindMessages kStringTable = {"Unable to convert element definitions %s to string table.\n",
                                               "String Table %s unknown tags. : ",
                                               "String table %s is duplicated.\n"};
    static const CKindMessages kNumberTable = {"Unable to convert element definitions %s to integer table.\n",
                                               "Integer Table %s unknown tags. : ",
                                               "String table %s is duplicated.\n"};
    // Without a factory this gives null, so a single text writer definition makes Create fail as
    // unreadable; with no such definitions the factory is not needed.
    const auto makeTextWriter = [this]() -> std::unique_ptr<CPimTextWriter> {
        return m_factory ? m_factory->CreateTextWriter() : nullptr;
    };
    if (!BuildKind(m_bitmapDefinitions, m_bitmaps, kBitmap, m_errorOutput, MakeResource<CPimStateBitmap>)) {
        return false;
    }
    if (m_readAhead) {
        // The pictures are read on a worker thread while the rest of the framework
        // and the windows are built; the views' first acquisitions take them.
        std::vector<std::function<void()>> reads;
        m_bitmaps.ForEach([&reads](CPimStateBitmap& bitmap) {
            // A bitmap may return an empty function, which must not be called and is left out.
            if (std::function<void()> read = bitmap.ReadAhead()) {
                reads.push_back(std::move(read));
            }
        });
        // The task takes over the list of reads, because it can outlive this block. Its handle is
        // kept so that Close can end the reading.
        m_readingAhead = GT::RunAside([reads = std::move(reads)] {
            for (const std::function<void()>& read : reads) {
                read();
            }
        });
    }
    if (!BuildKind(m_textWriterDefinitions, m_textWriters, kTextWriter, m_errorOutput, makeTextWriter) ||
        !BuildKind(m_stringTableDefinitions, m_stringTables, kStringTable, m_errorOutput,
                   MakeResource<CPimStringTable>) ||
        !BuildKind(m_numberTableDefinitions, m_numberTables, kNumberTable, m_errorOutput,
                   MakeResource<CPimIntegerTable>)) {
        return false;
    }
    // Reached only when all four kinds were built. After a failure the definitions and the
    // resources built so far remain until Close empties them.
    m_bitmapDefinitions.clear();
    m_textWriterDefinitions.clear();
    m_stringTableDefinitions.clear();
    m_numberTableDefinitions.clear();
    return true;
}

void CPimResourceManager::Close() {
    // A reading still under way ends first; one that never started is dropped.
    m_readingAhead = {};
    m_bitmapDefinitions.clear();
    m_textWriterDefinitions.clear();
    // The reads came from these bitmaps, so the reading has to be over before they are deleted.
    m_bitmaps.Clear();
    m_textWriters.Clear();
    // Creating text writers after a Close takes a new factory. Closing does not unpublish the
    // manager; the destructor or another Publish does.
    m_factory.reset();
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
    // Takes back the indent from above, so that later output starts where the caller left it.
    out.Indent(-4);
}
