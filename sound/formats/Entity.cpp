/*
 * Copies the attributes all entities share and turns type numbers and change bits into text.
 */
#include "sound/formats/Entity.h"

namespace SL {

void IEntity::CopyAttributes(IEntity& destination, const IEntity& source)
{
    // Virtual setters, so an overriding class sees each value; destination's other data is not
    // touched here.
    destination.SetActive(source.IsActive());
    destination.SetName(source.GetName());
    destination.SetCaption(source.GetCaption());
    destination.SetText(source.GetText());
}

std::string EntityTypeName(std::int32_t type)
{
    switch (type) {
    case EntityType::Wave: return "Wave";
    case EntityType::Channel: return "Channel";
    case EntityType::Envelope: return "Envelope";
    case EntityType::Loop: return "Loop";
    case EntityType::Invalid: return "Invalid";
    default: return {};
    }
}

std::string EntityChangeFlagsToText(std::int32_t flags)
{
    // Flags 0x5 give "(Activity)(Caption)". Bits from 0x10 upward add nothing, and 0 gives an
    // empty text although it stands for the whole entity.
    std::string text;
    if (flags & EntityChangeFlag::Activity)
        text += "(Activity)";
    if (flags & EntityChangeFlag::Name)
        text += "(Name)";
    if (flags & EntityChangeFlag::Caption)
        text += "(Caption)";
    if (flags & EntityChangeFlag::Text)
        text += "(Text)";
    return text;
}

} // namespace SL
