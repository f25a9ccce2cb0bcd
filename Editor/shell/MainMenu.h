#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The main window's menu in English (language 0) and Japanese (1): File, Edit,
// View, Pattern, Setup and Help, made from the key table (Editor/shell/KeyTable.h); there is no
// developers' tools menu.
struct SMenuItem {
    const char* text;  // UTF-8, "&" before the mnemonic, the item's key after a tab
    std::int32_t command;  // kMenuSeparator: a line between items
};

struct SMenuPopup {
    const char* text;
    std::vector<SMenuItem> items;
};

inline constexpr std::int32_t kMainMenuId = 3072;
inline constexpr std::int32_t kMenuSeparator = 0;
inline constexpr std::int32_t kCommandExit = 32833;
inline constexpr std::int32_t kCommandSetUpAudioDevice = 32857;
inline constexpr std::int32_t kCommandManual = 32845;
inline constexpr std::int32_t kCommandAbout = 32844;
inline constexpr std::int32_t kCommandUndo = 57643;
inline constexpr std::int32_t kCommandRedo = 57644;
inline constexpr std::int32_t kCommandCut = 57635;
inline constexpr std::int32_t kCommandCopy = 57634;
inline constexpr std::int32_t kCommandPaste = 57637;
inline constexpr std::int32_t kCommandPastePattern = 32890;
inline constexpr std::int32_t kCommandDuplicate = 32891;
inline constexpr std::int32_t kCommandDelete = 57632;
inline constexpr std::int32_t kCommandSelectAll = 57642;
inline constexpr std::int32_t kCommandInsertMeasures = 32892;
inline constexpr std::int32_t kCommandDeleteMeasures = 32893;
// The View menu.
inline constexpr std::int32_t kCommandZoomIn = 34100;
inline constexpr std::int32_t kCommandZoomOut = 34101;
inline constexpr std::int32_t kCommandZoomFit = 34102;
inline constexpr std::int32_t kCommandVelocityLane = 34103;
inline constexpr std::int32_t kCommandFollowPlay = 34104;
// MIDI input: the chooser (Setup), live recording, step input and its step back (Edit).
inline constexpr std::int32_t kCommandMidiInput = 34300;
inline constexpr std::int32_t kCommandRecordMidi = 34301;
inline constexpr std::int32_t kCommandStepInput = 34302;
inline constexpr std::int32_t kCommandStepBack = 34303;

// The metronome's items of the Setup menu: the count-in before a preview and
// the click's level, each a choice of three, the one chosen checked; kept in
// the settings' "Metronome" section.
inline constexpr std::int32_t kCommandCountInNone = 34200;
inline constexpr std::int32_t kCommandCountInOne = 34201;
inline constexpr std::int32_t kCommandCountInTwo = 34202;
inline constexpr std::int32_t kCommandClickSoft = 34210;
inline constexpr std::int32_t kCommandClickMedium = 34211;
inline constexpr std::int32_t kCommandClickLoud = 34212;
struct SMetronomeChoice {
    std::int32_t command;
    const char* entry;  // the setting: "CountIn" (measures) or "Level" (percent)
    std::int32_t value;
};
const std::vector<SMetronomeChoice>& GetMetronomeChoices();

// The Pattern menu's items (commands 34000 to 34099).
inline constexpr std::int32_t kCommandPatternFirst = 34000;
inline constexpr std::int32_t kCommandSwing = 34000;
inline constexpr std::int32_t kCommandQuantize = 34001;
inline constexpr std::int32_t kCommandHumanize = 34002;
inline constexpr std::int32_t kCommandSetVelocity = 34003;
inline constexpr std::int32_t kCommandScaleVelocity = 34004;
inline constexpr std::int32_t kCommandVelocityRamp = 34005;
inline constexpr std::int32_t kCommandAccent = 34006;
inline constexpr std::int32_t kCommandRandomVelocity = 34007;
inline constexpr std::int32_t kCommandNudgeEarlier = 34008;
inline constexpr std::int32_t kCommandNudgeLater = 34009;
inline constexpr std::int32_t kCommandNudgeTickEarlier = 34010;
inline constexpr std::int32_t kCommandNudgeTickLater = 34011;
inline constexpr std::int32_t kCommandRoll = 34012;
inline constexpr std::int32_t kCommandFlam = 34013;

// The File menu's export items: two for each registered export verb
// (ExportVerbEntries()), the pattern's and the arrangement's, in its order.
inline constexpr std::int32_t kCommandExportFirst = 33000;
inline constexpr std::size_t kMostExportVerbs = 100;
constexpr std::int32_t ExportCommand(std::size_t verb, bool arrangement) {
    return kCommandExportFirst + static_cast<std::int32_t>(verb * 2) + (arrangement ? 1 : 0);
}
// Whether the command is an export item's, with its verb and item.
bool IsExportCommand(std::int32_t command, std::size_t& verb, bool& arrangement);
inline constexpr std::int32_t kCommandExportPattern = ExportCommand(0, false);
inline constexpr std::int32_t kCommandExportArrange = ExportCommand(0, true);
inline constexpr std::int32_t kCommandExportPatternWav = ExportCommand(1, false);
inline constexpr std::int32_t kCommandExportArrangeWav = ExportCommand(1, true);

// Built anew at each call from the key table (KeyTable.h): each item with the key it shows after
// a tab; the export items follow the registered verbs, whose texts the items point at.
std::vector<SMenuPopup> GetMainMenu(int language);
// The item's text in the menu of that language; empty for a command it lacks.
std::string GetMenuItemText(int language, std::int32_t command);

// The key the command's item shows (the first of its row in the key table); empty for none.
std::string GetShownKey(std::int32_t command);

// The text of Undo or Redo (the command) naming the working copy it changes (0
// pattern, 1 arrangement, 2 drum kit; -1 none), with its key after a tab.
std::string GetEditItemText(int language, std::int32_t command, int copy);
