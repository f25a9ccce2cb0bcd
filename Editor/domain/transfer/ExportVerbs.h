#pragma once

// The kinds of file an item can be exported to, each registered once: the
// export command takes its verbs from here, and the editor's File menu its
// items, their texts in both languages, their save question and what choosing
// one does. Adding a format is one entry in ExportVerbs.cpp.

#include "Editor/domain/transfer/ExportFiles.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CExportVerbEntry {
    // The save question's file type: "Standard MIDI Files" in English [0] and
    // Japanese [1], "*.mid" (patterns after ";"), and the section the folder
    // last chosen is kept under.
    struct CFileType {
        std::array<std::string, 2> description;
        std::string patterns;
        std::string section;
    };

    // The File menu's items in English [0] and Japanese [1], "&" before the mnemonic.
    std::array<std::string, 2> patternItem;
    std::array<std::string, 2> arrangeItem;
    CFileType fileType;
    // A verb that renders sound exports as the previews sound it: the working
    // kit with its edits, at the volume's level, without the muted rows, while
    // a progress window shows how far it is and offers Cancel.
    bool rendersSound = false;
    // Makes the verb. `waveDataPath` names the file of the built-in drum
    // sounds for a verb that reads them; empty where they are loaded already
    // (the editor).
    std::function<std::unique_ptr<IExportVerb>(const std::string& waveDataPath)> make;
};

// Every registered verb, in the order the menu and the usage show them.
const std::deque<CExportVerbEntry>& ExportVerbEntries();
// Adds a verb after those registered before.
void RegisterExportVerb(CExportVerbEntry entry);
// Removes the verbs registered after the first `count` (a test's own).
void KeepFirstExportVerbs(std::size_t count);
// One of each registered verb, in the same order.
std::vector<std::unique_ptr<IExportVerb>> MakeExportVerbs(const std::string& waveDataPath);
// The place of the registered verb the command calls `name`; the count of
// verbs when none is.
std::size_t FindExportVerb(std::string_view name);
