/*
 * Checks only that the test build links and runs a passing test.
 */
#include <gtest/gtest.h>
TEST(Build, TestHarnessRuns) { EXPECT_TRUE(true); }
