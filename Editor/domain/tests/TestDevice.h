#pragma once

// A generated device on fake volumes, for tests that need the editor connected.

#include "platform/fakes/FakeVolumes.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline const std::string kWaveDataFile = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";

// A devicegen device below `mountsRoot`/`name`, listed in `volumes` as a USB volume with the
// device number's `major` (0 for a mount without a block device behind it). Answers its root.
inline std::string AddTestDevice(Platform::CFakeVolumes& volumes, const std::string& mountsRoot,
                                 const std::string& name, std::uint32_t major = 8)
{
    const std::string root = mountsRoot + "/" + name;
    EXPECT_TRUE(DeviceGen::GenerateDevice(root, kWaveDataFile));
    volumes.volumes.push_back({root, name, major, 1, "vfat", true});
    return root;
}
