// Any settings file text reads without a crash, and what was read writes back to a text
// that reads the same again.
#include "platform/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::CMemorySettings first;
    first.FromIniText(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = first.ToIniText();
    Platform::CMemorySettings second;
    second.FromIniText(written);
    if (second.ToIniText() != written) {
        std::abort();
    }
    return 0;
}
