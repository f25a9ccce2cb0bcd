#pragma once

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

// What every script-driven editor's application shares: the start-up and
// shut-down steps as virtual operations, the idle turn, the event loop.
class CEditorApp {
public:
    explicit CEditorApp(std::string title);
    virtual ~CEditorApp();
    CEditorApp(const CEditorApp&) = delete;
    CEditorApp& operator=(const CEditorApp&) = delete;

    // The application's name: the profile's key, the instance guard's name and
    // the caption of message boxes.
    const std::string& GetAppName() const { return m_appName; }
    bool IsStarted() const { return m_started; }

    // Starts, runs the event loop until the main window goes, ends; the exit code.
    int Run();

    // True runs the event loop; false ends the program.
    virtual bool InitInstance();
    virtual int ExitInstance();
    virtual bool StartUp() = 0;
    virtual void CloseFramework() = 0;
    virtual void ShutDown() = 0;
    virtual std::string GetTitle();
    virtual QWidget* GetMainWindow() const = 0;

    // One idle turn: title, tip bar, the queued message, due functor calls and
    // whatever the application adds. A turn that starts while one runs (a message
    // box's own loop idles too), or while a modal dialog is open, does nothing.
    void OnIdle();
    void UpdateMainWindowTitle();

    // Ends the event loop once it runs (or at once when it runs already).
    void Quit(int exitCode = 0);

protected:
    virtual void OnIdleWork() {}
    // A box with the OK button and the warning icon.
    void ShowMessageBox(const std::string& text);

    bool m_started = false;
    int m_exitCode = 0;

private:
    std::string m_appName;
    QTimer m_idleTimer;
    bool m_inIdle = false;
};
