/*
 * Maps the wave format values to their names; the table is built on the first call, so static
 * objects in other source files can already use it.
 */
#include "sound/formats/WaveFormat.h"

namespace SL {

const GT::CStringTable& CWaveFormat::GetStringTable()
{
    static const GT::CStringTable table(
        {
            {0, "NONE"},
            {0x1000A, "WAVE"},
            {0x10014, "FFT"},
            {0x10022, "PITCH"},
            {0x10003, "GENERAL"},
            {0x2000A, "AMPLITUDE_ENVELOPE"},
            {0x20022, "PITCH_ENVELOPE"},
            {0x20014, "FILTER_ENVELOPE"},
            {0x20044, "PHASE_ENVELOPE"},
        },
        {-1, ""});
    return table;
}

} // namespace SL
