#pragma once

#include "platform/Installed.h"
#include "platform/Settings.h"

namespace Platform {

// Installs a settings store (usually a fresh CMemorySettings) for the life of a scope.
using CSettingsScope = CInstallScope<ISettings>;

}  // namespace Platform
