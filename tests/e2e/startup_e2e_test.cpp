// Whole-program runs of build/zembricks: a fresh data folder, an install folder with
// a minimal archive, and a script that closes the window; then damaged archives.
// A run that does not end in time is killed, so a hung start-up fails instead of
// hanging the suite.
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "support/e2e_harness.h"
#include "support/lock_fixtures.h"
#include "support/scene_images.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace e2e;

class StartupRun : public RunTest {
 protected:
  void MakeArchive(const std::string& gameIdText) {
    std::vector<LmoSource> entries{LMOW_FromText(LMO_GAMEID_CID, gameIdText)};
    std::string error;
    ASSERT_TRUE(LMOW_Write((install / "Zembricks.lmo").c_str(), entries, &error)) << error;
  }

  // Rewrites one header field (stored XORed with the header key).
  void PatchHeaderU32(u32 at, u32 value) {
    fs::path p = install / "Zembricks.lmo";
    std::string bytes = ReadText(p);
    for (u32 i = 0; i < 4; i++) bytes[at + i] = (char)(((value >> (8 * i)) & 0xFF) ^ LMO_HEADER_KEY[(at + i) % 8]);
    WriteText(p, bytes);
  }

  // Two games on one data folder: the first is started and settles on the welcome page;
  // the second must find it there, say so and end at once without writing anything.
  std::unique_ptr<Game> StartFirst() {
    std::unique_ptr<Game> first = Start("130 down left\n131 up left\n+100000 close\n");
    EXPECT_TRUE(first->Started());
    EXPECT_TRUE(first->WaitFor([&] { return Log().find("Loading Page : PAG_PIWELCOME") != std::string::npos; }))
        << ReadText(root / "stderr.txt");
    return first;
  }
  void ExpectSecondStopped(Game* first) {
    const std::string log = Log();
    const FolderListing files = GameFolders();
    ASSERT_TRUE(files.count("data/Ostlewick/Zembricks/Settings.txt"));
    RunResult second = Run("+2 close\n");
    ASSERT_FALSE(second.timedOut) << second.stderrText;
    ASSERT_TRUE(second.exited) << second.stderrText;
    EXPECT_NE(second.status, 0);
    ExpectNoSanitizerReport(second);
    EXPECT_NE(second.stderrText.find("Zembricks is already running with this player data: " + DataDir().string()),
              std::string::npos)
        << second.stderrText;
    EXPECT_TRUE(first->Running());
    // The first game's log goes on from where it was; nothing else changed, was made or
    // went away.
    EXPECT_EQ(Log().compare(0, log.size(), log), 0);
    ExpectSameListing(files, GameFolders());
  }
  // The folders a game may write in, the log's contents left out.
  FolderListing GameFolders() const {
    FolderListing all;
    for (const char* folder : {"install", "data", "config", "home"})
      for (const auto& [name, entry] : ListFolder(root / folder, {"Log.txt"})) all[std::string(folder) + "/" + name] = entry;
    return all;
  }
  fs::path LockFile() const { return DataDir() / "Zembricks.lock"; }
};

TEST_F(StartupRun, GameArchivesRunPastTheSplashAndTheLoadingBar) {
  // The archives the build made, in an install folder of their own.
  CopyBuiltArchives();
  ASSERT_TRUE(fs::exists(install / "Zembricks.lmo"));
  // Full screen waits two seconds before the logo, which a click then skips; the
  // welcome page has faded in by the main loop's fortieth frame.
  fs::path shot = root / "first.png";
  RunResult r = Run("130 down left\n131 up left\n+40 screenshot " + shot.string() + "\n+41 close\n");
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 0) << r.stderrText;
  ExpectNoSanitizerReport(r);
  std::string log = Log();
  EXPECT_NE(log.find("// Log Created"), std::string::npos) << log;
  EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos) << log;
  EXPECT_NE(log.find("Install Dir = \"" + fs::canonical(install).string() + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("Data Dir = \"" + DataDir().string() + "\""), std::string::npos) << log;
  // A first run has no profile: the welcome page opens once the loading is done.
  EXPECT_NE(log.find("Loading Page : PAG_PIWELCOME"), std::string::npos) << log;
  EXPECT_NE(log.find("// Closing Log"), std::string::npos) << log;
  // The counter line comes once.
  size_t counter = log.find("TIME_Update : Using QueryPerformanceFrequency()");
  EXPECT_NE(counter, std::string::npos);
  EXPECT_EQ(log.find("TIME_Update : Using", counter + 1), std::string::npos);
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  ExpectNotBlank(shot, 800, 600);  // the frame as presented, not blank
  EXPECT_TRUE(fs::exists(DataDir() / "Settings.txt"));
  EXPECT_TRUE(fs::exists(ConfigDir() / "Registry.txt"));
  // Nothing was confirmed, so no profile was written.
  EXPECT_TRUE(fs::is_empty(DataDir() / "Players"));
}

