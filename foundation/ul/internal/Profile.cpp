/*
 * Reads and writes text and integers in the platform settings, with integers kept as decimal text
 * on top of the string functions.
 */
#include "foundation/ul/internal/Profile.h"

#include "foundation/gt/Text.h"
#include "platform/Settings.h"

namespace UL::Internal {

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback) {
    // Starts as the fallback, which is what comes back when Read puts nothing in it.
    std::string value = fallback;
    Platform::GetSettings().Read(section, entry, value);
    return value;
}

void WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    Platform::GetSettings().Write(section, entry, value);
}

std::int32_t GetProfileInt(const std::string& section, const std::string& entry, std::int32_t fallback) {
    // The fallback takes the same route as a stored number: 12 goes in as "12" and is parsed back
    // to 12.
    return GT::ToLong(GetProfileString(section, entry, GT::FormatLong(fallback, GT::kIntegerDecimal)));
}

void WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value) {
    WriteProfileString(section, entry, GT::FormatLong(value, GT::kIntegerDecimal));
}

}  // namespace UL::Internal
