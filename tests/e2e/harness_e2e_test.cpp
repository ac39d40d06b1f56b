// The end-to-end harness's watchdog: a run that makes no progress is ended after the
// stall time; one that keeps working (processor time or files written) only at the limit.
#include "support/e2e_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

class Watchdog : public RunTest {};

TEST_F(Watchdog, EndsAStalledRunAtTheStallAndAWorkingOneOnlyAtTheLimit) {
  struct Case {
    const char* what;
    std::string command;
    const char* reason;
  };
  const Case cases[] = {
      {"asleep", "exec sleep 100", "no progress for"},
      {"writing a file now and then", "while :; do echo x >> " + (root / "out.txt").string() + "; sleep 1; done",
       "still running after"},
      {"busy on the processor", "while :; do :; done", "still running after"},
  };
  // Both limits are in seconds, as the elapsed time checked below shows; the stall is kept well
  // under the limit so the two endings can be told apart by timing.
  constexpr int kStall = 3, kLimit = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path err = root / "stderr.txt";
    // O_TRUNC gives each case an empty file, so a message left by an earlier case cannot satisfy
    // this one's stderr check.
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const pid_t pid = SpawnChild({"/bin/sh", "-c", c.command}, EnvironmentWith({}), root, -1, fd);
    // The child holds its own copy of the descriptor, so the parent's copy is closed here.
    close(fd);
    Game game(pid, err, root);
    game.SetLimits(kStall, kLimit);
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = game.Wait();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exited);
    EXPECT_NE(game.Stopped().find(c.reason), std::string::npos) << game.Stopped();
    // The reason is where every failure message looks.
    EXPECT_NE(r.stderrText.find("[e2e watchdog] killed the game: " + game.Stopped()), std::string::npos)
        << r.stderrText;
    // The expected ending follows from the reason. For example, the sleeping case must end within
    // [3, 6) seconds, and the two working cases within [8, 11).
    const bool atTheLimit = std::string(c.reason) == "still running after";
    EXPECT_GE(took, atTheLimit ? kLimit : kStall);
    EXPECT_LT(took, (atTheLimit ? kLimit : kStall) + 3);
  }
}

// A game held up in a message box still has its sound mixer running.
TEST_F(Watchdog, AMainThreadHeldUpIsAStallWhateverItsOtherThreadsDo) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // If the test process dies, the kernel kills this child too, so a failed test leaves no orphan
    // sleeping for 100 seconds.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::thread([] {
      // The volatile counter keeps the loop from being optimised away, so this thread really uses
      // processor time while the main thread sleeps.
      for (volatile unsigned long n = 0;; n = n + 1) {
      }
    }).detach();
    sleep(100);
    // _exit skips the copied parent's exit handlers, which the child must not run.
    _exit(0);
  }
  Game game(pid, root / "none.txt", root);
  game.SetLimits(3, 20);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = game.Wait();
  EXPECT_TRUE(r.timedOut);
  EXPECT_NE(game.Stopped().find("no progress for"), std::string::npos) << game.Stopped();
  // The limit is 20 seconds, so ending before 8 means the stall, not the limit, stopped it.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 8.0);
}

TEST_F(Watchdog, LeavesARunThatEndsByItselfAlone) {
  const pid_t pid = SpawnChild({"/bin/sh", "-c", "sleep 1; exit 3"}, EnvironmentWith({}), root, -1, -1);
  Game game(pid, root / "none.txt", root);
  game.SetLimits(30, 60);
  const RunResult r = game.Wait();
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 3);
  // An empty reason means the watchdog never killed the run.
  EXPECT_EQ(game.Stopped(), "");
}

}  // namespace
