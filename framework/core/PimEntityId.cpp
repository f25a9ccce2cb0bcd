/*
 * An id counts as valid with zeros in it, but one negative component, wildcard -2 included, makes
 * it invalid.
 */
#include "framework/core/PimEntityId.h"

#include <algorithm>

bool CPimEntityId::IsValid() const {
    return std::all_of(m_components.begin(), m_components.end(), [](std::int32_t c) { return c >= 0; });
}

bool CPimProgramId::IsValid() const {
    return std::all_of(m_components.begin(), m_components.end(), [](std::int32_t c) { return c >= 0; });
}
