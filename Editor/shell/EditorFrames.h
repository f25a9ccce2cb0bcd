#pragma once

#include "Editor/shell/KeyTable.h"
#include "Editor/shell/MainMenu.h"
#include "platform/WindowHost.h"

#include <QIcon>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QWidget;

// The editor's frames on top of the panel-window host: the main panel's frame
// gains the menu, a one-pane status bar, the application icon and title, and its
// close box asks the application first; every other root panel keeps the host's
// sub frame (shown without activation, no minimize box when modal), titled with
// what the panel is for in the program's language, or with its name. The client area always has the panel's size, so no frame can
// be resized or maximised.
class CEditorFrameHost final : public Platform::IWindowHost {
public:
    struct SMainFrameHooks {
        // A menu command was chosen.
        std::function<void(std::int32_t command)> onCommand;
        // The close box (or File/Exit): true lets the main panel's close request go on.
        std::function<bool()> onCloseRequest;
        // The main frame exists (true keeps it; false fails its creation).
        std::function<bool(Platform::WindowHandle frame)> onCreated;
        // The main frame was destroyed.
        std::function<void()> onDestroyed;
        // A menu of the bar is about to open (its items may change their text and state).
        std::function<void()> onMenuShow;
        // One user action's input begins (true) or ends (false): each mouse, key or drop report of
        // the main frame, a left button's press to its release, and notches of the wheel in a row
        // at one place. Nested ones join.
        std::function<void(bool begin)> onUserAction;
        // What has the keyboard focus, for the keys that work only in an editor (none: other).
        std::function<EKeyFocus()> keyFocus;
    };

    explicit CEditorFrameHost(Platform::IWindowHost& inner);
    ~CEditorFrameHost() override;

    void SetMainFrameHooks(SMainFrameHooks hooks) { m_hooks = std::move(hooks); }
    void SetMenu(const std::vector<SMenuPopup>& menu) { m_menu = menu; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    void SetTitle(const std::string& title) { m_title = title; }
    // The language of the other frames' titles (0 English, 1 Japanese).
    void SetLanguage(int language) { m_language = language; }

    Platform::WindowHandle GetMainFrame() const { return m_mainFrame; }
    QWidget* GetMainWidget() const;
    QMenuBar* GetMenuBar() const { return m_menuBar; }
    QStatusBar* GetStatusBar() const { return m_statusBar; }
    // Runs the main frame's close step as its close box does.
    void RequestMainClose();
    // The menu item of the command gets the text (UTF-8, "&" before the mnemonic, the key after a
    // tab) and is greyed unless enabled.
    void SetMenuItem(std::int32_t command, const std::string& text, bool enabled);
    // Makes the item a check item, checked or not.
    void SetMenuItemChecked(std::int32_t command, bool checked);

    Platform::WindowHandle CreateFrame(const Platform::FrameSpec& spec, Platform::IFrameClient& client) override;
    void DestroyFrame(Platform::WindowHandle frame) override;
    void SetCapture(Platform::WindowHandle frame, bool on) override { m_inner.SetCapture(frame, on); }
    Platform::Point ClientToScreen(Platform::WindowHandle frame, Platform::Point point) const override {
        return m_inner.ClientToScreen(frame, point);
    }
    Platform::Point ScreenToClient(Platform::WindowHandle frame, Platform::Point point) const override {
        return m_inner.ScreenToClient(frame, point);
    }
    void Invalidate(Platform::WindowHandle frame, const Platform::Rect& rect) override {
        m_inner.Invalidate(frame, rect);
    }
    void Update(Platform::WindowHandle frame, const Platform::Rect& rect) override { m_inner.Update(frame, rect); }
    void ResizeFrame(Platform::WindowHandle frame, Platform::Size delta) override { m_inner.ResizeFrame(frame, delta); }
    Platform::Point GetNormalTopLeft(Platform::WindowHandle frame) const override {
        return m_inner.GetNormalTopLeft(frame);
    }

    // The status bar's state kept in the profile section "ControlBar": written at
    // close, read back only while the program's version is the one that wrote it.
    void SaveControlBarState();
    void LoadControlBarState();

private:
    class CMainClient;
    class CBarKeys;

    void Decorate(QWidget* frame);
    // When the bar holds the keyboard and no menu is open (a menu was closed with Escape), the
    // main panel takes it back: its focused control keeps the frame and gets the keys. Nothing
    // opened since (a field, a question, another window) loses the keys to it.
    void GiveTheKeysBackFromTheBar();

    Platform::IWindowHost& m_inner;
    SMainFrameHooks m_hooks;
    std::vector<SMenuPopup> m_menu;
    QIcon m_icon;
    std::string m_title;
    int m_language = 0;
    Platform::WindowHandle m_mainFrame = nullptr;
    bool m_mainEnded = false;
    QPointer<QMenuBar> m_menuBar;
    std::map<std::int32_t, QPointer<QAction>> m_menuActions;
    QPointer<QStatusBar> m_statusBar;
    std::unique_ptr<CMainClient> m_mainClient;
    // Clients of destroyed frames: a frame may be destroyed from inside one of its
    // client's reports, so they go at the next creation or with the host.
    std::vector<std::unique_ptr<CMainClient>> m_retired;
};
