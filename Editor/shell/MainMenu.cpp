#include "Editor/shell/MainMenu.h"

const std::vector<SMenuPopup>& GetMainMenu(int language) {
    static const std::vector<SMenuPopup> english = {
        {"&File",
         {{"Export &Pattern as MIDI File...", kCommandExportPattern},
          {"Export &Arrangement as MIDI File...", kCommandExportArrange},
          {"Export Pattern as &WAV File...", kCommandExportPatternWav},
          {"Export Arrangement as WA&V File...", kCommandExportArrangeWav},
          {"", kMenuSeparator},
          {"E&xit\tCtrl+Q", kCommandExit}}},
        {"&Edit", {{"&Undo", kCommandUndo}, {"&Redo", kCommandRedo}}},
        {"&Setup", {{"&Set Up Audio Device...", kCommandSetUpAudioDevice}}},
        {"&Help",
         {{"ZT-315MX Rhythm Editor &Manual\tF1", kCommandManual},
          {"&About ZT-315MX Rhythm Editor...", kCommandAbout}}},
    };
    static const std::vector<SMenuPopup> japanese = {
        {"ファイル(&F)",
         {{"パターンを MIDI ファイルに書き出し(&P)...", kCommandExportPattern},
          {"アレンジを MIDI ファイルに書き出し(&A)...", kCommandExportArrange},
          {"パターンを WAV ファイルに書き出し(&W)...", kCommandExportPatternWav},
          {"アレンジを WAV ファイルに書き出し(&V)...", kCommandExportArrangeWav},
          {"", kMenuSeparator},
          {"終了(&X)\tCtrl+Q", kCommandExit}}},
        {"編集(&E)", {{"元に戻す(&U)", kCommandUndo}, {"やり直し(&R)", kCommandRedo}}},
        {"設定(&S)", {{"オーディオデバイスの設定(&S)...", kCommandSetUpAudioDevice}}},
        {"ヘルプ(&H)",
         {{"ZT-315MX Rhythm Editor マニュアル(&M)\tF1", kCommandManual},
          {"ZT-315MX Rhythm Editor のバージョン情報(&A)...", kCommandAbout}}},
    };
    return language == 1 ? japanese : english;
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
