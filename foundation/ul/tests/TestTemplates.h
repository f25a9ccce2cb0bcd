#pragma once

#include <cstdint>
#include <span>

namespace UL::Test {

// A small resizable dialog in the plain template layout: a multi-line edit
// (100), two unnamed statics (0xFFFF), OK (1) and Cancel (2, its class given by name).
inline constexpr std::int32_t kTestTemplateId = 9001;
inline constexpr std::int32_t kTestEditId = 100;
std::span<const std::uint8_t> TestTemplate();

// Registers the test template under kTestTemplateId.
void RegisterTestTemplate();

}  // namespace UL::Test
