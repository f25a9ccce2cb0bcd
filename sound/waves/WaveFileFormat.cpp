/*
 * Gives each wave file format number its name, in a table built on first use.
 */
#include "sound/waves/WaveFileFormat.h"

namespace SL {

const GT::CStringTable& CWaveFileFormat::GetStringTable()
{
    static const GT::CStringTable table(
        {
            {0, "INVALID"},
            {1, "AIFF"},
            {2, "WINWAVE"},
        },
        {-1, ""});
    return table;
}

} // namespace SL
