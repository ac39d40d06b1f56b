// The shipped level files in the source tree, for tests that go through every level.
#pragma once
#include <string>
#include <vector>

// content/levels in the source tree (a function: tests list levels during static set-up).
std::string TEST_LevelsDir();
// Every level id ("T01", "E01", ...) that has a .lev file, sorted.
std::vector<std::string> TEST_LevelIds();
// The levels a sweep over shipped content goes through: all of them in the normal build;
// in the sanitizer build (ZB_SWEEP_SAMPLE) the first level of each mode and the two
// largest boards, since the sweeps check content with code the unit tests already run there.
std::vector<std::string> TEST_SweepLevelIds();
// A whole file of the levels folder ("T01.lev", "PROOFS"); empty when it cannot be read.
std::string TEST_LevelFile(const std::string& name);
