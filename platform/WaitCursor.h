#pragma once

namespace Platform {

// The busy cursor shown over every window of the program while a long operation
// runs on the user-interface thread. Begin and End come in pairs and may nest;
// the caller keeps the count.
class IWaitCursor {
public:
    virtual ~IWaitCursor() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

// Application-wide override cursor; does nothing without a GUI application object.
class CQtWaitCursor final : public IWaitCursor {
public:
    void Begin() override;
    void End() override;

private:
    bool m_shown = false;
};

// Passing null restores the Qt wait cursor.
IWaitCursor& GetWaitCursor();
void InstallWaitCursor(IWaitCursor* cursor);

}  // namespace Platform
