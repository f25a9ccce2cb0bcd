/*
 * Defines a closed set of wave formats as named constants of one enumeration class. The base
 * template takes the class itself as its argument, and GetStringTable supplies the names that
 * belong to the values. A value added here also needs its row in that table.
 */
#pragma once

#include "foundation/gt/Enumeration.h"
#include "foundation/gt/StringTable.h"

namespace SL {

// What the channels of a collection hold. The values are plain identifiers:
// nothing takes them apart.
class CWaveFormat : public GT::CEnumeration<CWaveFormat>
{
public:
    using CEnumeration::CEnumeration;

    static const GT::CStringTable& GetStringTable();

    static const CWaveFormat NONE;
    static const CWaveFormat WAVE;
    static const CWaveFormat FFT;
    static const CWaveFormat PITCH;
    static const CWaveFormat GENERAL;
    static const CWaveFormat AMPLITUDE_ENVELOPE;
    static const CWaveFormat PITCH_ENVELOPE;
    static const CWaveFormat FILTER_ENVELOPE;
    static const CWaveFormat PHASE_ENVELOPE;
};

// The definitions stand outside the class because its objects need the complete type; inline lets
// several source files include them.
inline const CWaveFormat CWaveFormat::NONE{0};
inline const CWaveFormat CWaveFormat::WAVE{0x1000A};
inline const CWaveFormat CWaveFormat::FFT{0x10014};
inline const CWaveFormat CWaveFormat::PITCH{0x10022};
inline const CWaveFormat CWaveFormat::GENERAL{0x10003};
inline const CWaveFormat CWaveFormat::AMPLITUDE_ENVELOPE{0x2000A};
inline const CWaveFormat CWaveFormat::PITCH_ENVELOPE{0x20022};
inline const CWaveFormat CWaveFormat::FILTER_ENVELOPE{0x20014};
inline const CWaveFormat CWaveFormat::PHASE_ENVELOPE{0x20044};

} // namespace SL
