#pragma once

#include "framework/script/PimTextOut.h"

// Text written here replaces the system clipboard's text.
class CClipboard : public CPimTextOut {
public:
    void Output(std::string_view text) override;
};
