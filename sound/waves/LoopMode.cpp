/*
 * Pairs each loop mode id with its name in one table, built on the first call and shared by later
 * ones; callers get a reference to it.
 */
#include "sound/waves/LoopMode.h"

namespace SL {

const GT::CStringTable& CLoopMode::GetStringTable()
{
    static const GT::CStringTable table(
        {
            {ID_1SHOT, "1SHOT"},
            {ID_FWD, "FWD"},
            {ID_ALT_PLUS_PLUS, "ALT++"},
            {ID_ALT_PLUS_MINUS, "ALT+-"},
            {ID_1SHOT_REVERSE, "1SHOTR"},
            {ID_FWD_REVERSE, "FWDR"},
            {ID_ALT_PLUS_PLUS_REVERSE, "ALT++R"},
            {ID_ALT_PLUS_MINUS_REVERSE, "ALT+-R"},
        },
        {-1, ""});
    return table;
}

} // namespace SL
