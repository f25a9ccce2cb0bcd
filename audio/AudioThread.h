#pragma once

// The thread that renders audio must never wait for a disk. The audio device
// marks its callback's thread while the callback runs; code that would read a
// file asks first, and on that thread gives the answer it gives for a file
// that cannot be read.
class CAudioThread
{
public:
    // Marks the calling thread as rendering audio for the scope's life.
    class CScope
    {
    public:
        CScope() : m_was(s_current) { s_current = true; }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
        ~CScope() { s_current = m_was; }

    private:
        bool m_was;
    };

    static bool IsCurrent() { return s_current; }

private:
    static inline thread_local bool s_current = false;
};
