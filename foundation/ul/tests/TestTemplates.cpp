#include "foundation/ul/tests/TestTemplates.h"

#include "foundation/ul/DialogResources.h"

namespace UL::Test {

namespace {

#define T_W(v) static_cast<std::uint8_t>((v) & 0xFF), static_cast<std::uint8_t>(((v) >> 8) & 0xFF)
#define T_D(v) T_W((v) & 0xFFFF), T_W(((v) >> 16) & 0xFFFF)

constexpr std::uint8_t kTemplate[] = {
    // header (offset 0): popup, caption, system menu, sizing frame, set font
    T_D(0x80CC0040), T_D(0), T_W(5),
    T_W(0), T_W(0), T_W(200), T_W(100),
    T_W(0xFFFF), T_W(0x0010),            // menu by ordinal
    T_W(0),                              // default class
    T_W('T'), T_W('e'), T_W('s'), T_W('t'), T_W(0),
    T_W(9), T_W('S'), T_W('a'), T_W('n'), T_W('s'), T_W(0),
    0, 0,                                // (46) pad to 48
    // multi-line edit 100
    T_D(0x50811044), T_D(0), T_W(7), T_W(7), T_W(186), T_W(60), T_W(100),
    T_W(0xFFFF), T_W(0x0081), T_W(0), T_W(0),
    0, 0,                                // (74) pad to 76
    // static "Names"
    T_D(0x50000000), T_D(0), T_W(7), T_W(72), T_W(40), T_W(8), T_W(0xFFFF),
    T_W(0xFFFF), T_W(0x0082), T_W('N'), T_W('a'), T_W('m'), T_W('e'), T_W('s'), T_W(0), T_W(0),
    // (112) static without text, four bytes of creation data
    T_D(0x50000000), T_D(0), T_W(7), T_W(84), T_W(40), T_W(8), T_W(0xFFFF),
    T_W(0xFFFF), T_W(0x0082), T_W(0), T_W(4), 1, 2, 3, 4,
    0, 0,                                // (142) pad to 144
    // OK
    T_D(0x50010001), T_D(0), T_W(90), T_W(78), T_W(50), T_W(14), T_W(1),
    T_W(0xFFFF), T_W(0x0080), T_W('O'), T_W('K'), T_W(0), T_W(0),
    0, 0,                                // (174) pad to 176
    // Cancel, class by name
    T_D(0x50010000), T_D(0), T_W(143), T_W(78), T_W(50), T_W(14), T_W(2),
    T_W('B'), T_W('u'), T_W('t'), T_W('t'), T_W('o'), T_W('n'), T_W(0),
    T_W('C'), T_W('a'), T_W('n'), T_W('c'), T_W('e'), T_W('l'), T_W(0), T_W(0),
};

#undef T_W
#undef T_D

}  // namespace

std::span<const std::uint8_t> TestTemplate() { return kTemplate; }

void RegisterTestTemplate() { RegisterDialogResource(kTestTemplateId, TestTemplate()); }

}  // namespace UL::Test
