/*
 * Holds the one table that ties the editor's commands to their keys, menu items and wording, and
 * answers questions from it. A key press goes through CommandOfKey, which walks the rows in order,
 * reads each spelled key with ParseKeyStroke and compares it with the code and modifiers pressed.
 * The same spellings are joined by KeyColumnText for the reader, while KeyPlaceText words the
 * place where a key works. Rows with command 0 only describe keys that controls take themselves
 * and never yield a command. Both tables are built at their first use and stay unchanged, so
 * references and pointers into them remain valid.
 */
#include "Editor/shell/KeyTable.h"

#include "Editor/shell/MainMenu.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cctype>

// Each title has its English text at index 0 and its Japanese one at index 1. The Japanese texts
// carry the mnemonic letter in parentheses at the end, as they have no Latin letter of their own
// to mark.
const std::vector<SMenuTitle>& GetMenuTitles() {
    static const std::vector<SMenuTitle> titles = {
        {EMenu::kFile, {"&File", "ファイル(&F)"}},
        {EMenu::kEdit, {"&Edit", "編集(&E)"}},
        {EMenu::kView, {"&View", "表示(&V)"}},
        {EMenu::kPattern, {"&Pattern", "パターン(&P)"}},
        {EMenu::kSetup, {"&Setup", "設定(&S)"}},
        {EMenu::kHelp, {"&Help", "ヘルプ(&H)"}},
    };
    return titles;
}

// Words a place for the reader; nothing here decides whether a key works there. Language 1 gives
// Japanese, any other number English. The texts are literals, so the pointer stays good.
const char* KeyPlaceText(EKeyPlace place, int language) {
    const bool ja = language == 1;
    switch (place) {
    case EKeyPlace::kMainWindow: return ja ? "メインウィンドウ" : "main window";
    case EKeyPlace::kPatternGrid: return ja ? "パターングリッド" : "pattern grid";
    case EKeyPlace::kArrangeEditor: return ja ? "アレンジエディター" : "arrangement editor";
    case EKeyPlace::kEditors: return ja ? "パターングリッド、アレンジエディター" : "pattern grid, arrangement editor";
    case EKeyPlace::kSelection: return ja ? "選択範囲" : "a selection";
    case EKeyPlace::kFocusedControl: return ja ? "フォーカスのあるボタン、欄、選択" : "a button, a field or a chooser with the focus";
    case EKeyPlace::kFocusedPad: return ja ? "フォーカスのあるパッド" : "a pad with the focus";
    case EKeyPlace::kChooserWindow: return ja ? "READ SONG、WRITE、COPY TONE のウィンドウ" : "READ SONG, WRITE and COPY TONE windows";
    case EKeyPlace::kChooserList: return ja ? "それらのウィンドウの一覧" : "the list of those windows";
    case EKeyPlace::kOpenList: return ja ? "開いた選択の一覧" : "a chooser's open list";
    case EKeyPlace::kQuestion: return ja ? "確認のメッセージ" : "a question";
    case EKeyPlace::kDragging: return ja ? "ドラッグ中" : "while dragging";
    }
    // Reached only by a place that has no case above. A new EKeyPlace value needs its own case, or
    // its text comes out empty.
    return "";
}

namespace {

using P = EKeyPlace;
using T = EKeyTaker;
using M = EMenu;
using E = EEditCommand;
using G = EPatternCommand;

}  // namespace

