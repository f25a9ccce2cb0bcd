#pragma once

// Inside the UI library only: the Qt dialog a template builds.
#include "foundation/ul/DialogTemplate.h"

#include <QDialog>

#include <cstdint>

namespace UL::Internal {

// What the Qt dialog reports to its owner.
class IDialogEvents {
public:
    virtual ~IDialogEvents() = default;
    virtual void OnCommand(std::int32_t id) = 0;
    virtual void OnAccept() = 0;
    virtual void OnReject() = 0;
    virtual void OnResize(std::int32_t width, std::int32_t height) = 0;
};

class CQtDialog final : public QDialog {
public:
    CQtDialog(IDialogEvents& events, QWidget* parent);
    // Enter, Escape and the close box go to the owner, which decides whether to end.
    void accept() override;
    void reject() override;
    void Finish(int result) { QDialog::done(result); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IDialogEvents& m_events;
};

// The dialog with one widget per template item, in template order (which is
// also the tab order), each carrying its control id; the client area sized
// from the template's dialog units. Null when the template is not loaded.
CQtDialog* BuildDialog(const CDialogTemplate& dialogTemplate, IDialogEvents& events, QWidget* parent);

}  // namespace UL::Internal
