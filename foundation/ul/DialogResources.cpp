#include "foundation/ul/DialogResources.h"

#include <map>

namespace UL {

namespace {

// Bytes of a template, little-endian.
#define UL_W(v) static_cast<std::uint8_t>((v) & 0xFF), static_cast<std::uint8_t>(((v) >> 8) & 0xFF)
#define UL_D(v) UL_W((v) & 0xFFFF), UL_W(((v) >> 16) & 0xFFFF)

// The about box: icon at the left, three lines of text, OK at the lower right.
// Extended layout; every item starts on a 4-byte boundary.
constexpr std::uint8_t kAboutBox[] = {
    // header (offset 0)
    UL_W(1), UL_W(0xFFFF),               // version, signature
    UL_D(0),                             // help id
    UL_D(0),                             // extended style
    UL_D(0x80C800C0),                    // popup, caption, system menu, modal frame, set font
    UL_W(5),                             // items
    UL_W(0), UL_W(0), UL_W(235), UL_W(62),
    UL_W(0),                             // no menu
    UL_W(0),                             // default class
    UL_W('A'), UL_W('b'), UL_W('o'), UL_W('u'), UL_W('t'), UL_W(0),
    UL_W(8), UL_W(400), 0, 1,            // point size, weight, italic, character set
    UL_W('S'), UL_W('a'), UL_W('n'), UL_W('s'), UL_W(0),
    // (offset 58) pad to 60
    0, 0,
    // icon: static, icon style, id 0xFFFF (offset 60)
    UL_D(0), UL_D(0), UL_D(0x50000003),
    UL_W(11), UL_W(14), UL_W(20), UL_W(20), UL_D(0xFFFF),
    UL_W(0xFFFF), UL_W(0x0082),          // static
    UL_W(0xFFFF), UL_W(3072),            // icon resource
    UL_W(0),
    // description (offset 94) pad to 96
    0, 0,
    UL_D(0), UL_D(0), UL_D(0x50020080),  // static, no prefix, group
    UL_W(40), UL_W(10), UL_W(188), UL_W(8), UL_D(32825),
    UL_W(0xFFFF), UL_W(0x0082),
    UL_W(0),                             // no text: filled when the box opens
    UL_W(0),
    // version (offset 128)
    UL_D(0), UL_D(0), UL_D(0x50020080),
    UL_W(40), UL_W(22), UL_W(188), UL_W(8), UL_D(32826),
    UL_W(0xFFFF), UL_W(0x0082),
    UL_W(0),
    UL_W(0),
    // legal notice (offset 160)
    UL_D(0), UL_D(0), UL_D(0x50020080),
    UL_W(40), UL_W(34), UL_W(188), UL_W(8), UL_D(32866),
    UL_W(0xFFFF), UL_W(0x0082),
    UL_W(0),
    UL_W(0),
    // OK: default push button, group, tab stop (offset 192)
    UL_D(0), UL_D(0), UL_D(0x50030001),
    UL_W(178), UL_W(42), UL_W(50), UL_W(14), UL_D(1),
    UL_W(0xFFFF), UL_W(0x0080),          // button
    UL_W('O'), UL_W('K'), UL_W(0),
    UL_W(0),
};

#undef UL_W
#undef UL_D

std::map<std::int32_t, std::span<const std::uint8_t>>& Resources() {
    static std::map<std::int32_t, std::span<const std::uint8_t>> resources{
        {kAboutBoxTemplateId, std::span<const std::uint8_t>(kAboutBox)},
    };
    return resources;
}

}  // namespace

void RegisterDialogResource(std::int32_t id, std::span<const std::uint8_t> bytes) { Resources()[id] = bytes; }

std::span<const std::uint8_t> FindDialogResource(std::int32_t id) {
    const auto& resources = Resources();
    const auto it = resources.find(id);
    return it == resources.end() ? std::span<const std::uint8_t>() : it->second;
}

}  // namespace UL
