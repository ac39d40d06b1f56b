// The level tool's solve command: its answer on stdout, its figures on stderr, the
// start position, the state bound and the thread count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kTool = std::string(ZB_BINARY_DIR) + "/tools/leveltool";

// Runs the tool with stderr kept apart; returns its exit status.
int Solve(const std::string& board, const std::string& flags, std::string* out, std::string* err) {
  // ctest runs these side by side: each test process has its own files.
  std::error_code ec;
  const std::string path = (std::filesystem::temp_directory_path(ec) /
                            ("zb_solve." + std::to_string(getpid()) + "." +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".test"))
                               .string();
  const std::string errPath = path + ".err";
  std::ofstream(path) << board;
  FILE* p = popen((kTool + " solve " + path + " " + flags + " 2>" + errPath).c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  out->clear();
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  std::ifstream e(errPath);
  err->assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  std::remove(errPath.c_str());
  return status;
}

const char* kOpen =
    "................\n"
    "R1..............\n"
    "................\n"
    "................\n"
    "..............R2\n"
    "M3M4M5..........\n";

TEST(LevelToolSolve, ABoardCompleteAtTheStartIsOptimalAtZero) {
  std::string out, err;
  EXPECT_EQ(Solve("R1R2....\n....G3G4\nM5......\n", "", &out, &err), 0);
  EXPECT_EQ(out, "optimal 0\n");
}

TEST(LevelToolSolve, ReportsStatesDepthAndRateOnStderr) {
  std::string out, err;
  EXPECT_EQ(Solve(kOpen, "--threads 2", &out, &err), 0);
  EXPECT_EQ(out.substr(0, out.find('\n')), "optimal 1");
  for (const char* word : {" states, depth 1, ", " states/s, ", "2 threads"})
    EXPECT_NE(err.find(word), std::string::npos) << word << "\n" << err;
}

TEST(LevelToolSolve, SaysBoundReachedInsteadOfAnAnswer) {
  std::string out, err;
  EXPECT_EQ(Solve(kOpen, "--max-states 20", &out, &err), 256);
  EXPECT_EQ(out.rfind("best none, bound reached (20 states, depth ", 0), 0u) << out;
  EXPECT_EQ(out.find("optimal"), std::string::npos);
}

}  // namespace
