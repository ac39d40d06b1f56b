// The shipped level files in the source tree, for tests that go through every level.
#pragma once
#include <string>
#include <vector>

// content/levels in the source tree (a function: tests list levels during static set-up).
std::string TEST_LevelsDir();
// Every level id ("T01", "E01", ...) that has a .lev file, sorted.
std::vector<std::string> TEST_LevelIds();
// A whole file of the levels folder ("T01.lev", "PROOFS"); empty when it cannot be read.
std::string TEST_LevelFile(const std::string& name);