// One row an action: its command, keys, where, who takes them, menu, item (English, Japanese),
// a line above the item, the manual's words for the keys where they are not the keys, and the
// editors' command.
const std::vector<SKeyRow>& GetKeyRows() {
    // The order of the rows counts: CommandOfKey returns the first match, so of two rows with the
    // same key the later would never answer. The taker decides who acts. A kWindow row answers
    // whatever has the focus, even when its place names an editor, as for Ctrl+X; a kFocus row, as
    // for Backspace, only while its place has the focus; a kControl row never, so Del stands
    // beside the Delete item but is left to the control. A command without keys, such as Swing,
    // can only be chosen from the menu. Keys must be spelled as ParseKeyStroke reads them.
    static const std::vector<SKeyRow> rows = {
        // File (the export items, made from the export verbs, come first)
        {kCommandExit, {"Ctrl+Q"}, P::kMainWindow, T::kWindow, M::kFile, {"E&xit", "終了(&X)"}, true, {}, {}, {}},
        // Edit
        {kCommandUndo, {"Ctrl+Z"}, P::kMainWindow, T::kWindow, M::kEdit, {"&Undo", "元に戻す(&U)"}, false, {}, {}, {}},
        {kCommandRedo, {"Ctrl+Shift+Z", "Ctrl+Y"}, P::kMainWindow, T::kWindow, M::kEdit, {"&Redo", "やり直し(&R)"}, false, {}, {}, {}},
        {kCommandCut, {"Ctrl+X"}, P::kEditors, T::kWindow, M::kEdit, {"Cu&t", "切り取り(&T)"}, true, {}, E::kCut, {}},
        {kCommandCopy, {"Ctrl+C"}, P::kEditors, T::kWindow, M::kEdit, {"&Copy", "コピー(&C)"}, false, {}, E::kCopy, {}},
        {kCommandPaste, {"Ctrl+V"}, P::kEditors, T::kWindow, M::kEdit, {"&Paste", "貼り付け(&P)"}, false, {}, E::kPaste, {}},
        {kCommandPastePattern, {"Ctrl+Shift+V"}, P::kPatternGrid, T::kWindow, M::kEdit, {"Paste P&attern", "パターンを貼り付け(&A)"}, false, {}, E::kPastePattern, {}},
        {kCommandDuplicate, {"Ctrl+D"}, P::kEditors, T::kWindow, M::kEdit, {"&Duplicate", "複製(&D)"}, false, {}, E::kDuplicate, {}},
        {kCommandDelete, {"Del"}, P::kSelection, T::kControl, M::kEdit, {"De&lete", "削除(&L)"}, false, {"Delete", "Delete"}, E::kDelete, {}},
        {kCommandSelectAll, {"Ctrl+A"}, P::kEditors, T::kWindow, M::kEdit, {"&Select All", "すべて選択(&S)"}, true, {}, E::kSelectAll, {}},
        {kCommandInsertMeasures, {"Ctrl+I"}, P::kPatternGrid, T::kWindow, M::kEdit, {"&Insert Measures", "小節を挿入(&I)"}, true, {}, E::kInsertMeasures, {}},
        {kCommandDeleteMeasures, {"Ctrl+Shift+I"}, P::kPatternGrid, T::kWindow, M::kEdit, {"Delete &Measures", "小節を削除(&M)"}, false, {}, E::kDeleteMeasures, {}},
        {kCommandRecordMidi, {"R"}, P::kMainWindow, T::kWindow, M::kEdit, {"Rec&ord from MIDI Input", "MIDI 入力から録音(&O)"}, true, {}, {}, {}},
        {kCommandStepInput, {}, P::kMainWindow, T::kWindow, M::kEdit, {"Step I&nput from MIDI Input", "MIDI 入力からステップ入力(&N)"}, false, {}, {}, {}},
        {kCommandStepBack, {"Backspace"}, P::kPatternGrid, T::kFocus, M::kEdit, {"Step &Back", "1 ステップ戻る(&B)"}, false, {}, {}, {}},
        // View (the zoom goes to the arrangement editor while it has the focus, else to the grid)
        {kCommandZoomIn, {"Ctrl++"}, P::kMainWindow, T::kWindow, M::kView, {"Zoom &In", "拡大(&I)"}, false, {}, E::kZoomIn, {}},
        {kCommandZoomOut, {"Ctrl+-"}, P::kMainWindow, T::kWindow, M::kView, {"Zoom &Out", "縮小(&O)"}, false, {}, E::kZoomOut, {}},
        {kCommandZoomFit, {"Ctrl+0"}, P::kMainWindow, T::kWindow, M::kView, {"&Fit", "全体を表示(&F)"}, false, {}, E::kZoomFit, {}},
        {kCommandVelocityLane, {}, P::kMainWindow, T::kWindow, M::kView, {"&Velocity Lane", "ベロシティレーン(&V)"}, true, {}, {}, {}},
        {kCommandFollowPlay, {}, P::kMainWindow, T::kWindow, M::kView, {"Follow &Playing Position", "再生位置に追従(&P)"}, false, {}, {}, {}},
        // Pattern (the pattern editor's selection, or the whole pattern)
        {kCommandSwing, {}, P::kMainWindow, T::kWindow, M::kPattern, {"&Swing...", "スウィング(&S)..."}, false, {}, {}, G::kSwing},
        {kCommandQuantize, {}, P::kMainWindow, T::kWindow, M::kPattern, {"&Quantize...", "クオンタイズ(&Q)..."}, false, {}, {}, G::kQuantize},
        {kCommandHumanize, {}, P::kMainWindow, T::kWindow, M::kPattern, {"&Humanize...", "ヒューマナイズ(&H)..."}, false, {}, {}, G::kHumanize},
        {kCommandSetVelocity, {}, P::kMainWindow, T::kWindow, M::kPattern, {"Set &Velocity...", "ベロシティを設定(&V)..."}, true, {}, {}, G::kSetVelocity},
        {kCommandScaleVelocity, {}, P::kMainWindow, T::kWindow, M::kPattern, {"S&cale Velocity...", "ベロシティを拡大縮小(&C)..."}, false, {}, {}, G::kScaleVelocity},
        {kCommandVelocityRamp, {}, P::kMainWindow, T::kWindow, M::kPattern, {"Velocity &Ramp...", "ベロシティのランプ(&R)..."}, false, {}, {}, G::kVelocityRamp},
        {kCommandAccent, {}, P::kMainWindow, T::kWindow, M::kPattern, {"&Accent...", "アクセント(&A)..."}, false, {}, {}, G::kAccent},
        {kCommandRandomVelocity, {}, P::kMainWindow, T::kWindow, M::kPattern, {"Ran&dom Velocity...", "ランダムなベロシティ(&D)..."}, false, {}, {}, G::kRandomVelocity},
        {kCommandNudgeEarlier, {"Alt+Left"}, P::kMainWindow, T::kWindow, M::kPattern, {"Nudge &Earlier", "前へずらす(&E)"}, true, {}, {}, G::kNudgeEarlier},
        {kCommandNudgeLater, {"Alt+Right"}, P::kMainWindow, T::kWindow, M::kPattern, {"Nudge &Later", "後ろへずらす(&L)"}, false, {}, {}, G::kNudgeLater},
        {kCommandNudgeTickEarlier, {"Alt+Shift+Left"}, P::kMainWindow, T::kWindow, M::kPattern, {"Nudge Earlier by a &Tick", "1 ティック前へずらす(&T)"}, false, {}, {}, G::kNudgeTickEarlier},
        {kCommandNudgeTickLater, {"Alt+Shift+Right"}, P::kMainWindow, T::kWindow, M::kPattern, {"Nudge Later by a Tic&k", "1 ティック後ろへずらす(&K)"}, false, {}, {}, G::kNudgeTickLater},
        {kCommandRoll, {}, P::kMainWindow, T::kWindow, M::kPattern, {"R&oll...", "ロール(&O)..."}, true, {}, {}, G::kRoll},
        {kCommandFlam, {}, P::kMainWindow, T::kWindow, M::kPattern, {"&Flam...", "フラム(&F)..."}, false, {}, {}, G::kFlam},
        // Setup
        {kCommandSetUpAudioDevice, {}, P::kMainWindow, T::kWindow, M::kSetup, {"&Set Up Audio Device...", "オーディオデバイスの設定(&S)..."}, false, {}, {}, {}},
        {kCommandMidiInput, {}, P::kMainWindow, T::kWindow, M::kSetup, {"&MIDI Input...", "MIDI 入力(&M)..."}, false, {}, {}, {}},
        {kCommandCountInNone, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Count-In: &None", "カウントイン: なし(&N)"}, true, {}, {}, {}},
        {kCommandCountInOne, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Count-In: &1 Measure", "カウントイン: 1小節(&1)"}, false, {}, {}, {}},
        {kCommandCountInTwo, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Count-In: &2 Measures", "カウントイン: 2小節(&2)"}, false, {}, {}, {}},
        {kCommandClickSoft, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Click Level: S&oft", "クリックの音量: 小(&O)"}, true, {}, {}, {}},
        {kCommandClickMedium, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Click Level: M&edium", "クリックの音量: 中(&E)"}, false, {}, {}, {}},
        {kCommandClickLoud, {}, P::kMainWindow, T::kWindow, M::kSetup, {"Click Level: &Loud", "クリックの音量: 大(&L)"}, false, {}, {}, {}},
        // Help
        {kCommandManual, {"F1"}, P::kMainWindow, T::kWindow, M::kHelp, {"ZT-315MX Rhythm Editor &Manual", "ZT-315MX Rhythm Editor マニュアル(&M)"}, false, {}, {}, {}},
        {kCommandAbout, {}, P::kMainWindow, T::kWindow, M::kHelp, {"&About ZT-315MX Rhythm Editor...", "ZT-315MX Rhythm Editor のバージョン情報(&A)..."}, false, {}, {}, {}},
        // The keys the controls, the choosers, the lists and the boxes take themselves.
        {0, {"Space"}, P::kMainWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"L"}, P::kMainWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"K"}, P::kMainWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"T"}, P::kMainWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Tab", "Shift+Tab"}, P::kMainWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Return"}, P::kFocusedControl, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Return"}, P::kFocusedPad, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Left", "Right", "Up", "Down"}, P::kFocusedPad, T::kControl, M::kNone, {}, false, {"Left, Right (Up, Down)", "←、→ (↑、↓)"}, {}, {}},
        {0, {"Return"}, P::kChooserWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Escape"}, P::kChooserWindow, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Up", "Down", "Home", "End", "PgUp", "PgDown"}, P::kChooserList, T::kControl, M::kNone, {}, false, {"Up, Down, Home, End, Page Up, Page Down", "↑、↓、Home、End、Page Up、Page Down"}, {}, {}},
        {0, {"Up", "Down", "Return", "Escape"}, P::kOpenList, T::kControl, M::kNone, {}, false, {nullptr, "↑、↓、Return、Escape"}, {}, {}},
        {0, {"Return", "Escape"}, P::kQuestion, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Enter"}, P::kPatternGrid, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Del"}, P::kPatternGrid, T::kControl, M::kNone, {}, false, {"Delete", "Delete"}, {}, {}},
        {0, {"Left", "Right", "Up", "Down", "Home", "End"}, P::kPatternGrid, T::kControl, M::kNone, {}, false, {"arrow keys, Home, End", "矢印キー、Home、End"}, {}, {}},
        {0, {"Left", "Right", "Up", "Down", "Home", "End"}, P::kArrangeEditor, T::kControl, M::kNone, {}, false, {"arrow keys, Home, End", "矢印キー、Home、End"}, {}, {}},
        {0, {"Ins", "Del"}, P::kArrangeEditor, T::kControl, M::kNone, {}, false, {"Insert, Delete", "Insert、Delete"}, {}, {}},
        {0, {"Escape"}, P::kDragging, T::kControl, M::kNone, {}, false, {}, {}, {}},
        {0, {"Shift+Left", "Shift+Right", "Shift+Up", "Shift+Down"}, P::kPatternGrid, T::kControl, M::kNone, {}, false, {"Shift+click, Shift+arrow keys", "Shift+クリック、Shift+矢印キー"}, {}, {}},
        {0, {"Shift+Left", "Shift+Right"}, P::kArrangeEditor, T::kControl, M::kNone, {}, false, {"Shift+click, Shift+Left, Shift+Right", "Shift+クリック、Shift+←、Shift+→"}, {}, {}},
        {0, {"Escape"}, P::kEditors, T::kControl, M::kNone, {}, false, {}, {}, {}},
    };
    return rows;
}

