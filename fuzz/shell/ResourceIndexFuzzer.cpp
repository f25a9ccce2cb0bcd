// The resource index beside the program ("resources.txt"): any bytes give
// entries whose files lie in the resource folder itself, or none; no crash.
// The splash's stored pixels are read from whatever the index lists (the
// index itself is the only file there), with whatever size it gives.
#include "Editor/shell/ShellResources.h"
#include "Editor/shell/SplashWindow.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/zte-resource-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream index(Folder() + "resources.txt", std::ios::binary | std::ios::trunc);
        index.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SetResourceFolder(Folder());
    for (const char* kind : {"cursor", "icon", "bitmap", "pixels", "dialog", "menu"}) {
        for (std::int32_t id : {0, -1, 3072, 3074, 3079, 3099}) {
            for (const SResourceEntry& entry : FindResources(kind, id)) {
                const std::string name = entry.path.substr(Folder().size());
                if (entry.path.compare(0, Folder().size(), Folder()) != 0 || name.empty() ||
                    name.find('/') != std::string::npos || name == "..") {
                    std::abort();  // a listed file outside the resource folder
                }
            }
        }
    }
    FindResourceImage(3072);
    ReadSplashPicture(3074);
    return 0;
}
