#pragma once

#include <cstddef>
#include <string>

// What the application asks of the editor's domain: starting and stopping it,
// silencing previews before a modal step, the quit question, the title, and a
// volume that went away. The program passes the domain itself; tests pass fakes.
class IAppDomain {
public:
    virtual ~IAppDomain() = default;

    // Starts on worker threads what Start will need and the main window does not.
    virtual void Prepare() = 0;
    // Waits until what Prepare started has ended, keeping it for Start. The
    // application calls it before it ends, whichever way it ends.
    virtual void FinishPreparing() = 0;
    // False when the editor has to work without sound (the reason is on the
    // error output); the application shows the reason and runs on.
    virtual bool Start() = 0;
    virtual void Shutdown() = 0;
    virtual void StopPreviews() = 0;
    // False keeps the program running (the user cancelled the quit question).
    virtual bool ConfirmQuit() = 0;
    // The main window's title.
    virtual std::string GetTitle() = 0;
    // A volume with this drive text went away.
    virtual void OnDeviceRemoved(const std::string& drive) = 0;
    // Exports the working pattern or arrangement with the registered export verb
    // `verb` to a file the user names; a rendered sound at the level given.
    virtual void Export(std::size_t verb, bool arrangement, double masterLevel)
    {
        (void)verb, (void)arrangement, (void)masterLevel;
    }
    // Undo and Redo of the edits of the working copies; false when there was nothing to do.
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    // The working copy the next Undo or Redo changes: 0 pattern, 1 arrangement, 2 drum kit, -1 none.
    virtual int GetUndoCopy() = 0;
    virtual int GetRedoCopy() = 0;
    // The input of one user action begins and ends: what it changes is one step of Undo.
    virtual void BeginUserAction() = 0;
    virtual void EndUserAction() = 0;
};

class CDomain;

// The editor's own domain behind the application.
class CAppDomain final : public IAppDomain {
public:
    explicit CAppDomain(CDomain& domain);

    void Prepare() override;
    void FinishPreparing() override;
    bool Start() override;
    void Shutdown() override;
    void StopPreviews() override;
    bool ConfirmQuit() override;
    std::string GetTitle() override;
    void OnDeviceRemoved(const std::string& drive) override;
    void Export(std::size_t verb, bool arrangement, double masterLevel) override;
    bool Undo() override;
    bool Redo() override;
    int GetUndoCopy() override;
    int GetRedoCopy() override;
    void BeginUserAction() override;
    void EndUserAction() override;

private:
    CDomain& m_domain;
};