TEST_F(StartupRun, ArchiveWithOnlyTheGameIdStopsInOrder) {
  // The archive is accepted; past the splash the start-up misses the language file and stops.
  MakeArchive("#GAMEID ZEMB\n");
  RunResult r = Run("130 down left\n131 up left\n400 close\n");
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 1) << r.stderrText;
  ExpectNoSanitizerReport(r);
  std::string log = Log();
  EXPECT_NE(log.find("// Log Created"), std::string::npos) << log;
  EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos) << log;
  EXPECT_NE(log.find("Install Dir = \""), std::string::npos) << log;
  EXPECT_NE(log.find("Data Dir = \""), std::string::npos) << log;
  EXPECT_EQ(log.find("LM89"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not find main language file."), std::string::npos) << log;
  // The sound device is closed on this way out too.
  EXPECT_EQ(r.stderrText.find("device not closed"), std::string::npos) << r.stderrText;
  EXPECT_TRUE(fs::exists(DataDir() / "Settings.txt"));
  EXPECT_TRUE(fs::exists(ConfigDir() / "Registry.txt"));
}

TEST_F(StartupRun, DamagedArchivesStopInOrderWithTheirMessage) {
  struct Case {
    const char* name;
    std::string gameId;
    u32 patchAt;  // header field to overwrite, 0 = none
    u32 value;
    const char* message;
  } cases[] = {
      {"bad magic", "#GAMEID ZEMB\n", 0, 0, "LMO file does not match EXE"},
      {"directory past the end", "#GAMEID ZEMB\n", LMO_HEADER_DIRSIZE_AT, 0x7FFFFFF0u,
       "Get Latest Version : Invalid LMO Files Found : LM89"},
      {"wrong game id", "#GAMEID ABCD\n", 0, 0, "Get Latest Version : Invalid LMO Files Found : LM89"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    MakeArchive(c.gameId);
    if (c.patchAt) PatchHeaderU32(c.patchAt, c.value);
    if (std::string(c.name) == "bad magic") {
      std::string bytes = ReadText(install / "Zembricks.lmo");
      bytes[0] = (char)(bytes[0] ^ 0x20);  // "LMO" no more
      WriteText(install / "Zembricks.lmo", bytes);
    }
    RunResult r = Run("# close the window at the main loop's frame 30\n+30 close\n");
    ASSERT_FALSE(r.timedOut) << r.stderrText;
    ASSERT_TRUE(r.exited) << r.stderrText;  // no crash, no signal
    EXPECT_EQ(r.status, 1) << r.stderrText;  // start-up stopped
    ExpectNoSanitizerReport(r);
    std::string log = Log();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("Zembricks v1.00.1"), std::string::npos);
  }
}

TEST_F(StartupRun, SceneContentPreloadsAndTheShutdownLogsTheRoutineStack) {
  // The game's own main archive with a level image and a puppet animation added.
  std::vector<LmoSource> entries;
  std::string error;
  ASSERT_TRUE(LMOW_ReadManifest((fs::path(ZB_CONTENT_BUILD_DIR) / "content" / "Zembricks.manifest").c_str(), &entries,
                                &error)) << error;
  LevelImageBuilder level;
  level.text = "#SCALE 2\r\n";
  level.Add(0, "START", 1, 2, 3, "#NAME Start");
  level.Add(2, "PATH", 0, 0, 0);
  level.entities.back().points = {1, 2, 3};
  PanBuilder anim;
  anim.AddKey(0.5f, 0, "SET(IVAR1, 1)").AddKey(1.0f);
  const std::vector<u8> lvl = level.Build(), pan = anim.Build();
  entries.push_back(LMOW_FromBytes("LVL_FIXTURE", lvl.data(), lvl.size()));
  entries.push_back(LMOW_FromBytes("PAN_FIXTURE", pan.data(), pan.size()));
  ASSERT_TRUE(LMOW_Write((install / "Zembricks.lmo").c_str(), entries, &error)) << error;
  for (const fs::directory_entry& e : fs::directory_iterator(ZB_BINARY_DIR))
    if (e.path().extension() == ".lmo" && e.path().filename() != "Zembricks.lmo")
      fs::copy_file(e.path(), install / e.path().filename());
  RunResult r = Run("130 down left\n131 up left\n+2 close\n");
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(r.status, 0) << r.stderrText;
  ExpectNoSanitizerReport(r);
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  const size_t stack = log.find("Maximum Stack Used : 0");
  ASSERT_NE(stack, std::string::npos) << log;
  EXPECT_LT(stack, log.find("// Closing Log")) << log;
}

// The player may close the window on the splash or at any moment of the loading: that is an
// ordinary quit, with the normal shutdown (the log closed, the sound device let go of) and
// a success.
TEST_F(StartupRun, ClosingTheWindowOnTheSplashOrWhileLoadingIsAnOrdinaryQuit) {
  CopyBuiltArchives();
  // The click past the logo ends the splash; then one loading frame per archive entry.
  const int click = 130, loadingStart = click + 2, loadingFrames = (int)Manifest().size();
  ASSERT_LT(loadingStart + loadingFrames, StartupFrames());
  const struct {
    const char* name;
    int frame;
  } moments[] = {{"splash", click - 30},
                 {"early", loadingStart + 2},
                 {"middle", loadingStart + loadingFrames / 2},
                 {"late", loadingStart + loadingFrames - 3}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.name);
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    RunResult r = Run(std::to_string(click - 2) + " move 0.5 0.5\n" + std::to_string(click) + " down left\n" +
                      std::to_string(click + 1) + " up left\n" + std::to_string(m.frame) + " close\n");
    ASSERT_FALSE(r.timedOut) << r.stderrText;
    ASSERT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectNoSanitizerReport(r);
    EXPECT_EQ(r.stderrText.find("device not closed"), std::string::npos) << r.stderrText;
    const std::string log = Log();
    EXPECT_EQ(log.find("Loading Page"), std::string::npos) << "closed after the loading: " << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_NE(log.find("// Closing Log"), std::string::npos) << log;
    // Nothing was confirmed, so no profile was written.
    EXPECT_TRUE(fs::is_empty(DataDir() / "Players"));
  }
}

