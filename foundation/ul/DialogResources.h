#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace UL {

// The program's dialog templates, found by numeric id as resources are. Each
// table lives for the whole run; registering an id again replaces its table.
void RegisterDialogResource(std::int32_t id, std::span<const std::uint8_t> bytes);
// An empty span when no template has that id.
std::span<const std::uint8_t> FindDialogResource(std::int32_t id);

// Built-in templates and the ids of their controls.
inline constexpr std::int32_t kAboutBoxTemplateId = 32867;
inline constexpr std::int32_t kAboutBoxIconId = 0xFFFF;
inline constexpr std::int32_t kAboutBoxDescriptionId = 32825;
inline constexpr std::int32_t kAboutBoxVersionId = 32826;
inline constexpr std::int32_t kAboutBoxLegalNoticeId = 32866;

}  // namespace UL
