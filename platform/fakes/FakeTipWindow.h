/*
 * Stands in for tip windows with a state record shared by the factory and the window it hands out.
 * The window writes its content and visibility there, and since both hold the record, it can be
 * read after the window is destroyed. Each successful Create starts a new record, and a refused
 * one leaves `last` as it was.
 */
#pragma once

#include "platform/Installed.h"
#include "platform/TipWindow.h"

#include <memory>
#include <vector>

namespace Platform {

// Tip windows in memory: every line is `lineHeight` high and `charWidth` wide
// per byte. The factory keeps the last window's state for the test to read.
class CFakeTipWindowFactory final : public ITipWindowFactory {
public:
    struct CState {
        WindowHandle owner = nullptr;
        Rect rect;
        std::vector<TipLine> lines;
        bool shown = false;
        int contentChanges = 0;
        int showCalls = 0;
        bool destroyed = false;
    };

    std::int32_t lineHeight = 13;
    std::int32_t charWidth = 6;
    bool refuse = false;
    std::shared_ptr<CState> last;

    std::unique_ptr<ITipWindow> Create(WindowHandle owner) override {
        if (refuse) {
            return nullptr;
        }
        last = std::make_shared<CState>();
        last->owner = owner;
        return std::make_unique<CWindow>(*this, last);
    }

private:
    class CWindow final : public ITipWindow {
    public:
        // The sizes are copied here, so changing them on the factory affects only windows created
        // later.
        CWindow(const CFakeTipWindowFactory& factory, std::shared_ptr<CState> state)
            : m_lineHeight(factory.lineHeight), m_charWidth(factory.charWidth), m_state(std::move(state)) {}
        ~CWindow() override { m_state->destroyed = true; }
        // With the default sizes, "abcd" measures 24 by 13; an empty line keeps its height.
        Size MeasureLine(const std::string& text) const override {
            return {static_cast<std::int32_t>(text.size()) * m_charWidth, m_lineHeight};
        }
        void SetContent(const Rect& screenRect, const std::vector<TipLine>& lines) override {
            m_state->rect = screenRect;
            m_state->lines = lines;
            ++m_state->contentChanges;
        }
        // Counts repeated calls too, so a test can tell a redundant Show from a change.
        void Show(bool show) override {
            m_state->shown = show;
            ++m_state->showCalls;
        }
        bool IsShown() const override { return m_state->shown; }

    private:
        std::int32_t m_lineHeight;
        std::int32_t m_charWidth;
        std::shared_ptr<CState> m_state;
    };
};

using CTipWindowFactoryScope = CInstallScope<ITipWindowFactory>;

}  // namespace Platform
