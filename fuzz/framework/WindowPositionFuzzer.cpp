// Reads arbitrary bytes as a window-position file against three root panels.
#include "framework/core/PimFramework.h"

#include "framework/core/tests/FakeViewManager.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFakeViewManager views({{"main", {0, 0}}, {"kit", {1, 1}}, {"pattern", {2, 2}}});
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    PimReadWindowPositions(input, views);
    return 0;
}
