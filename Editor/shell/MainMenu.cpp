#include "Editor/shell/MainMenu.h"

#include "Editor/domain/transfer/ExportVerbs.h"

bool IsExportCommand(std::int32_t command, std::size_t& verb, bool& arrangement) {
    if (command < kCommandExportFirst || command >= ExportCommand(kMostExportVerbs, false))
        return false;
    const auto offset = static_cast<std::size_t>(command - kCommandExportFirst);
    if (offset / 2 >= ExportVerbEntries().size())
        return false;
    verb = offset / 2;
    arrangement = offset % 2 == 1;
    return true;
}

std::vector<SMenuPopup> GetMainMenu(int language) {
    static const std::vector<SMenuPopup> english = {
        {"&File",
         {{"", kMenuSeparator},
          {"E&xit\tCtrl+Q", kCommandExit}}},
        {"&Edit",
         {{"&Undo", kCommandUndo},
          {"&Redo", kCommandRedo},
          {"", kMenuSeparator},
          {"Cu&t\tCtrl+X", kCommandCut},
          {"&Copy\tCtrl+C", kCommandCopy},
          {"&Paste\tCtrl+V", kCommandPaste},
          {"Paste P&attern\tCtrl+Shift+V", kCommandPastePattern},
          {"&Duplicate\tCtrl+D", kCommandDuplicate},
          {"De&lete\tDel", kCommandDelete},
          {"", kMenuSeparator},
          {"&Select All\tCtrl+A", kCommandSelectAll},
          {"", kMenuSeparator},
          {"&Insert Measures\tCtrl+I", kCommandInsertMeasures},
          {"Delete &Measures\tCtrl+Shift+I", kCommandDeleteMeasures},
          {"", kMenuSeparator},
          {"Rec&ord from MIDI Input\tR", kCommandRecordMidi},
          {"Ste&p Input from MIDI Input", kCommandStepInput},
          {"Step &Back\tBackspace", kCommandStepBack}}},
        {"&View",
         {{"Zoom &In\tCtrl++", kCommandZoomIn},
          {"Zoom &Out\tCtrl+-", kCommandZoomOut},
          {"&Fit\tCtrl+0", kCommandZoomFit},
          {"", kMenuSeparator},
          {"&Velocity Lane", kCommandVelocityLane},
          {"Follow &Playing Position", kCommandFollowPlay}}},
        {"&Pattern",
         {{"&Swing...", kCommandSwing},
          {"&Quantize...", kCommandQuantize},
          {"&Humanize...", kCommandHumanize},
          {"", kMenuSeparator},
          {"Set &Velocity...", kCommandSetVelocity},
          {"S&cale Velocity...", kCommandScaleVelocity},
          {"Velocity &Ramp...", kCommandVelocityRamp},
          {"&Accent...", kCommandAccent},
          {"Ran&dom Velocity...", kCommandRandomVelocity},
          {"", kMenuSeparator},
          {"Nudge &Earlier\tAlt+Left", kCommandNudgeEarlier},
          {"Nudge &Later\tAlt+Right", kCommandNudgeLater},
          {"Nudge Earlier by a &Tick\tAlt+Shift+Left", kCommandNudgeTickEarlier},
          {"Nudge Later by a Tic&k\tAlt+Shift+Right", kCommandNudgeTickLater},
          {"", kMenuSeparator},
          {"R&oll...", kCommandRoll},
          {"&Flam...", kCommandFlam}}},
        {"&Setup",
         {{"&Set Up Audio Device...", kCommandSetUpAudioDevice},
          {"&MIDI Input...", kCommandMidiInput},
          {"", kMenuSeparator},
          {"Count-In: &None", kCommandCountInNone},
          {"Count-In: &1 Measure", kCommandCountInOne},
          {"Count-In: &2 Measures", kCommandCountInTwo},
          {"", kMenuSeparator},
          {"Click Level: S&oft", kCommandClickSoft},
          {"Click Level: &Medium", kCommandClickMedium},
          {"Click Level: &Loud", kCommandClickLoud}}},
        {"&Help",
         {{"ZT-315MX Rhythm Editor &Manual\tF1", kCommandManual},
          {"&About ZT-315MX Rhythm Editor...", kCommandAbout}}},
    };
    static const std::vector<SMenuPopup> japanese = {
        {"ファイル(&F)",
         {{"", kMenuSeparator},
          {"終了(&X)\tCtrl+Q", kCommandExit}}},
        {"編集(&E)",
         {{"元に戻す(&U)", kCommandUndo},
          {"やり直し(&R)", kCommandRedo},
          {"", kMenuSeparator},
          {"切り取り(&T)\tCtrl+X", kCommandCut},
          {"コピー(&C)\tCtrl+C", kCommandCopy},
          {"貼り付け(&P)\tCtrl+V", kCommandPaste},
          {"パターンを貼り付け(&A)\tCtrl+Shift+V", kCommandPastePattern},
          {"複製(&D)\tCtrl+D", kCommandDuplicate},
          {"削除(&L)\tDel", kCommandDelete},
          {"", kMenuSeparator},
          {"すべて選択(&S)\tCtrl+A", kCommandSelectAll},
          {"", kMenuSeparator},
          {"小節を挿入(&I)\tCtrl+I", kCommandInsertMeasures},
          {"小節を削除(&M)\tCtrl+Shift+I", kCommandDeleteMeasures},
          {"", kMenuSeparator},
          {"MIDI 入力から録音(&O)\tR", kCommandRecordMidi},
          {"MIDI 入力からステップ入力(&P)", kCommandStepInput},
          {"1 ステップ戻る(&B)\tBackspace", kCommandStepBack}}},
        {"表示(&V)",
         {{"拡大(&I)\tCtrl++", kCommandZoomIn},
          {"縮小(&O)\tCtrl+-", kCommandZoomOut},
          {"全体を表示(&F)\tCtrl+0", kCommandZoomFit},
          {"", kMenuSeparator},
          {"ベロシティレーン(&V)", kCommandVelocityLane},
          {"再生位置に追従(&P)", kCommandFollowPlay}}},
        {"パターン(&P)",
         {{"スウィング(&S)...", kCommandSwing},
          {"クオンタイズ(&Q)...", kCommandQuantize},
          {"ヒューマナイズ(&H)...", kCommandHumanize},
          {"", kMenuSeparator},
          {"ベロシティを設定(&V)...", kCommandSetVelocity},
          {"ベロシティを拡大縮小(&C)...", kCommandScaleVelocity},
          {"ベロシティのランプ(&R)...", kCommandVelocityRamp},
          {"アクセント(&A)...", kCommandAccent},
          {"ランダムなベロシティ(&D)...", kCommandRandomVelocity},
          {"", kMenuSeparator},
          {"前へずらす(&E)\tAlt+Left", kCommandNudgeEarlier},
          {"後ろへずらす(&L)\tAlt+Right", kCommandNudgeLater},
          {"1 ティック前へずらす(&T)\tAlt+Shift+Left", kCommandNudgeTickEarlier},
          {"1 ティック後ろへずらす(&K)\tAlt+Shift+Right", kCommandNudgeTickLater},
          {"", kMenuSeparator},
          {"ロール(&O)...", kCommandRoll},
          {"フラム(&F)...", kCommandFlam}}},
        {"設定(&S)",
         {{"オーディオデバイスの設定(&S)...", kCommandSetUpAudioDevice},
          {"MIDI 入力(&M)...", kCommandMidiInput},
          {"", kMenuSeparator},
          {"カウントイン: なし(&N)", kCommandCountInNone},
          {"カウントイン: 1小節(&1)", kCommandCountInOne},
          {"カウントイン: 2小節(&2)", kCommandCountInTwo},
          {"", kMenuSeparator},
          {"クリックの音量: 小(&O)", kCommandClickSoft},
          {"クリックの音量: 中(&M)", kCommandClickMedium},
          {"クリックの音量: 大(&L)", kCommandClickLoud}}},
        {"ヘルプ(&H)",
         {{"ZT-315MX Rhythm Editor マニュアル(&M)\tF1", kCommandManual},
          {"ZT-315MX Rhythm Editor のバージョン情報(&A)...", kCommandAbout}}},
    };
    std::vector<SMenuPopup> menu = language == 1 ? japanese : english;
    // The export items open the File menu, before its line and Exit.
    std::vector<SMenuItem> exports;
    const std::size_t text = language == 1 ? 1 : 0;
    const std::deque<CExportVerbEntry>& verbs = ExportVerbEntries();
    for (std::size_t verb = 0; verb < verbs.size() && verb < kMostExportVerbs; ++verb) {
        exports.push_back({verbs[verb].patternItem[text].c_str(), ExportCommand(verb, false)});
        exports.push_back({verbs[verb].arrangeItem[text].c_str(), ExportCommand(verb, true)});
    }
    menu[0].items.insert(menu[0].items.begin(), exports.begin(), exports.end());
    return menu;
}