// Finds a command's row by a search from the top. The result points into the static table and is
// null for a command that has no row there, so callers have to check it.
const SKeyRow* FindKeyRow(std::int32_t command) {
    // Many rows share the command 0; without this test the search would return the first of them,
    // the one for Space.
    if (command == 0) {
        return nullptr;
    }
    for (const SKeyRow& row : GetKeyRows()) {
        if (row.command == command) {
            return &row;
        }
    }
    return nullptr;
}

// Gives the manual's words for the keys where the row has them in this language, else the keys as
// spelled in the table. Redo becomes "Ctrl+Shift+Z, Ctrl+Y", and a row without keys gives an empty
// string.
std::string KeyColumnText(const SKeyRow& row, int language) {
    const int text = language == 1 ? 1 : 0;
    // Each language is looked up by itself. The row for a chooser's open list has a null English
    // text, so English gets the joined "Up, Down, Return, Escape" while Japanese gets its own
    // wording with arrows.
    if (row.keyText[text]) {
        return row.keyText[text];
    }
    std::string joined;
    for (const char* key : row.keys) {
        if (!joined.empty()) {
            // Japanese lists are separated by the ideographic comma, which takes no space after
            // it.
            joined += text == 1 ? "、" : ", ";
        }
        joined += key;
    }
    return joined;
}

