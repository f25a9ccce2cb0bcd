#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimResourceManager.h"

#include <array>
#include <istream>
#include <memory>
#include <string>

namespace GT {
class CLanguageStringTable;
}

class CPimTextOut;
class CPimBufferManager;
class CPimResourceManager;
class IPimResourceFactory;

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
    // Also hands the output to the managers for their messages.
    void SetErrorTextOut(CPimTextOut* out);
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

    // The views' and the MIDI layer's managers, handed over by the application
    // before CreateManagers; each gets the error output and (views) the progress bar.
    void SetViewManager(std::unique_ptr<APimViewManager> viewManager);
    APimViewManager* GetViewManager() const { return m_viewManager.get(); }
    void SetMidiManager(std::unique_ptr<APimMidiManager> midiManager);
    APimMidiManager* GetMidiManager() const { return m_midiManager.get(); }
    CPimBufferManager& GetBufferManager() { return m_bufferManager; }
    const CPimBufferManager& GetBufferManager() const { return m_bufferManager; }
    CPimResourceManager& GetResourceManager() { return m_resourceManager; }
    const CPimResourceManager& GetResourceManager() const { return m_resourceManager; }

    // Platform objects the root owns from installation until DestroyManagers.
    void SetResourceFactory(std::unique_ptr<IPimResourceFactory> factory);
    IPimResourceFactory* GetResourceFactory() const;
    void SetProgressBar(CPimProgressBar* progressBar);
    CPimProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    void SetTipBar(CPimTipBar* tipBar) { m_tipBar.reset(tipBar); }
    CPimTipBar* GetTipBar() const { return m_tipBar.get(); }
    void SetPopupMenu(CPimPopupMenu* popupMenu) { m_popupMenu.reset(popupMenu); }
    CPimPopupMenu* GetPopupMenu() const { return m_popupMenu.get(); }

    // Builds the resource, buffer, MIDI and view managers from the script's
    // definitions, in this order; the first failure writes its line to the error
    // output and ends with false (managers built before it stay).
    bool CreateManagers();
    // Shuts the managers down (views, MIDI, buffers, resources), then deletes the
    // text outputs, the tip bar, the progress bar and the popup menu.
    void DestroyManagers();

    // Diagnostics: every manager's dump, and the name trees of the root structs
    // and root panels.
    void Dump(CPimTextOut& out) const;
    void DumpNames(CPimTextOut& out) const;

    // "WindowPosition.txt" in the user-data folder: for each root panel its name
    // and "x,y". Loading applies the positions to the panels named; saving closes
    // the open panels first so that their positions are current. Neither ever fails
    // the program: a missing or unwritable file is skipped.
    void LoadWindowPositions();
    void SaveWindowPositions();
    std::string GetWindowPositionPath() const { return m_userDataFolder + "WindowPosition.txt"; }

private:
    enum { kMessageBox, kBuffered, kError, kClipboard, kSlotCount };

    CPimFramework();
    void Install(int slot, CPimTextOut* out);

    std::unique_ptr<APimMidiManager> m_midiManager;
    std::array<CPimTextOut*, kSlotCount> m_textOuts{};
    std::unique_ptr<CPimProgressBar> m_progressBar;
    CPimBufferManager m_bufferManager;
    std::unique_ptr<APimViewManager> m_viewManager;
    CPimResourceManager m_resourceManager;
    std::unique_ptr<CPimTipBar> m_tipBar;
    std::unique_ptr<CPimPopupMenu> m_popupMenu;
    std::string m_scriptFolder;
    std::string m_userDataFolder;
    CPimScriptDefinitions m_definitions;
};

CPimFramework& PimGetFramework();

// Applies the name and position line pairs of a window-position file to the root
// panels: lines of at most 255 characters, "x,y" positions; unknown names and
// unreadable positions are skipped, an over-long line or an incomplete pair ends
// reading.
void PimReadWindowPositions(std::istream& input, APimViewManager& views);

// The program's messages in its two languages, by id.
GT::CLanguageStringTable& PimGetLocalizedStrings();
// Keeps the message's text in the queued-message output until the next idle
// flush; nothing when that output is not a message buffer.
void PimQueueMessage(int messageId);
// Shows the queued message now through the message-box output.
void PimFlushMessages();
// Asks through the message-box output with the message's text (buttons and icon
// as CPimTextOut::Ask); Cancel (1) when no message-box output is installed, so
// that nobody takes an unasked question for a yes or an OK.
int PimAskMessage(int buttons, int messageId, int icon);
int PimAlertMessage(int messageId);
// Opens the program folder's document named by the message's text.
void PimOpenLocalizedDocument(int messageId);