std::string GetMenuItemText(int language, std::int32_t command) {
    for (const SMenuPopup& popup : GetMainMenu(language)) {
        for (const SMenuItem& item : popup.items) {
            if (item.command == command) {
                return item.text;
            }
        }
    }
    return {};
}

const std::vector<SClipboardCommand>& GetClipboardCommands() {
    // In the order of EEditCommand.
    static const std::vector<SClipboardCommand> commands = {
        {kCommandCut, "Ctrl+X", 0},           {kCommandCopy, "Ctrl+C", 1},
        {kCommandPaste, "Ctrl+V", 2},         {kCommandPastePattern, "Ctrl+Shift+V", 3},
        {kCommandDuplicate, "Ctrl+D", 4},     {kCommandDelete, nullptr, 5},
        {kCommandSelectAll, "Ctrl+A", 6},     {kCommandInsertMeasures, "Ctrl+I", 7},
        {kCommandDeleteMeasures, "Ctrl+Shift+I", 8},
        {kCommandZoomIn, "Ctrl++", 9},        {kCommandZoomOut, "Ctrl+-", 10},
        {kCommandZoomFit, "Ctrl+0", 11},
    };
    return commands;
}

const std::vector<SPatternCommand>& GetPatternCommands() {
    // In the order of EPatternCommand.
    static const std::vector<SPatternCommand> commands = {
        {kCommandSwing, nullptr, 0},
        {kCommandQuantize, nullptr, 1},
        {kCommandHumanize, nullptr, 2},
        {kCommandSetVelocity, nullptr, 3},
        {kCommandScaleVelocity, nullptr, 4},
        {kCommandVelocityRamp, nullptr, 5},
        {kCommandAccent, nullptr, 6},
        {kCommandRandomVelocity, nullptr, 7},
        {kCommandNudgeEarlier, "Alt+Left", 8},
        {kCommandNudgeLater, "Alt+Right", 9},
        {kCommandNudgeTickEarlier, "Alt+Shift+Left", 10},
        {kCommandNudgeTickLater, "Alt+Shift+Right", 11},
        {kCommandRoll, nullptr, 12},
        {kCommandFlam, nullptr, 13},
    };
    return commands;
}

