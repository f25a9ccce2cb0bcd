// Feeds arbitrary text to the preference reader: it must end with a number or
// -1 for each value, never crash, hang or allocate beyond what the text holds.
#include "Editor/domain/control/Domain.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::int32_t volume = 0;
    std::int32_t cellWidth = 0;
    ReadPreferenceValues(input, volume, cellWidth);
    // A value is only ever taken from digits the text holds.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if ((volume != -1 || cellWidth != -1) && text.find_first_of("0123456789") == std::string::npos)
        std::abort();
    return 0;
}
