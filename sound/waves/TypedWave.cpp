/*
 * Chooses the CWave instantiation for a bit depth and holds the instantiations that the header
 * declares extern.
 */
#include "sound/waves/TypedWave.h"

namespace SL {

std::unique_ptr<IWave> CreateWave(const CWaveFormat& format, const CBitDepth& depth)
{
    switch (depth.GetCode()) {
    case INTEGER16: return std::make_unique<CWave<INTEGER16>>(format);
    case INTEGER24: return std::make_unique<CWave<INTEGER24>>(format);
    case INTEGER32: return std::make_unique<CWave<INTEGER32>>(format);
    case FLOAT32: return std::make_unique<CWave<FLOAT32>>(format);
    case INTEGER8: return std::make_unique<CWave<INTEGER8>>(format);
    default: return std::make_unique<CWave<FLOAT64>>(format);
    }
}

// Keep this list in step with the header's extern declarations; a code declared there but missing
// here would not link.
template class CWave<INTEGER8>;
template class CWave<INTEGER16>;
template class CWave<INTEGER24>;
template class CWave<INTEGER32>;
template class CWave<FLOAT32>;
template class CWave<FLOAT64>;

} // namespace SL
