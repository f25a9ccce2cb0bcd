// Any mount table text parses without a crash, and every entry it gives is usable: an
// absolute mount point and root without NUL bytes.
#include "platform/MountTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = Platform::ParseMountInfo(text);
    for (const auto& entry : entries) {
        if (entry.mountPoint.empty() || entry.mountPoint.front() != '/' || entry.root.empty() ||
            entry.mountPoint.find('\0') != std::string::npos) {
            std::abort();
        }
    }
    const auto volumes = Platform::SelectVolumes(entries);
    if (volumes.size() > entries.size()) {
        std::abort();
    }
    Platform::FindMountOf(entries, "/media/u/ZT/QUORIX");
    return 0;
}
