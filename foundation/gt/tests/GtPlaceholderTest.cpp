#include <gtest/gtest.h>
// Remove once the first real tests arrive.
TEST(GtBuild, Links) { SUCCEED(); }
