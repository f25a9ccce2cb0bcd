#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// An operation the script and the editor reach by name: one text in, one text out.
class IPimFunctor {
public:
    virtual ~IPimFunctor() = default;
    virtual std::string Execute(const std::string& argument) = 0;
};

class CPimStruct;
class CPimValue;

// Base of the framework's own functors: the argument is a comma-separated list of
// buffer names, and one operation is applied to each named struct, or to the
// named value when there is no such struct or the struct operation fails. The
// result "1" says only that the list was worked through.
class APimBufferFunctor : public IPimFunctor {
public:
    std::string Execute(const std::string& argument) override;

    virtual bool ApplyToStruct(CPimStruct& structure) = 0;
    virtual bool ApplyToValue(CPimValue& value) = 0;
};

// Functors by name, run at once or queued for the idle handler. The registry
// never owns a functor: whoever registers one keeps it alive for the program's life.
class CPimFunctorManager {
public:
    // The program's registry, created empty on first use.
    static CPimFunctorManager& GetInstance();

    CPimFunctorManager() = default;
    CPimFunctorManager(const CPimFunctorManager&) = delete;
    CPimFunctorManager& operator=(const CPimFunctorManager&) = delete;

    // False, changing nothing, when the name is taken (the first registration stays).
    bool Register(const std::string& name, IPimFunctor* functor);
    IPimFunctor* Find(const std::string& name) const;
    // Forgets every name (queued calls stay), then registers the framework's buffer
    // functors "RequestRq1Dt1", "SendDt1" and "SendRq1"; they live until exit.
    void RegisterBufferFunctors();

    // Delay -1 runs the functor now and returns its result. Any other delay queues
    // the call with a copy of the argument and returns an empty text. An unknown
    // name does nothing.
    std::string Call(const std::string& name, const std::string& argument, std::int32_t delay);

    // Runs, in the order they were queued, every call whose due tick has passed
    // (an entry due at the current tick waits). Called on every idle pass.
    void RunDueCalls();

    std::size_t GetQueuedCount() const { return m_queue.size(); }

private:
    struct CQueuedCall {
        std::uint32_t due;
        IPimFunctor* functor;
        std::string argument;
    };

    std::map<std::string, IPimFunctor*, std::less<>> m_functors;
    std::vector<CQueuedCall> m_queue;
};