// Turns a spelling into a key code and modifier flags, or into nullopt if any part is unknown.
// "Ctrl+Shift+Z" loses "Ctrl" and "Shift" in the loop, which sets both flags, and leaves "Z" with
// code 90. Names are compared exactly, capitals included. The codes are the Windows virtual-key
// numbers, in which letters and digits equal their ASCII values.
std::optional<SKeyStroke> ParseKeyStroke(const std::string& keys) {
    SKeyStroke stroke;
    std::string rest = keys;
    // The modifiers before the key; a key of its own may be "+" ("Ctrl++").
    for (;;) {
        const std::size_t plus = rest.find('+');
        // A plus sign at the start is the key itself, not a separator. "Ctrl++" is cut at index 4,
        // leaving "+"; there the sign is at index 0 and the loop ends. A sign at the very end has
        // no key after it, so "Ctrl+" also stops here and finds no match below.
        if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size()) {
            break;
        }
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "Ctrl") {
            stroke.flags |= Platform::kControlKey;
        } else if (modifier == "Shift") {
            stroke.flags |= Platform::kShiftKey;
        } else if (modifier == "Alt") {
            stroke.flags |= Platform::kAltKey;
        } else {
            // An unknown modifier makes the whole spelling invalid rather than being dropped,
            // which would bind the bare key.
            return std::nullopt;
        }
        rest = rest.substr(plus + 1);
    }
    if (rest.size() == 1) {
        const char c = rest[0];
        // Only capitals count as letters, so "r" is refused. The casts are needed because these
        // functions are undefined for negative char values.
        if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
            stroke.code = c;
            return stroke;
        }
        // Signs as the main keyboard's keys have them, with or without Shift.
        static const std::pair<char, std::int32_t> signs[] = {
            {'+', 187}, {'=', 187}, {'-', 189}, {',', 188}, {'.', 190}, {'/', 191}, {';', 186}};
        // "+" and "=" share the code 187, as they lie on one key of the US layout. Whether a sign
        // needs Shift depends on the keyboard, so anyShift tells StrokeMatches to disregard that
        // modifier.
        for (const auto& [sign, code] : signs) {
            if (c == sign) {
                stroke.code = code;
                stroke.anyShift = true;
                return stroke;
            }
        }
        return std::nullopt;
    }
    // "Enter" and "Esc" are second names for the codes of "Return" and "Escape". The short forms
    // are the valid ones for some keys: "Del" is known here but "Delete" is not, which is why the
    // table gives the longer words separately.
    static const std::pair<const char*, std::int32_t> named[] = {
        {"Backspace", 8}, {"Tab", 9},     {"Return", 13}, {"Enter", 13}, {"Escape", 27}, {"Esc", 27},
        {"Space", 32},    {"PgUp", 33},   {"PgDown", 34}, {"End", 35},   {"Home", 36},   {"Left", 37},
        {"Up", 38},       {"Right", 39},  {"Down", 40},   {"Ins", 45},   {"Del", 46}};
    for (const auto& [name, code] : named) {
        if (rest == name) {
            stroke.code = code;
            return stroke;
        }
    }
    // Function keys have consecutive codes, so F1 is 111 + 1 = 112 and F24 is 135. F0 and F25 fail
    // the range test and end as nullopt. A lone "F" never gets this far: it was taken as a letter
    // above.
    if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F') {
        const int number = std::atoi(rest.c_str() + 1);
        if (number >= 1 && number <= 24) {
            stroke.code = 111 + number;
            return stroke;
        }
    }
    return std::nullopt;
}

