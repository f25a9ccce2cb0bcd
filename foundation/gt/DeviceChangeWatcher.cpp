/*
 * Forwards mount changes found by the platform watcher to the device-change handler, dropping the
 * handler's answer.
 */
#include "foundation/gt/DeviceChangeWatcher.h"

#include "foundation/gt/DeviceChangeHandler.h"
#include "platform/MountWatcher.h"

namespace GT {

// The handler is looked up at each notice, so one installed later still gets the following
// changes.
CDeviceChangeWatcher::CDeviceChangeWatcher(std::string mountInfoPath)
    : m_watcher(std::make_unique<Platform::CMountWatcher>(
          [](int kind, const std::string& drive) { IDeviceChangeHandler::GetInstance().OnDeviceChange(kind, drive); },
          std::move(mountInfoPath))) {}

// Defined here because deleting through the unique_ptr needs the complete CMountWatcher.
CDeviceChangeWatcher::~CDeviceChangeWatcher() = default;

bool CDeviceChangeWatcher::Start() { return m_watcher->Start(); }

void CDeviceChangeWatcher::Stop() { m_watcher->Stop(); }

void CDeviceChangeWatcher::Check() { m_watcher->Check(); }

}  // namespace GT
