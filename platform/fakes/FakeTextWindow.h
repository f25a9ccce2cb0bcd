#pragma once

#include "platform/Installed.h"
#include "platform/TextWindow.h"

#include <memory>
#include <optional>
#include <string>

namespace Platform {

// Text windows that live in memory. The factory keeps the state of the last window
// it made, so a test can still read it after the window is gone.
class CFakeTextWindowFactory final : public ITextWindowFactory {
public:
    struct CState {
        std::optional<Rect> createdAt;
        bool createdMinimized = false;
        bool minimized = false;
        Rect normalRect;
        std::string text;
        bool destroyed = false;
    };

    std::unique_ptr<ITextWindow> Create(const std::optional<Rect>& rect, bool minimized) override {
        if (refuse) {
            return nullptr;
        }
        last = std::make_shared<CState>();
        last->createdAt = rect;
        last->createdMinimized = minimized;
        last->minimized = minimized;
        last->normalRect = rect.value_or(Rect{10, 20, 650, 420});
        return std::make_unique<CWindow>(last);
    }

    bool refuse = false;
    std::shared_ptr<CState> last;

private:
    class CWindow final : public ITextWindow {
    public:
        explicit CWindow(std::shared_ptr<CState> state) : m_state(std::move(state)) {}
        ~CWindow() override { m_state->destroyed = true; }
        void Append(const std::string& text) override { m_state->text += text; }
        bool IsMinimized() const override { return m_state->minimized; }
        Rect GetNormalRect() const override { return m_state->normalRect; }

    private:
        std::shared_ptr<CState> m_state;
    };
};

using CTextWindowFactoryScope = CInstallScope<ITextWindowFactory>;

}  // namespace Platform
