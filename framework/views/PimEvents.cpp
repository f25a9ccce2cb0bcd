/*
 * Maps virtual-key codes to the framework's own numbers and offers keys to the registered handlers
 * until one takes them.
 */
#include "framework/views/PimEvents.h"

#include <algorithm>
#include <iterator>

namespace {

struct CKeyMapping {
    std::int32_t virtualKey;
    std::int32_t code;
};

constexpr CKeyMapping kKeyTable[] = {
    {36, kPimKeyHome},     {38, kPimKeyUp},       {40, kPimKeyDown},      {37, kPimKeyLeft},
    {39, kPimKeyRight},    {33, kPimKeyPageUp},   {34, kPimKeyPageDown},  {35, kPimKeyEnd},
    {13, kPimKeyEnter},    {27, kPimKeyEscape},   {46, kPimKeyDelete},    {107, kPimKeyAdd},
    {109, kPimKeySubtract}, {106, kPimKeyMultiply}, {111, kPimKeyDivide}, {32, kPimKeySpace},
};

}  // namespace

// A code without a table entry comes back unchanged: 13 gives 264, while 65 stays 65.
std::int32_t PimTranslateVirtualKey(std::int32_t virtualKey) {
    for (const CKeyMapping& mapping : kKeyTable) {
        if (mapping.virtualKey == virtualKey) {
            return mapping.code;
        }
    }
    return virtualKey;
}

CPimKeyHandlers& CPimKeyHandlers::GetInstance() {
    static CPimKeyHandlers handlers;
    return handlers;
}

// Takes out all entries equal to the pointer, and does nothing when there are none.
void CPimKeyHandlers::Remove(IPimKeyHandler* handler) { std::erase(m_handlers, handler); }

bool CPimKeyHandlers::OnKey(const CPimKeyInfo& key) {
    // A handler may add or remove handlers while it runs: walk a copy.
    const std::vector<IPimKeyHandler*> handlers = m_handlers;
    // An earlier handler may have removed and destroyed a later one, so the pointer is looked up
    // in the live list before it is called.
    return std::any_of(handlers.begin(), handlers.end(), [&](IPimKeyHandler* handler) {
        return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end() && handler->OnKey(key);
    });
}
