/*
 * Hands out the installed window host, or the frameless one when none is set.
 */
#include "platform/WindowHost.h"

#include "platform/Installed.h"

namespace Platform {

IWindowHost& GetWindowHost() { return InstalledOr<IWindowHost, CNoWindowHost>(); }

void InstallWindowHost(IWindowHost* host) { InstalledSlot<IWindowHost>() = host; }

}  // namespace Platform
