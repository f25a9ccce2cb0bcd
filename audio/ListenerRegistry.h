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
    // Calls `tell` for each listener; one may go away while it is told, or
    // take another with it, which is then not told.
    template <class Tell>
    static void Notify(Tell tell)
    {
        const std::vector<Listener*> listeners = List();
        for (Listener* listener : listeners) {
            const auto& list = List();
            if (std::find(list.begin(), list.end(), listener) != list.end())
                tell(*listener);
        }
    }

private:
    static std::vector<Listener*>& List()
    {
        static std::vector<Listener*> list;
        return list;
    }
};