namespace {

// Tells whether the focus lies in the place of a kFocus row. For kEditors, any focus but kOther
// will do, so a new EKeyFocus value would count as an editor too. Places that the focus cannot
// express give false, and a kFocus row with such a place would never answer.
bool FocusHolds(EKeyPlace place, EKeyFocus focus) {
    switch (place) {
    case EKeyPlace::kPatternGrid: return focus == EKeyFocus::kPatternGrid;
    case EKeyPlace::kArrangeEditor: return focus == EKeyFocus::kArrangeEditor;
    case EKeyPlace::kEditors: return focus != EKeyFocus::kOther;
    default: return false;
    }
}

// Modifiers must agree exactly, not merely include those asked for. Ctrl+Shift+Z thus passes by
// the Undo row with its Ctrl+Z and reaches Redo below it. Flag bits other than Shift, Ctrl and Alt
// are masked out on both sides and have no effect.
bool StrokeMatches(const SKeyStroke& stroke, std::int32_t code, unsigned flags) {
    const unsigned modifiers = Platform::kShiftKey | Platform::kControlKey | Platform::kAltKey;
    unsigned mask = modifiers;
    if (stroke.anyShift) {
        // Taking Shift out of the mask lets "Ctrl++" match code 187 with Ctrl alone as well as
        // with Ctrl and Shift. Alt is still compared, so adding it prevents the match.
        mask &= ~static_cast<unsigned>(Platform::kShiftKey);
    }
    return stroke.code == code && (stroke.flags & mask) == (flags & mask);
}

}  // namespace

