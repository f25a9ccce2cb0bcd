/*
 * Install writes the slot for this interface, and GetInstance picks the handler through
 * InstalledOr; the base class doubles as the default, answering false.
 */
#include "foundation/gt/DeviceChangeHandler.h"

#include "platform/Installed.h"

namespace GT {

bool IDeviceChangeHandler::OnDeviceChange(int, const std::string&) { return false; }

IDeviceChangeHandler& IDeviceChangeHandler::GetInstance() {
    return Platform::InstalledOr<IDeviceChangeHandler, IDeviceChangeHandler>();
}

void IDeviceChangeHandler::Install(IDeviceChangeHandler* handler) {
    Platform::InstalledSlot<IDeviceChangeHandler>() = handler;
}

}  // namespace GT
