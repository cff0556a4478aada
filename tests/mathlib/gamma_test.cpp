#include <gtest/gtest.h>
#include "mathlib/gamma.h"
TEST(GammaTest, Placeholder) { int ok; EXPECT_EQ(Gamma(5, &ok), 24); }
