#pragma once

#include "foundation/gt/DeviceChangeHandler.h"

#include <string>

class IAppDomain;

// Hears from the mount watcher that a volume came or went; a volume that went is
// passed to the domain, which lets go of the device when it was the connected one.
class CDeviceChangeHandler final : public GT::IDeviceChangeHandler {
public:
    static CDeviceChangeHandler& GetInstance();

    // Makes this the handler every notice goes to, telling `domain`.
    void Install(IAppDomain& domain);
    // Restores the default handler (one that ignores every notice).
    void Uninstall();

    // A removal (true) reaches the domain; an arrival changes nothing (false).
    bool OnDeviceChange(int kind, const std::string& drive) override;

private:
    IAppDomain* m_domain = nullptr;
};
