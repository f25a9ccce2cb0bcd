#pragma once

#include <algorithm>
#include <vector>

// A process-wide list of listeners of one kind, in order of registration.
// Listeners add themselves when built and leave when destroyed; used on the
// user-interface thread only.
template <class Listener>
class CListenerRegistry {
public:
    static void Add(Listener* listener) { List().push_back(listener); }
    static void Remove(Listener* listener)
    {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    }
    // Calls `tell` for each listener; one may go away while it is told.
    template <class Tell>
    static void Notify(Tell tell)
    {
        const std::vector<Listener*> listeners = List();
        for (Listener* listener : listeners)
            tell(*listener);
    }

private:
    static std::vector<Listener*>& List()
    {
        static std::vector<Listener*> list;
        return list;
    }
};