// Looks the key up in the editor's own table; the overload below applies the same rules to any
// rows it is given.
std::int32_t CommandOfKey(std::int32_t code, unsigned flags, EKeyFocus focus) {
    return CommandOfKey(GetKeyRows(), code, flags, focus);
}

// Returns the command of the first row that may answer and has a matching key, or 0 for none.
// Backspace gives kCommandStepBack while the pattern grid has the focus and 0 elsewhere.
std::int32_t CommandOfKey(const std::vector<SKeyRow>& rows, std::int32_t code, unsigned flags, EKeyFocus focus) {
    for (const SKeyRow& row : rows) {
        // Passes over rows that only describe a key, rows whose key belongs to a control, and rows
        // bound to a focus that is not there now. A skipped row does not end the search, so a
        // later one can still take the key.
        if (row.command == 0 || row.taker == EKeyTaker::kControl ||
            (row.taker == EKeyTaker::kFocus && !FocusHolds(row.place, focus))) {
            continue;
        }
        for (const char* keys : row.keys) {
            // Spellings are read anew at each key press. One that cannot be read is passed over
            // without a report: its shortcut does nothing, though KeyColumnText still shows it.
            const std::optional<SKeyStroke> stroke = ParseKeyStroke(keys);
            if (stroke && StrokeMatches(*stroke, code, flags)) {
                return row.command;
            }
        }
    }
    return 0;
}
