#pragma once

// Inside the UI library only: the profile the dialogs keep their settings in.
#include <cstdint>
#include <string>

namespace UL::Internal {

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback);
void WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
// Decimal text; a stored text that is not a number reads as 0.
std::int32_t GetProfileInt(const std::string& section, const std::string& entry, std::int32_t fallback);
void WriteProfileInt(const std::string& section, const std::string& entry, std::int32_t value);

}  // namespace UL::Internal
