/*
 * Appends an entity's change flags to a stream as words, with the node's type choosing which flag
 * vocabulary applies.
 */
#include "sound/waves/EntityIdText.h"

#include "sound/formats/ChannelAttributes.h"
#include "sound/formats/Envelope.h"
#include "sound/waves/Loop.h"
#include "sound/waves/Wave.h"

namespace SL {

void EntityIdToText(const CEntityCollection<>::CNode& id, std::int32_t flags, std::ostream& out)
{
    if (flags == -1)
        return;
    out << ", ";
    switch (id.type) {
    case EntityType::Wave: out << WaveChangeFlagsToString(flags); break;
    case EntityType::Channel: out << ChannelChangeFlagsToText(flags); break;
    case EntityType::Envelope: out << EnvelopeChangeFlagsToText(flags); break;
    case EntityType::Loop: out << LoopChangeFlagsToString(flags); break;
    case EntityType::Invalid: out << "Invalid"; break;
    // The separator is already written by now, so an unlisted type yields just the comma and
    // space.
    default: break;
    }
}

} // namespace SL
