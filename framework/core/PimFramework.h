#pragma once

#include "framework/core/PimDefinition.h"

#include <array>
#include <istream>
#include <string>

class CPimTextOut;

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

// The framework's root: the text outputs everything writes to, the folders, and
// the definitions read from the script.
class CPimFramework {
public:
    static CPimFramework& GetInstance();

    CPimFramework(const CPimFramework&) = delete;
    CPimFramework& operator=(const CPimFramework&) = delete;
    ~CPimFramework();

    // Text-output slots. The root owns what is installed: installing deletes the
    // slot's previous object unless it is the one installed or another slot
    // still holds it; shared objects are deleted once.
    void SetMessageBoxTextOut(CPimTextOut* out) { Install(kMessageBox, out); }
    void SetBufferedTextOut(CPimTextOut* out) { Install(kBuffered, out); }
    void SetErrorTextOut(CPimTextOut* out) { Install(kError, out); }
    void SetClipboardTextOut(CPimTextOut* out) { Install(kClipboard, out); }
    CPimTextOut* GetMessageBoxTextOut() const { return m_textOuts[kMessageBox]; }
    CPimTextOut* GetBufferedTextOut() const { return m_textOuts[kBuffered]; }
    CPimTextOut* GetErrorTextOut() const { return m_textOuts[kError]; }
    CPimTextOut* GetClipboardTextOut() const { return m_textOuts[kClipboard]; }

    // Folder of the script and its bitmaps.
    void SetScriptFolder(std::string folder) { m_scriptFolder = std::move(folder); }
    const std::string& GetScriptFolder() const { return m_scriptFolder; }
    // Per-user data folder, with a trailing separator.
    void SetUserDataFolder(std::string folder) { m_userDataFolder = std::move(folder); }
    const std::string& GetUserDataFolder() const { return m_userDataFolder; }

    // Sorts the script's top-level elements into the definition lists. Stops at
    // the first unknown tag with a line on the error output; what was read until
    // then stays in the lists.
    bool ReadScript(std::istream& input);

    CPimScriptDefinitions& GetScriptDefinitions() { return m_definitions; }
    const CPimScriptDefinitions& GetScriptDefinitions() const { return m_definitions; }

private:
    enum { kMessageBox, kBuffered, kError, kClipboard, kSlotCount };

    CPimFramework() = default;
    void Install(int slot, CPimTextOut* out);

    std::array<CPimTextOut*, kSlotCount> m_textOuts{};
    std::string m_scriptFolder;
    std::string m_userDataFolder;
    CPimScriptDefinitions m_definitions;
};

CPimFramework& PimGetFramework();

// Formats one line onto the framework's error output; nothing when none is installed.
void PimWriteError(const char* format, ...) __attribute__((format(printf, 1, 2)));
