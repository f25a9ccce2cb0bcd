#pragma once

#include <string>

namespace Platform {

enum class EMessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class EMessageIcon { Question, Error, Warning };
// Closed means the box went away without a button (window closed, no display).
enum class EMessageAnswer { Ok, Cancel, Yes, No, Closed };

// Modal message box with the application's title as its caption. Texts are UTF-8.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual EMessageAnswer Show(const std::string& text, EMessageButtons buttons, EMessageIcon icon) = 0;
};

// Qt message box. Without a widget application (a command-line tool) it writes the
// text to standard error and answers Closed, so nothing can block on an invisible box.
class CQtMessageBox final : public IMessageBox {
public:
    EMessageAnswer Show(const std::string& text, EMessageButtons buttons, EMessageIcon icon) override;
};

// The box everything asks. The program keeps the Qt box; tests install a fake.
// Passing null restores the Qt box.
IMessageBox& GetMessageBox();
void InstallMessageBox(IMessageBox* box);

}  // namespace Platform
