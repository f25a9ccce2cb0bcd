/*
 * Checks when a scope guard on a caller's bool raises it and which guard clears it again.
 */
#include "Editor/domain/model/FlagScope.h"

#include <gtest/gtest.h>

namespace {

TEST(FlagScope, NestedScopesClearOnlyAtTheOutermost)
{
    bool flag = false;
    {
        U::CFlagScope outer(flag);
        EXPECT_TRUE(flag);
        {
            U::CFlagScope inner(flag);
            EXPECT_TRUE(flag);
        }
        // inner found the flag already true, so its end leaves it set.
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
}

TEST(FlagScope, UnarmedScopesLeaveTheFlag)
{
    bool flag = false;
    {
        U::CFlagScope idle(flag, false);
        EXPECT_FALSE(flag);
        // Raised by hand, so a clear at idle's end would show.
        flag = true;
    }
    EXPECT_TRUE(flag); // an unarmed scope never clears

    bool set = true;
    {
        U::CFlagScope scope(set);
    }
    EXPECT_TRUE(set); // it was set before the scope
}

} // namespace
