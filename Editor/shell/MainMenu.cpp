#include "Editor/shell/MainMenu.h"

const std::vector<SMenuPopup>& GetMainMenu(int language) {
    static const std::vector<SMenuPopup> english = {
        {"&File",
         {{"Export &Pattern as MIDI File...", kCommandExportPattern},
          {"Export &Arrangement as MIDI File...", kCommandExportArrange},
          {"Export Pattern as &WAV File...", kCommandExportPatternWav},
          {"Export Arrangement as WA&V File...", kCommandExportArrangeWav},
          {"", kMenuSeparator},
          {"E&xit", kCommandExit}}},
        {"&Setup", {{"&Set Up Audio Device...", kCommandSetUpAudioDevice}}},
        {"&Help",
         {{"ZT-315MX Rhythm Editor &Manual", kCommandManual},
          {"&About ZT-315MX Rhythm Editor...", kCommandAbout}}},
    };
    static const std::vector<SMenuPopup> japanese = {
        {"ファイル(&F)",
         {{"パターンを MIDI ファイルに書き出し(&P)...", kCommandExportPattern},
          {"アレンジを MIDI ファイルに書き出し(&A)...", kCommandExportArrange},
          {"パターンを WAV ファイルに書き出し(&W)...", kCommandExportPatternWav},
          {"アレンジを WAV ファイルに書き出し(&V)...", kCommandExportArrangeWav},
          {"", kMenuSeparator},
          {"終了(&X)", kCommandExit}}},
        {"設定(&S)", {{"オーディオデバイスの設定(&S)...", kCommandSetUpAudioDevice}}},
        {"ヘルプ(&H)",
         {{"ZT-315MX Rhythm Editor マニュアル(&M)", kCommandManual},
          {"ZT-315MX Rhythm Editor のバージョン情報(&A)...", kCommandAbout}}},
    };
    return language == 1 ? japanese : english;
}
