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
#include <set>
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

  // One header field of the installed main archive.
  u32 HeaderU32(u32 at) {
    const std::string bytes = ReadText(install / "Zembricks.lmo");
    u32 value = 0;
    for (u32 i = 0; i < 4 && at + i < bytes.size(); i++)
      value |= (u32)(u8)(bytes[at + i] ^ LMO_HEADER_KEY[(at + i) % 8]) << (8 * i);
    return value;
  }

  // A returning player's profile, in plain text, and settings; returns the profile's text.
  std::string ReturningPlayer() {
    std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS t HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
    for (int m = 0; m < 4; m++) {
      plr += " 2";
      for (int i = 0; i < 100; i++) plr += m == 0 && i < 2 ? " 7" : " 0";
    }
    fs::create_directories(DataDir() / "Players");
    WriteText(DataDir() / "Players" / "Zoe.Plr", plr);
    WriteText(DataDir() / "Settings.txt", "#WINDOWED(1)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n");
    return plr;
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
  // The folders a game may write in, the log's contents left out, and the inodes of the
  // files named in `rewritten`.
  FolderListing GameFolders(const std::set<std::string>& rewritten = {}) const {
    FolderListing all;
    for (const char* folder : {"install", "data", "config", "home"})
      for (const auto& [name, entry] : ListFolder(root / folder, {"Log.txt"}, rewritten))
        all[std::string(folder) + "/" + name] = entry;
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
// a success. Nothing was played, so nothing is written: a returning player's files stay
// as they were, to the inode (a file saved anew gets another one, even with the same
// bytes). The profile is in plain text, as a player may keep it: a save would write it
// scrambled.
TEST_F(StartupRun, ClosingTheWindowOnTheSplashOrWhileLoadingIsAnOrdinaryQuit) {
  CopyBuiltArchives();
  // The click past the logo ends the splash; then one loading frame per entry of the main
  // archive (read from the archive, so that a build without the content manifest aims the
  // same).
  const int click = 130, loadingStart = click + 2, loadingFrames = (int)HeaderU32(LMO_HEADER_COUNT_AT);
  ASSERT_GT(loadingFrames, 100) << "the main archive has too few entries to close in its loading";
  const std::string plainProfile = ReturningPlayer();
  // A first run made the files a returning player has: the sound cache, the lock file,
  // the registry. The main loop ran, so it saved the profile: it is put back as the player
  // keeps it.
  RunResult first = Run("130 down left\n131 up left\n+2 close\n");
  ASSERT_EQ(first.status, 0) << first.stderrText;
  ASSERT_NE(ReadText(DataDir() / "Players" / "Zoe.Plr"), plainProfile);
  WriteText(DataDir() / "Players" / "Zoe.Plr", plainProfile);
  // Two files are written at every start, before the splash, with the same bytes: the
  // sound cache's Version.dat, which tells whether the cache was made by this version, and
  // the registry, which names the current player again once the profiles are read. Both
  // are written whole under a temporary name and then renamed, so a close cannot leave
  // them half written; they are compared by their bytes only.
  const std::set<std::string> rewritten = {"Version.dat", "Registry.txt"};
  const FolderListing before = GameFolders(rewritten);
  ASSERT_TRUE(before.count("data/Ostlewick/Zembricks/Data/SND_TITLE.dat"));
  ASSERT_TRUE(before.count("config/Ostlewick/Zembricks/Registry.txt"));

  const struct {
    const char* name;
    int frame;
    bool loading;  // the close falls inside the loading
  } moments[] = {{"splash", click - 30, false},
                 {"early", loadingStart + 2, true},
                 {"middle", loadingStart + loadingFrames / 2, true},
                 {"late", loadingStart + loadingFrames - 3, true}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.name);
    RunResult r = Run(std::to_string(click - 2) + " move 0.5 0.5\n" + std::to_string(click) + " down left\n" +
                      std::to_string(click + 1) + " up left\n" + std::to_string(m.frame) + " close\n");
    ASSERT_FALSE(r.timedOut) << r.stderrText;
    ASSERT_TRUE(r.exited) << r.stderrText;
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectNoSanitizerReport(r);
    EXPECT_EQ(r.stderrText.find("device not closed"), std::string::npos) << r.stderrText;
    const std::string log = Log();
    // The loading's first and last steps leave lines in the log: the close came between
    // them, or before both on the splash.
    EXPECT_EQ(log.find("GAME_Load : Loading the content") != std::string::npos, m.loading)
        << "the close did not fall where it was meant to: " << log;
    EXPECT_EQ(log.find("Support Site"), std::string::npos) << "closed after the loading: " << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_NE(log.find("// Closing Log"), std::string::npos) << log;
    ExpectSameListing(before, GameFolders(rewritten));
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
