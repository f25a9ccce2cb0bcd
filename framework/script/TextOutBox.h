#pragma once

#include "framework/script/PimTextOut.h"

// Shows each text written as a message box with an OK button and a warning icon,
// and asks questions with message boxes.
class CTextOutBox : public CPimTextOut {
public:
    int Ask(int buttons, std::string_view text, int icon) override;
    void Output(std::string_view text) override;
};
