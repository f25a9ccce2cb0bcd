#pragma once

#include "platform/Installed.h"
#include "platform/Volumes.h"

#include <string>
#include <vector>

namespace Platform {

// Volumes a test lists by hand; ejects are recorded and answered with `ejectResult`.
class CFakeVolumes final : public IVolumes {
public:
    std::vector<CVolume> volumes;
    bool listFails = false;
    bool ejectResult = true;
    std::vector<std::string> ejected;

    bool ListVolumes(std::vector<CVolume>& out) override {
        if (listFails) {
            return false;
        }
        out = volumes;
        return true;
    }
    bool Eject(const std::string& path) override {
        ejected.push_back(path);
        return ejectResult;
    }
};

// Installs the fake for the life of a scope.
using CVolumesScope = CInstallScope<IVolumes>;

}  // namespace Platform
