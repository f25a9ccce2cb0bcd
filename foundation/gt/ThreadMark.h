#pragma once

namespace GT {

// A mark of the calling thread, set while a scope lives and put back as it
// was when the scope ends; each kind of mark is a class of its own, named by
// Kind. Code asks whether its thread is marked, and behaves accordingly.
template <class Kind>
class CThreadMark
{
public:
    // Marks the calling thread for the scope's life.
    class CScope
    {
    public:
        CScope() : m_was(s_marked) { s_marked = true; }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
        ~CScope() { s_marked = m_was; }

    private:
        bool m_was;
    };

    static bool IsCurrent() { return s_marked; }

private:
    static inline thread_local bool s_marked = false;
};

}  // namespace GT
