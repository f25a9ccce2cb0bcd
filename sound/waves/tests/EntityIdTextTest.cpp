/*
 * Checks the text that EntityIdToText writes for an entity's type and flags, with a table of cases
 * and a fresh stream for each.
 */
#include "sound/waves/EntityIdText.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

TEST(EntityIdTextTest, FlagsTextOfEachEntityType)
{
    using SL::EntityType;
    struct Case
    {
        std::int32_t type;
        std::int32_t flags;
        const char* text;
    };
    // The type decides how bits are named. Flags without a name, or an unknown type such as 7,
    // leave just the separator, while flags of -1 write nothing.
    const Case cases[] = {
        {EntityType::Wave, 0x12, ", (Name)(HorizontalSelection)"},
        {EntityType::Loop, 0x41, ", (Activity)(LoopFrame)"},
        {EntityType::Envelope, 0x10, ", (Point)"},
        {EntityType::Channel, 0x8, ", (Text)"},
        {EntityType::Invalid, 0x3, ", Invalid"},
        {7, 0x3, ", "},
        {EntityType::Wave, 0, ", "},
        {EntityType::Wave, -1, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        SL::EntityIdToText({c.type, 0, c.flags}, c.flags, out);
        EXPECT_EQ(out.str(), c.text) << c.type << " " << c.flags;
    }
}

} // namespace
