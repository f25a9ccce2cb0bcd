#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/values/PimTable.h"
#include "framework/core/PimTextWriter.h"

#include <future>
#include <memory>

class CPimTextOut;
struct CPimScriptDefinitions;

// Builds the script's shared resources and keeps them by name until Close. Views
// and value definitions hold plain pointers to them for their whole life.
class CPimResourceManager : public IPimResourceTables {
public:
    CPimResourceManager() = default;
    CPimResourceManager(const CPimResourceManager&) = delete;
    CPimResourceManager& operator=(const CPimResourceManager&) = delete;
    ~CPimResourceManager();

    // The published manager that framework code reaches without a root at hand; a
    // manager unpublishes itself when destroyed.
    static CPimResourceManager* GetInstance();
    static void Publish(CPimResourceManager* manager);

    // Definitions read from the script, emptied by a successful Create.
    CPimElementDefinitions& GetBitmapDefinitions() { return m_bitmapDefinitions; }
    CPimElementDefinitions& GetTextWriterDefinitions() { return m_textWriterDefinitions; }
    CPimElementDefinitions& GetStringTableDefinitions() { return m_stringTableDefinitions; }
    CPimElementDefinitions& GetNumberTableDefinitions() { return m_numberTableDefinitions; }
    // Moves the lists this manager builds from out of what the script reader collected.
    void TakeDefinitions(CPimScriptDefinitions& definitions);

    // Builds every resource in script order, kind by kind: bitmaps, text writers,
    // string tables, number tables. The first failure writes its lines to the
    // error output and ends with false.
    bool Create();
    // Create then reads the bitmaps' pictures on a worker thread, for the views'
    // first acquisitions. Only for a program that closes the manager before it
    // ends: the worker must not outlive what it reads with.
    void SetReadingAhead(bool readingAhead) { m_readAhead = readingAhead; }
    // Empties the definitions and deletes every resource and the factory.
    void Close();

    // Makes the text writers; owned from here on.
    void SetResourceFactory(std::unique_ptr<IPimResourceFactory> factory) { m_factory = std::move(factory); }
    IPimResourceFactory* GetResourceFactory() const { return m_factory.get(); }
    void Dump(CPimTextOut& out) const;

    void SetErrorOutput(CPimTextOut* out) { m_errorOutput = out; }
    CPimTextOut* GetErrorOutput() const override { return m_errorOutput; }

    CPimResources<CPimStateBitmap>& GetBitmaps() { return m_bitmaps; }
    CPimResources<CPimTextWriter>& GetTextWriters() { return m_textWriters; }
    const CPimResources<CPimStateBitmap>& GetBitmaps() const { return m_bitmaps; }
    const CPimResources<CPimTextWriter>& GetTextWriters() const { return m_textWriters; }
    CPimResources<CPimStringTable>& GetStringTables() { return m_stringTables; }
    CPimResources<CPimIntegerTable>& GetNumberTables() { return m_numberTables; }
    const CPimResources<CPimStringTable>& GetStringTables() const { return m_stringTables; }
    const CPimResources<CPimIntegerTable>& GetNumberTables() const override { return m_numberTables; }

private:
    CPimElementDefinitions m_bitmapDefinitions;
    CPimResources<CPimStateBitmap> m_bitmaps;
    CPimElementDefinitions m_textWriterDefinitions;
    CPimResources<CPimTextWriter> m_textWriters;
    CPimElementDefinitions m_stringTableDefinitions;
    CPimResources<CPimStringTable> m_stringTables;
    CPimElementDefinitions m_numberTableDefinitions;
    CPimResources<CPimIntegerTable> m_numberTables;
    std::unique_ptr<IPimResourceFactory> m_factory;
    CPimTextOut* m_errorOutput = nullptr;
    bool m_readAhead = false;
    // The worker reading the bitmaps' pictures ahead; it ends before the bitmaps go.
    std::future<void> m_readingAhead;
};
