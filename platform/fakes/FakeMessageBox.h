#pragma once

#include "platform/Installed.h"
#include "platform/MessageBox.h"

#include <deque>
#include <string>
#include <vector>

namespace Platform {

// A message box that shows nothing: it records each box and answers from a script
// of answers queued by the test (Closed once the script runs out).
class CFakeMessageBox final : public IMessageBox {
public:
    struct CShown {
        std::string text;
        EMessageButtons buttons;
        EMessageIcon icon;
    };

    EMessageAnswer Show(const std::string& text, EMessageButtons buttons, EMessageIcon icon) override {
        shown.push_back({text, buttons, icon});
        if (answers.empty()) {
            return EMessageAnswer::Closed;
        }
        const EMessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<EMessageAnswer> answers;
    std::vector<CShown> shown;
};

using CMessageBoxScope = CInstallScope<IMessageBox>;

}  // namespace Platform
