#pragma once

#include "foundation/ul/DialogTemplate.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <vector>

namespace UL {

// Moves a resizable dialog's controls by anchor rules against the places its
// template gives them. Made on the stack in a layout operation: Anchor queues
// each control's new rectangle and Apply (or the destructor) moves them all in
// one batch.
class CDialogLayout {
public:
    enum Anchor : std::uint32_t {
        kLeft = 0x01,
        kRight = 0x02,
        kTop = 0x04,
        kBottom = 0x08,
        kProportionalX = 0x10,
        kProportionalY = 0x20,
    };

    CDialogLayout(Platform::WindowHandle dialog, const CDialogTemplate& dialogTemplate);
    ~CDialogLayout();
    CDialogLayout(const CDialogLayout&) = delete;
    CDialogLayout& operator=(const CDialogLayout&) = delete;

    // A control the template does not name exactly once is left where it is.
    void Anchor(std::int32_t id, std::uint32_t flags);
    void Apply();

    const std::vector<Platform::ChildMove>& GetQueue() const { return m_queue; }

private:
    Platform::WindowHandle m_dialog;
    const CDialogTemplate& m_template;
    std::vector<Platform::ChildMove> m_queue;
};

}  // namespace UL
