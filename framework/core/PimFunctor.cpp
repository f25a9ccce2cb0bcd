#include "framework/core/PimFunctor.h"

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimWaitCursor.h"

#include "foundation/gt/Text.h"
#include "platform/Clock.h"

#include <utility>

CPimFunctorManager& CPimFunctorManager::GetInstance() {
    static CPimFunctorManager manager;
    return manager;
}

bool CPimFunctorManager::Register(const std::string& name, IPimFunctor* functor) {
    return m_functors.emplace(name, functor).second;
}

IPimFunctor* CPimFunctorManager::Find(const std::string& name) const {
    const auto found = m_functors.find(name);
    return found == m_functors.end() ? nullptr : found->second;
}

std::string CPimFunctorManager::Call(const std::string& name, const std::string& argument, std::int32_t delay) {
    IPimFunctor* functor = Find(name);
    if (!functor) {
        return {};
    }
    if (delay == -1) {
        return functor->Execute(argument);
    }
    // The due tick wraps like the tick count itself.
    const std::uint32_t due = Platform::GetClock().GetTickCount() + static_cast<std::uint32_t>(delay);
    m_queue.push_back(CQueuedCall{due, functor, argument});
    return {};
}

void CPimFunctorManager::RunDueCalls() {
    std::size_t position = 0;
    // The size is read again at every step: a functor may queue further calls.
    while (position < m_queue.size()) {
        const std::uint32_t now = Platform::GetClock().GetTickCount();
        if (Platform::TickDifference(now, m_queue[position].due) > 0) {
            // Taken out before it runs, so that calls the functor queues (which may
            // move the queue's storage) cannot invalidate it or its argument.
            CQueuedCall call = std::move(m_queue[position]);
            m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(position));
            call.functor->Execute(call.argument);
        } else {
            ++position;
        }
    }
}

std::string APimBufferFunctor::Execute(const std::string& argument) {
    CPimWaitCursor wait;
    std::vector<std::string> names;
    if (!GT::SplitCommaList(argument, names)) {
        return "0";
    }
    CPimBufferManager* buffers = CPimBufferManager::GetInstance();
    if (!buffers) {
        return "1";
    }
    for (const std::string& name : names) {
        CPimStruct* structure = nullptr;
        if (buffers->FindStruct(name, structure) && structure && ApplyToStruct(*structure)) {
            continue;
        }
        CPimValue* value = nullptr;
        if (buffers->FindValue(name, value) && value) {
            ApplyToValue(*value);
        }
    }
    return "1";
}
