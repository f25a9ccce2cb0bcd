/*
 * Maps a panel's script name to its window title in one of two languages by a linear search
 * through a fixed table.
 */
#include "Editor/shell/PanelTitles.h"

namespace {

struct SPanelTitle {
    const char* panel;
    const char* english;
    const char* japanese;
};

// Worded as the headings the choosers show inside.
constexpr SPanelTitle kPanelTitles[] = {
    {"readSongPanel", "Read Song", "ソングの読み込み"},
    {"writePatternPanel", "Write Pattern", "パターンの書き込み"},
    {"writeArrangePanel", "Write Arrangement", "アレンジメントの書き込み"},
    {"writeDrumKitPanel", "Write Drum Kit", "ドラムキットの書き込み"},
    {"toneCopyPanel", "Copy Tone from Drum Kit", "ドラムキットからトーンをコピー"},
};

}  // namespace

std::string GetPanelWindowTitle(const std::string& panelName, int language) {
    for (const SPanelTitle& title : kPanelTitles) {
        if (panelName == title.panel) {
            // Only language 1 selects Japanese; any other number falls back to English.
            return language == 1 ? title.japanese : title.english;
        }
    }
    // A name not in the table gives an empty string.
    return {};
}
