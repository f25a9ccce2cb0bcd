/*
 * Builds an amplitude envelope with a given curve type from a list of x and y pairs, for the
 * envelope tests.
 */
#pragma once

#include <initializer_list>
#include <utility>

#include "sound/formats/Envelope.h"

namespace SL::Testing {

inline CEnvelope MakeEnvelope(const IEnvelope::CCurveType& curve, std::initializer_list<std::pair<double, double>> points)
{
    CEnvelope envelope(CWaveFormat::AMPLITUDE_ENVELOPE);
    envelope.SetCurveType(curve);
    for (const auto& [x, y] : points)
        envelope.Insert(CEnvelopePoint(x, y));
    return envelope;
}

} // namespace SL::Testing
