#pragma once

namespace U {

// Sets a flag for the life of a scope. Only the outermost armed scope on a
// flag that was clear clears it again, so nested guards compose.
class CFlagScope {
public:
    CFlagScope(bool& flag, bool arm = true) : m_flag(&flag), m_saved(flag), m_armed(arm)
    {
        if (m_armed)
            *m_flag = true;
    }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;
    virtual ~CFlagScope()
    {
        if (!m_saved && m_armed)
            *m_flag = false;
    }

private:
    bool* m_flag;
    bool m_saved;
    bool m_armed;
};

} // namespace U
