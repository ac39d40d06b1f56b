// The shipped levels through the level tool: each passes the check, its goal is the
// solver's optimum, and its stored solution completes it in exactly that many moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "support/audio_fixtures.h"
#include "support/shipped_levels.h"

namespace {

const std::string kLevels = TEST_LevelsDir();

// Levels whose proof searched at most this many states are proved again here; the
// larger ones by tools/levelgen/reprove.sh.
const unsigned long long kProveStates = 1000000;

// Under the sanitizers the solver runs many times slower: there it confirms only a
// few small levels, and the normal build confirms every small one.
#include "support/sanitized.h"

// The states each level's proof searched, from PROOFS.
unsigned long long ProofStates(const std::string& id) {
  std::ifstream f(kLevels + "/PROOFS");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    std::string name;
    int optimum;
    unsigned long long states;
    if (w >> name >> optimum >> states && name == id) return states;
  }
  return ~0ull;
}

bool SolveHere(const std::string& id) {
#ifdef ZB_SANITIZED
  return id == "T01" || id == "T03" || id == "T08" || id == "T09" || id == "H01";
#else
  return ProofStates(id) <= kProveStates;
#endif
}

const std::string kTool = std::string(ZB_BINARY_DIR) + "/tools/leveltool";

// Runs the tool; returns its exit status and fills `out` with what it printed.
int Tool(const std::string& args, std::string* out) {
  FILE* p = popen((kTool + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  out->clear();
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  return pclose(p);
}

int Goal(const std::string& id) {
  std::ifstream f(kLevels + "/" + id + ".lev");
  std::string w;
  while (f >> w)
    if (w == "MOVES" && f >> w) return std::stoi(w);
  return -1;
}

// The goals the game's level map shows for the first levels of each mode.
int RequiredGoal(const std::string& id) {
  static const struct {
    char mode;
    int goals[10];
  } table[] = {{'T', {8, 5, 2, 5, 6, 3, 7, 1, 15, 8}},
               {'E', {10, 8, 10, 12, 11, 0, 0, 0, 0, 0}},
               {'N', {8, 8, 12, 10, 13, 0, 0, 0, 0, 0}},
               {'H', {15, 9, 13, 19, 21, 0, 0, 0, 0, 0}}};
  int n = std::stoi(id.substr(1));
  for (const auto& t : table)
    if (t.mode == id[0] && n >= 1 && n <= 10 && t.goals[n - 1]) return t.goals[n - 1];
  return -1;
}

class ShippedLevel : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLevel, PassesCheckHasAnOptimalGoalAndAStoredSolution) {
  const std::string id = GetParam();
  const std::string lev = kLevels + "/" + id + ".lev";
  std::string out;
  EXPECT_EQ(Tool("check " + lev, &out), 0) << out;
  int goal = Goal(id);
  if (RequiredGoal(id) > 0) {
    EXPECT_EQ(goal, RequiredGoal(id));
  }
  // H27 has no expert goal: its optimum is the length of its stored solution.
  if (id == "H27") {
    EXPECT_EQ(goal, 0);
    std::ifstream moves(kLevels + "/" + id + ".moves");
    std::string line;
    while (std::getline(moves, line)) goal += !line.empty();
  }
  if (SolveHere(id)) {
    ASSERT_EQ(Tool("solve " + lev, &out), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), "optimal " + std::to_string(goal));
  }
  ASSERT_EQ(Tool("replay " + lev + " " + kLevels + "/" + id + ".moves", &out), 0) << out;
  std::istringstream lines(out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "complete");
  EXPECT_EQ(second, "moves " + std::to_string(goal));
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedLevel, ::testing::ValuesIn(TEST_SweepLevelIds()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(LevelTool, GoalTableMatchesTheLevels) {
  fixtures::TempDir dir;
  std::string out, table = dir.path + "/Goals";
  ASSERT_EQ(Tool("goals " + kLevels + " " + table, &out), 0) << out;
  std::ifstream a(table), b(std::string(ZB_SOURCE_DIR) + "/puzzle/Goals");
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

TEST(LevelTool, CheckReportsEachFault) {
  fixtures::TempDir dir;
  std::string path = dir.path + "/bad.lev", out;
  std::ofstream(path) << "DIM 22\nCUBE Red 1 1 1 1\nCUBE Green 3 3 1 1\nCUBE Green 5 5 1 1\nEND\n";
  EXPECT_EQ(Tool("check " + path, &out), 256);
  for (const char* fault : {"DIM 22 outside 8..20", "GND missing", "SKY missing", "MOVES missing", "a single Red shape"})
    EXPECT_NE(out.find(fault), std::string::npos) << fault << "\n" << out;
}

// A shape of a type that does not exist is left out: the board shows as without it,
// and the check names it.
TEST(LevelTool, ShowLeavesOutAShapeOfAnUnknownType) {
  fixtures::TempDir dir;
  std::ifstream in(kLevels + "/E01.lev");
  std::stringstream level;
  level << in.rdbuf();
  std::string text = level.str();
  const size_t end = text.rfind("END");
  ASSERT_NE(end, std::string::npos);
  text.insert(end, "CUBE NOSUCHTYPE 0 0 1 1\n");
  const std::string path = dir.path + "/E01.lev";
  std::ofstream(path) << text;
  std::string clean, added;
  EXPECT_EQ(Tool("show " + kLevels + "/E01.lev", &clean), 0) << clean;
  EXPECT_EQ(Tool("show " + path, &added), 0) << added;
  EXPECT_EQ(added, clean);
  EXPECT_NE(Tool("check " + path, &added), 0);
  EXPECT_NE(added.find("left out: unknown type (NOSUCHTYPE)"), std::string::npos) << added;
}

TEST(LevelTool, ReplayStopsAMoveAtAStepThatCannotBeTaken) {
  fixtures::TempDir dir;
  std::string lev = dir.path + "/replay.lev", moves = dir.path + "/replay.moves", out;
  std::ofstream(lev) << "................\n................\n................\n................\n"
                        "R1......##R2....\n................\n";
  std::ofstream(moves) << "0 1 RRRRRRRR\n";
  EXPECT_EQ(Tool("replay " + lev + " " + moves, &out), 256);
  EXPECT_EQ(out,
            "incomplete\nmoves 1\n"
            "................\n................\n................\n................\n"
            "......R0##R1....\n................\n");
}

}  // namespace
