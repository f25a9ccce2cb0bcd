#pragma once

#include "framework/core/PimDefinition.h"
#include "framework/core/PimTable.h"

class CPimTextOut;
struct CPimScriptDefinitions;

// Builds the script's shared resources and keeps them by name until Close. Views
// and value definitions hold plain pointers to them for their whole life.
class CPimResourceManager {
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
    CPimElementDefinitions& GetStringTableDefinitions() { return m_stringTableDefinitions; }
    CPimElementDefinitions& GetNumberTableDefinitions() { return m_numberTableDefinitions; }
    // Moves the lists this manager builds from out of what the script reader collected.
    void TakeDefinitions(CPimScriptDefinitions& definitions);

    // Builds every table in script order, string tables first. The first failure
    // writes its lines to the error output and ends with false.
    bool Create();
    // Empties the definitions and deletes every resource.
    void Close();
    void Dump(CPimTextOut& out) const;

    void SetErrorOutput(CPimTextOut* out) { m_errorOutput = out; }
    CPimTextOut* GetErrorOutput() const { return m_errorOutput; }

    CPimResources<CPimStringTable>& GetStringTables() { return m_stringTables; }
    CPimResources<CPimIntegerTable>& GetNumberTables() { return m_numberTables; }
    const CPimResources<CPimStringTable>& GetStringTables() const { return m_stringTables; }
    const CPimResources<CPimIntegerTable>& GetNumberTables() const { return m_numberTables; }

private:
    CPimElementDefinitions m_stringTableDefinitions;
    CPimResources<CPimStringTable> m_stringTables;
    CPimElementDefinitions m_numberTableDefinitions;
    CPimResources<CPimIntegerTable> m_numberTables;
    CPimTextOut* m_errorOutput = nullptr;
};

// The published resource manager's error output, or null; resource readers write there.
CPimTextOut* PimGetResourceErrorTextOut();
