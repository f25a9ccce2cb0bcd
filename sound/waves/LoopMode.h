#pragma once

#include "foundation/gt/Enumeration.h"
#include "foundation/gt/StringTable.h"

namespace SL {

// How a wave's loop repeats. The ids are bit sets, so that code can ask for one
// property without listing modes: 1 repeats, 2 alternates direction, 4 the
// sample sign follows the direction, 8 plays in reverse. A reverse id is its
// forward id plus 8; no other combination exists.
class CLoopMode : public GT::CEnumeration<CLoopMode>
{
public:
    enum EId : int
    {
        ID_1SHOT = 0,
        ID_FWD = 1,
        ID_ALT_PLUS_PLUS = 3,
        ID_ALT_PLUS_MINUS = 7,
        ID_1SHOT_REVERSE = 8,
        ID_FWD_REVERSE = 9,
        ID_ALT_PLUS_PLUS_REVERSE = 11,
        ID_ALT_PLUS_MINUS_REVERSE = 15,
    };

    enum EBit : int
    {
        BIT_REPEAT = 1,
        BIT_ALTERNATE = 2,
        BIT_SIGN = 4,
        BIT_REVERSE = 8,
    };

    using CEnumeration::CEnumeration;

    static const GT::CStringTable& GetStringTable();

    EId GetId() const { return static_cast<EId>(GetValue()); }
    bool Repeats() const { return (GetValue() & BIT_REPEAT) != 0; }
    bool Alternates() const { return (GetValue() & BIT_ALTERNATE) != 0; }
    bool SignFollowsDirection() const { return (GetValue() & BIT_SIGN) != 0; }
    bool IsReverse() const { return (GetValue() & BIT_REVERSE) != 0; }

    // The same mode travelling forward ("FWDR" gives "FWD").
    CLoopMode GetForward() const { return CLoopMode(GetValue() & ~BIT_REVERSE); }

    static const CLoopMode ONE_SHOT;
    static const CLoopMode FWD;
    static const CLoopMode ALT_PLUS_PLUS;
    static const CLoopMode ALT_PLUS_MINUS;
    static const CLoopMode ONE_SHOT_REVERSE;
    static const CLoopMode FWD_REVERSE;
    static const CLoopMode ALT_PLUS_PLUS_REVERSE;
    static const CLoopMode ALT_PLUS_MINUS_REVERSE;
};

inline const CLoopMode CLoopMode::ONE_SHOT{CLoopMode::ID_1SHOT};
inline const CLoopMode CLoopMode::FWD{CLoopMode::ID_FWD};
inline const CLoopMode CLoopMode::ALT_PLUS_PLUS{CLoopMode::ID_ALT_PLUS_PLUS};
inline const CLoopMode CLoopMode::ALT_PLUS_MINUS{CLoopMode::ID_ALT_PLUS_MINUS};
inline const CLoopMode CLoopMode::ONE_SHOT_REVERSE{CLoopMode::ID_1SHOT_REVERSE};
inline const CLoopMode CLoopMode::FWD_REVERSE{CLoopMode::ID_FWD_REVERSE};
inline const CLoopMode CLoopMode::ALT_PLUS_PLUS_REVERSE{CLoopMode::ID_ALT_PLUS_PLUS_REVERSE};
inline const CLoopMode CLoopMode::ALT_PLUS_MINUS_REVERSE{CLoopMode::ID_ALT_PLUS_MINUS_REVERSE};

} // namespace SL
