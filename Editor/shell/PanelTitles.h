#pragma once

#include <string>

// The title bar text of a root panel's window in English (language 0) or Japanese (1):
// the script names panels for the program ("readSongPanel"), the user reads what the
// window is for. Empty for a panel without one, which keeps its name.
std::string GetPanelWindowTitle(const std::string& panelName, int language);