// Once the first has ended (here killed, as by a crash) the kernel has let go of the lock
// and a game starts.
TEST_F(StartupRun, ASecondGameOnTheSameDataStopsAndWritesNothing) {
  CopyBuiltArchives();
  std::unique_ptr<Game> first = StartFirst();
  ExpectSecondStopped(first.get());
  first.reset();  // killed
  RunResult third = Run("130 down left\n131 up left\n+2 close\n");
  ASSERT_FALSE(third.timedOut) << third.stderrText;
  EXPECT_EQ(third.status, 0) << third.stderrText;
  EXPECT_EQ(Log().find("already running"), std::string::npos);
}

// The same whatever stands at the lock file's name when the first starts, or becomes of
// the lock file while it runs.
TEST_F(StartupRun, ASecondGameIsStoppedWhateverStoodAtTheLock) {
  CopyBuiltArchives();
  for (Obstacle o : kObstacles) {
    SCOPED_TRACE(ObstacleName(o));
    fs::remove_all(root / "data");
    fs::create_directories(DataDir());
    ASSERT_TRUE(MakeObstacle(o, LockFile().string()));
    std::unique_ptr<Game> first = StartFirst();
    ExpectSecondStopped(first.get());
    EXPECT_EQ(Log().find("Could not lock"), std::string::npos);
  }
}

TEST_F(StartupRun, ASecondGameIsStoppedWhenTheLockFileIsDeletedOrReplaced) {
  CopyBuiltArchives();
  std::unique_ptr<Game> first = StartFirst();
  {
    SCOPED_TRACE("deleted");
    fs::remove(LockFile());
    ExpectSecondStopped(first.get());
  }
  {
    SCOPED_TRACE("replaced");
    fs::remove(LockFile());
    WriteText(LockFile(), "");
    ExpectSecondStopped(first.get());
  }
}

// A fatal report reaches standard error with the file it concerns, and the game then ends
// with a failure, at start-up (a Log.txt that cannot be opened) as in the main loop (a
// Settings.txt that cannot be saved when the options page is left).
TEST_F(StartupRun, FatalReportsGoToStderrAndEndAsAFailure) {
  CopyBuiltArchives();
  fs::create_directories(DataDir() / "Log.txt");
  RunResult r = Run("130 down left\n131 up left\n+2 close\n");
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.stderrText.find("Can't open the log file : LG0 : \"" + (DataDir() / "Log.txt").string() + "\""),
            std::string::npos)
      << r.stderrText;

  fs::remove_all(root / "data");
  fs::create_directories(DataDir() / "Settings.txt");
  Script s(StartupFrames());
  s.Line(130, "down left");
  s.Line(131, "up left");
  s.Type("Ann");
  s.Click(At("PAG_PIWELCOME", "create"));
  s.Wait(10);
  s.Click(At("PAG_MAINMENU", "options"));
  s.Wait(10);
  s.Click(At("PAG_OPTIONS", "done"));
  s.Wait(30);
  s.Close();  // only reached when the fatal report did not end the run
  r = Run(s.Text());
  ASSERT_FALSE(r.timedOut) << r.stderrText;
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_NE(r.status, 0) << r.stderrText;
  EXPECT_NE(r.stderrText.find("Unable To Save Settings : ST1 : \"" + (DataDir() / "Settings.txt").string() + "\""),
            std::string::npos)
      << r.stderrText;
  EXPECT_NE(Log().find("Unable To Save Settings : ST1"), std::string::npos);
}

}  // namespace