std::string GetEditItemText(int language, std::int32_t command, int copy) {
    const bool undo = command == kCommandUndo;
    const int kind = copy >= 0 && copy <= 2 ? copy + 1 : 0;
    static const char* const english[2][4] = {
        {"&Redo", "&Redo Pattern Edit", "&Redo Arrangement Edit", "&Redo Drum Kit Edit"},
        {"&Undo", "&Undo Pattern Edit", "&Undo Arrangement Edit", "&Undo Drum Kit Edit"},
    };
    static const char* const japanese[2][4] = {
        {"やり直し(&R)", "パターンの編集をやり直す(&R)", "アレンジの編集をやり直す(&R)",
         "ドラムキットの編集をやり直す(&R)"},
        {"元に戻す(&U)", "パターンの編集を元に戻す(&U)", "アレンジの編集を元に戻す(&U)",
         "ドラムキットの編集を元に戻す(&U)"},
    };
    const char* const text = (language == 1 ? japanese : english)[undo ? 1 : 0][kind];
    return std::string(text) + (undo ? "\tCtrl+Z" : "\tCtrl+Shift+Z");
}

const std::vector<SMetronomeChoice>& GetMetronomeChoices() {
    static const std::vector<SMetronomeChoice> choices{
        {kCommandCountInNone, "CountIn", 0}, {kCommandCountInOne, "CountIn", 1}, {kCommandCountInTwo, "CountIn", 2},
        {kCommandClickSoft, "Level", 40},    {kCommandClickMedium, "Level", 70}, {kCommandClickLoud, "Level", 100},
    };
    return choices;
}
