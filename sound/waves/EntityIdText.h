#pragma once

#include <cstdint>
#include <ostream>

#include "sound/formats/EntityCollection.h"

namespace SL {

// The flags part of an entity id's text: nothing when flags is -1, else ", "
// and the change-flag text of the id's entity type ("Invalid" for the root
// type -1, nothing for a type the library does not know).
void EntityIdToText(const CEntityCollection<>::CNode& id, std::int32_t flags, std::ostream& out);

} // namespace SL
