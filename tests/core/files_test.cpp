/*
 * Tests the file layer and the start-up path search: joining paths, whole-file read, write, copy
 * and delete, and writes that go through a rename so a failure keeps the old file. The start-up
 * tests cover the first-run copy of defaults into the per-user data folder, the display settings
 * read from the install folder's Config.txt and then the data folder's Settings.txt, and the
 * fall-back to the install folder. Further tests cover the safeguards: a read cap for huge files,
 * skipping FIFOs, never writing through links, one running game per data folder, and the removal
 * of leftover temporary files. Most tests run APP_InitPaths under the CorePaths fixture and then
 * inspect the folders, the display globals and the log.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/config.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/text16.h"
#include "core_paths.h"
#include "core/token.h"
#include "platform/files.h"
#include "platform/mci/mci.h"
#include "support/lock_fixtures.h"

namespace {

// Converts the UTF-16 results to UTF-8 so they compare against std::string literals.
std::string Utf8(const char16_t* s) { return PLAT_ToUtf8(s); }

TEST(PathJoin, SeparatorOnlyWhenNeeded) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char* expected;
  } cases[] = {
      {u"/data", u"Log.txt", "/data/Log.txt"},
      {u"/", u"Log.txt", "/Log.txt"},
      {u"C:\\Data\\", u"Log.txt", "C:\\Data\\Log.txt"},
      {u"/data", nullptr, "/data"},
  };
  // A separator is added only when the folder does not already end in "/" or "\", and a null name
  // gives the folder alone.
  for (const Case& c : cases) EXPECT_EQ(Utf8(PATH_Join(c.folder, c.name)), c.expected);
  std::u16string longName(600, u'x');
  // A 600-character name makes the result too long, and the join returns an empty string rather
  // than a shortened one.
  EXPECT_EQ(Utf8(PATH_Join(u"/data", longName.c_str())), "");  // never cut into another path
}

TEST(Files, ReadWriteCopyDeleteAndExists) {
  TempDir dir;
  std::u16string folder = PLAT_ToUtf16(dir.path().c_str());
  EXPECT_TRUE(FILE_WriteAll(folder.c_str(), u"a.txt", "abc", 3));
  EXPECT_TRUE(FILE_Exists(folder.c_str(), u"a.txt"));
  EXPECT_FALSE(FILE_Exists(folder.c_str(), nullptr));  // a folder is not a file
  // Seeded with 77 so the failing read below can be seen to leave the size untouched.
  u32 size = 77;
  u8* data = FILE_ReadAll(folder.c_str(), u"a.txt", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 3u);
  // The read puts a zero byte after the data, so text can be parsed in place, while size counts
  // only the 3 bytes.
  EXPECT_EQ(data[3], 0);
  // Blocks from FILE_ReadAll are released with MEM_Free.
  MEM_Free(data, nullptr);

  size = 77;
  EXPECT_EQ(FILE_ReadAll(folder.c_str(), u"none", &size), nullptr);
  EXPECT_EQ(size, 77u);
  // Copying a missing source makes no empty destination file.
  FILE_Copy(folder.c_str(), u"none", folder.c_str(), u"copy");
  EXPECT_FALSE(Exists(dir / "copy"));  // nothing is made from a missing source
  FILE_Copy(folder.c_str(), u"a.txt", folder.c_str(), u"copy");
  EXPECT_EQ(ReadFile(dir / "copy"), "abc");
  FILE_Delete(folder.c_str(), u"copy");
  EXPECT_FALSE(Exists(dir / "copy"));

  FILE_MakeDir(folder.c_str(), u"sub");
  // Making a folder that already exists is harmless.
  FILE_MakeDir(folder.c_str(), u"sub");
  FILE* f = FILE_Open("w", folder.c_str(), u"sub\\b.txt");  // "\" separators work
  ASSERT_NE(f, nullptr);
  FILE_Close(f);
  // Closing null is allowed.
  FILE_Close(nullptr);
  EXPECT_TRUE(Exists(dir / "sub/b.txt"));
}

TEST(Files, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  std::u16string folder = PLAT_ToUtf16(dir.path().c_str());
  WriteFile(dir / "keep.txt", "old");
  mkdir((dir / "keep.txt.dir").c_str(), 0755);
  // A folder in the way of the rename: the write fails and nothing is lost.
  EXPECT_FALSE(FILE_WriteAll(folder.c_str(), u"keep.txt.dir", "new", 3));
  // The ordinary write replaces the old contents.
  EXPECT_TRUE(FILE_WriteAll(folder.c_str(), u"keep.txt", "new", 3));
  EXPECT_EQ(ReadFile(dir / "keep.txt"), "new");
  // A missing subfolder makes the write fail instead of creating the subfolder.
  EXPECT_FALSE(FILE_WriteAll(folder.c_str(), u"missing/keep.txt", "x", 1));
}

using StartUp = CorePaths;

TEST_F(StartUp, FirstRunCopiesDefaultsSecondRunDoesNot) {
  WriteFile(install / "Zembricks.lmo", "x");
  mkdir((install / "Players").c_str(), 0755);
  mkdir((install / "Players/Folder").c_str(), 0755);
  WriteFile(install / "Players/Ann.Plr", "ann");
  // A player file with a 32-character base name is not copied on the first run, and neither is the
  // subfolder.
  WriteFile(install / "Players/" + std::string(32, 'n') + ".Plr", "long name");
  WriteFile(install / "Settings.txt", "#WINDOWED(1)\r\n#WIDTH(1024)\r\n#HEIGHT(768)\r\n");

  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EQ(Utf8(APP_InstallDir()), install.path());
  EXPECT_EQ(Utf8(APP_DataDir()), DataDir());
  EXPECT_EQ(ReadFile(DataDir() + "/Players/Ann.Plr"), "ann");
  EXPECT_FALSE(Exists(DataDir() + "/Players/Folder"));
  EXPECT_FALSE(Exists(DataDir() + "/Players/" + std::string(32, 'n') + ".Plr"));
  EXPECT_TRUE(Exists(DataDir() + "/Zembricks"));  // the probe file
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(g_Display.width, 1024);
  EXPECT_EQ(g_Display.height, 768);

  std::string log = Log();
  // A fresh log starts at offset 0 with the creation banner.
  EXPECT_EQ(log.find("\r\n//---------------------------------------------\r\n// Log Created\r\n"), 0u);
  EXPECT_NE(log.find("00.00.00 : Zembricks v1.00.1\r\n"), std::string::npos);
  EXPECT_NE(log.find("Install Dir = \"" + install.path() + "\""), std::string::npos);
  EXPECT_NE(log.find("Data Dir = \"" + DataDir() + "\""), std::string::npos);

  // The data folder already holds its Settings.txt and player files, so the second run copies
  // nothing new and the saved width 1024 stays.
  WriteFile(install / "Settings.txt", "#WIDTH(640)");
  WriteFile(install / "Players/Bob.Plr", "bob");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_FALSE(Exists(DataDir() + "/Players/Bob.Plr"));
  EXPECT_EQ(g_Display.width, 1024);
}

TEST_F(StartUp, MissingDefaultSettingsStartEmptySoConfigKeepsItsSay) {
  // Config.txt uses bare keys with space-separated values, unlike the bracketed form of
  // Settings.txt.
  WriteFile(install / "Config.txt", "#WIDTH 1024 #HEIGHT 768 #WINDOWED");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EQ(Utf8(APP_InstallDir()), ".");  // no archive anywhere
  ASSERT_TRUE(Exists(DataDir() + "/Settings.txt"));
  // With no default Settings.txt in the install folder an empty one is made, which sets nothing,
  // so the Config.txt values stand.
  EXPECT_EQ(ReadFile(DataDir() + "/Settings.txt"), "");
  EXPECT_EQ(g_Display.width, 1024);

  // Later starts still take the display from "Config.txt" until the options are saved.
  WriteFile(install / "Config.txt", "#WIDTH 640 #HEIGHT 480");
  // Reset so the next values must come from the rewritten Config.txt; with no #WINDOWED key,
  // windowed stays 0.
  g_Display = {0, 800, 600, 0, 0};
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EQ(g_Display.width, 640);
  EXPECT_EQ(g_Display.height, 480);
  EXPECT_EQ(g_Display.windowed, 0);
}

TEST_F(StartUp, UnusableDataFolderFallsBackToTheInstallFolder) {
  // A file where the data root should be makes the per-user data folder impossible to create.
  WriteFile(data / "share", "a file where the folder should be");
  WriteFile(install / "Zembricks.lmo", "x");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EQ(Utf8(APP_DataDir()), install.path());
  // The log follows the data folder into the install folder.
  EXPECT_TRUE(Exists(install / "Log.txt"));
}

// The player's files are read only up to the data limit: a huge one (here sparse) costs
// no more than that, its start is still read, and the cut is logged once.
TEST_F(StartUp, HugeDataFilesAreReadOnlyUpToTheLimit) {
  WriteFile(install / "Zembricks.lmo", "x");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  // 64 << 20 is 67108864 bytes; truncate extends the file sparsely, so the disk holds only the
  // short text.
  const off_t huge = 64 << 20;
  auto makeHuge = [&](const std::string& path, const std::string& text) {
    WriteFile(path, text);
    ASSERT_EQ(truncate(path.c_str(), huge), 0);
  };
  // The cut message names the limit and the full size, as in "Only the first <limit> of 67108864
  // bytes of \"<path>\" were read".
  const std::string cut = "Only the first " + std::to_string(FILE_DATA_READ_LIMIT) + " of " + std::to_string(huge) +
                          " bytes of \"";
  makeHuge(DataDir() + "/Settings.txt", "#WINDOWED(1)\r\n#WIDTH(1024)\r\n#HEIGHT(768)\r\n");
  // The settings at the start are still parsed, although the file runs on past the limit in zero
  // bytes.
  EXPECT_TRUE(CFG_ReadSettings());
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(g_Display.width, 1024);
  EXPECT_EQ(g_Display.height, 768);
  std::string log = Log();
  const std::string settingsLine = cut + DataDir() + "/Settings.txt\" were read";
  EXPECT_NE(log.find(settingsLine), std::string::npos) << log;
  // Searching again after the first hit shows the cut was logged once for this read.
  EXPECT_EQ(log.find(settingsLine, log.find(settingsLine) + 1), std::string::npos) << log;

  // Reopens the log, which Log() closed above.
  LOG_Create();
  const std::string mp3 = DataDir() + "/Players/Ann.Mp3";
  makeHuge(mp3, "DIR \"/music\" RANDOM END");
  const std::u16string wide = PLAT_ToUtf16(mp3.c_str());
  // The token reader takes the same cap and still reads the first word.
  ASSERT_TRUE(TOK_OpenFile(wide.c_str(), false));
  char word[TOK_WORD_SIZE];
  EXPECT_STREQ(TOK_Word(word), "DIR");
  TOK_Close();
  u32 size = 0;
  // A direct capped read returns exactly the limit, not the whole 64 MiB.
  u8* block = FILE_ReadCapped(wide.c_str(), nullptr, FILE_DATA_READ_LIMIT, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, FILE_DATA_READ_LIMIT);
  MEM_Free(block, nullptr);
  log = Log();
  EXPECT_NE(log.find(cut + mp3 + "\" were read"), std::string::npos) << log;
}

// Keys match in any case (#width, #Windowed), a bare key sets its flag to 1, offsets may be
// negative, "//" lines are comments and unknown keys are ignored.
TEST_F(StartUp, ConfigKeysAndSettingsOverrideThem) {
  WriteFile(install / "Zembricks.lmo", "x");
  WriteFile(install / "Config.txt",
            "// display\r\n#width 1024 #HEIGHT 768 #Windowed #TESTFORHOLES #MUTE #XOFFSET -5 #YOFFSET 7 #LOGMEM\n"
            "#UNKNOWN 3\n");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(g_Display.width, 1024);
  EXPECT_EQ(g_Display.height, 768);
  EXPECT_EQ(g_Display.xOffset, -5);
  EXPECT_EQ(g_Display.yOffset, 7);
  EXPECT_EQ(g_Config.testForHoles, 1);
  EXPECT_EQ(g_Config.mute, 1);
  EXPECT_EQ(g_Config.logMem, 1);
  g_Config.logMem = 0;

  // Settings.txt, read after Config.txt, overrides its display values.
  WriteFile(DataDir() + "/Settings.txt", "#WINDOWED(0)\n#WIDTH(800)\n#HEIGHT(600)\n");
  EXPECT_TRUE(CFG_ReadSettings());
  EXPECT_EQ(g_Display.windowed, 0);
  EXPECT_EQ(g_Display.width, 800);
}

TEST_F(StartUp, SizesOutOfRangeFallBackTo800x600) {
  WriteFile(install / "Zembricks.lmo", "x");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  struct Case {
    const char* text;
    i32 width, height;
  } cases[] = {
      {"#WIDTH(640) #HEIGHT(480)", 640, 480},   {"#WIDTH(639) #HEIGHT(480)", 800, 600},
      {"#WIDTH(1024) #HEIGHT(479)", 800, 600},  {"#WIDTH(8192) #HEIGHT(8192)", 8192, 8192},
      {"#WIDTH(8193) #HEIGHT(768)", 800, 600},  {"#WIDTH(-1024) #HEIGHT(768)", 800, 600},
      {"#WIDTH(99999999999) #HEIGHT(768)", 800, 600}, {"#WIDTH(abc) #HEIGHT(768)", 800, 600},
  };
  // The cases trace the accepted ranges, 640..8192 for width and 480..8192 for height; one bad
  // value, whether out of range, negative, overflowing or not a number, puts both back to 800x600.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set to values unlike every expected result, so each case must write its own.
    g_Display.width = 1024;
    g_Display.height = 768;
    WriteFile(DataDir() + "/Settings.txt", c.text);
    EXPECT_TRUE(CFG_ReadSettings());
    EXPECT_EQ(g_Display.width, c.width);
    EXPECT_EQ(g_Display.height, c.height);
  }
}

TEST_F(StartUp, DamagedSettingsFilesKeepDefaults) {
  WriteFile(install / "Zembricks.lmo", "x");
  std::string junk;
  // Since 37 and 256 share no factor, the 5000 bytes run through every byte value, zero included,
  // before a key with no value.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256);
  WriteFile(install / "Config.txt", junk + "#WIDTH");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  // The junk and the valueless #WIDTH leave the 800x600 defaults.
  EXPECT_EQ(g_Display.width, 800);
  EXPECT_EQ(g_Display.height, 600);
}

TEST_F(StartUp, SettingsAreSavedAsThreeLines) {
  WriteFile(install / "Zembricks.lmo", "x");
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  g_Display = {1, 1024, 768, 0, 0};
  // Saved as three CRLF lines in bracketed form, which CFG_ReadSettings reads back.
  CFG_SaveSettings();
  EXPECT_EQ(ReadFile(DataDir() + "/Settings.txt"), "#WINDOWED(1)\r\n#WIDTH(1024)\r\n#HEIGHT(768)\r\n");
  g_Display = {0, 800, 600, 0, 0};
  EXPECT_TRUE(CFG_ReadSettings());
  EXPECT_EQ(g_Display.windowed, 1);
  EXPECT_EQ(g_Display.width, 1024);
  EXPECT_EQ(g_Display.height, 768);
}

// A file of the game's that is a FIFO: start-up (or the reader of that file) skips it
// and says so, instead of waiting for good. Each case runs in a child with an alarm.
TEST(NonPlainFiles, AreSkippedWithoutWaiting) {
  // START runs start-up only, REGISTRY opens the registry before it, and READ, TOKENS and SONG
  // then open the FIFO with the whole-file, token or song reader.
  enum Run { START, REGISTRY, READ, TOKENS, SONG };
  struct Case {
    const char* folder;  // under the data folder, or "install" or "config"
    const char* name;
    Run run;
    // With no Settings.txt, start-up takes the first-run path and makes its probe file.
    bool firstRun;
    const char* logged;  // what the log says, when the log is there
  } cases[] = {
      {"install", "Config.txt", START, false, "Skipping \"$install/Config.txt\" : not a plain file"},
      {"", "Settings.txt", START, false, "Skipping \"$data/Settings.txt\" : not a plain file"},
      {"", "Log.txt", START, false, nullptr},
      {"", "Zembricks", START, true, nullptr},  // the first run's probe file
      {"config", "Registry.txt", REGISTRY, false, "$config/Registry.txt is not a plain file"},
      {"Players", "Ann.Plr", READ, false, "Skipping \"$data/Players/Ann.Plr\" : not a plain file"},
      {"Players", "Ann.Mp3", TOKENS, false, "Skipping \"$data/Players/Ann.Mp3\" : not a plain file"},
      {"Music", "Song.mp3", SONG, false, nullptr},  // a song of the player's MP3 folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh install folder and home per case, so one case's FIFO never meets another case's
    // start.
    TempDir install, home;
    const std::string data = home.path() + "/share/Ostlewick/Zembricks";
    const std::string config = home.path() + "/config/Ostlewick/Zembricks";
    // The folder chain is made ahead, so start-up finds the data and config folders already there.
    for (const std::string& dir : {home / "share", home / "share/Ostlewick", data, data + "/Players",
                                   home / "config", home / "config/Ostlewick", config}) {
      mkdir(dir.c_str(), 0755);
    }
    WriteFile(install / "Zembricks.lmo", "x");
    // An empty Settings.txt marks a later run, so first-run copying happens only where the case
    // asks for it.
    if (!c.firstRun) WriteFile(data + "/Settings.txt", "");
    const std::string folder = std::string(c.folder) == "install" ? install.path()
                               : std::string(c.folder) == "config" ? config
                               : std::string(c.folder).empty()     ? data
                                                                   : data + "/" + c.folder;
    mkdir(folder.c_str(), 0755);
    const std::string fifo = folder + "/" + c.name;
    // Removes the empty Settings.txt made above when the case puts its FIFO under that name.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    // Flushes stdio buffers so the child does not write the parent's pending output a second time.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Opening a FIFO for reading with no writer blocks, so the alarm ends a hung child after 10
      // seconds and the test reports it instead of waiting.
      alarm(10);
      setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);  // a fatal report shows no box
      if (chdir(install.path().c_str()) != 0) _exit(2);
      if (c.run == REGISTRY) REG_Create(REG_PATH);
      APP_InitPaths("Zembricks");
      std::u16string path = PLAT_ToUtf16(fifo.c_str());
      // Exit code 3 means a reader accepted the FIFO.
      if (c.run == READ && FILE_ReadAll(path.c_str(), nullptr, nullptr)) _exit(3);
      if (c.run == TOKENS && TOK_OpenFile(path.c_str(), false)) _exit(3);
      if (c.run == SONG) {
        MciWindow* song = MCIWnd_Create(nullptr, nullptr, 0, path.c_str());
        // A song on a FIFO must report length 0.
        if (MCIWnd_GetLength(song) != 0) _exit(3);
        MCIWnd_Destroy(song);
      }
      // _exit skips normal shutdown, so the log is closed by hand.
      LOG_Close(false);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that did not exit normally was ended by the alarm signal.
    if (!WIFEXITED(status)) {
      ADD_FAILURE() << "the child hung and was ended by its alarm";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    // lstat shows the FIFO itself is still there, not removed or replaced.
    EXPECT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left alone
    if (c.logged) {
      std::string expected = c.logged;
      // Puts this case's real folders in place of the placeholders before searching the log.
      for (auto [key, value] : {std::pair<std::string, std::string>{"$install", install.path()},
                                {"$data", data}, {"$config", config}}) {
        if (expected.find(key) != std::string::npos) expected.replace(expected.find(key), key.size(), value);
      }
      EXPECT_NE(ReadFile(data + "/Log.txt").find(expected), std::string::npos) << expected;
    }
  }
}

// Log.txt and the first run's probe file: a symlink or a hard link of that name is
// replaced by the game's own file, and what it named outside is never written.
TEST_F(StartUp, LogAndProbeNeverWriteThroughALink) {
  WriteFile(install / "Zembricks.lmo", "x");
  mkdir((data / "share").c_str(), 0755);
  mkdir((data / "share/Ostlewick").c_str(), 0755);
  // The same checks run for symlinks and for hard links, each pass from an empty data folder.
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symlink");
    TempDir::Remove(DataDir());
    mkdir(DataDir().c_str(), 0755);
    const char* names[] = {"Log.txt", "Zembricks"};
    for (const char* name : names) {
      const std::string outside = data / std::string("outside-") + name;
      WriteFile(outside, "keep me");
      const std::string inside = DataDir() + "/" + name;
      // Each name in the data folder is a link to a file outside it that holds "keep me".
      ASSERT_EQ(hard ? link(outside.c_str(), inside.c_str()) : symlink(outside.c_str(), inside.c_str()), 0);
    }
    ASSERT_TRUE(APP_InitPaths("Zembricks"));
    EXPECT_EQ(Utf8(APP_DataDir()), DataDir());
    for (const char* name : names) {
      SCOPED_TRACE(name);
      // The outside file keeps its text, so nothing was written through the link.
      EXPECT_EQ(ReadFile(data / std::string("outside-") + name), "keep me");
      // The name inside now holds a plain file of the game's own.
      EXPECT_TRUE(PLAT_IsPlainFile((DataDir() + "/" + name).c_str()));
    }
    EXPECT_NE(Log().find("// Log Created"), std::string::npos);
    // The probe file is made again, empty.
    EXPECT_EQ(ReadFile(DataDir() + "/Zembricks"), "");
    // Resets the path state so the next pass runs start-up afresh.
    APP_ResetPaths();
  }
}

// A second start on the same data folder (here a child process) stops before it writes
// anything, even the log, also where only files open for writing can be locked; once the
// first has ended, the next start runs.
TEST_F(StartUp, OnlyOneRunningGameUsesADataFolder) {
  WriteFile(install / "Zembricks.lmo", "x");
  using FlockCall = int (*)(int, int);
  // One pass with the real flock, one with a lock call that works only on files opened for
  // writing.
  for (FlockCall flockCall : {FlockCall(::flock), FlockCall(WriteOpenOnlyFlock)}) {
    SCOPED_TRACE(flockCall == FlockCall(::flock) ? "flock" : "write-open locks only");
    PLAT_Flock = flockCall;
    ASSERT_TRUE(APP_InitPaths("Zembricks"));
    LOG_Print("first run");
    const std::string before = ReadFile(DataDir() + "/Log.txt");
    // Stands for a save the first run has in progress; the refused start must not remove it as a
    // leftover.
    WriteFile(DataDir() + "/Players/Ann.Plr.tmpAb12Cd", "the first run's save in progress");
    auto start = [&]() {  // the child's APP_InitPaths: 0 false, 1 true
      fflush(nullptr);
      pid_t child = fork();
      if (child == 0) {
        alarm(10);
        LOG_Close(false);  // a start of its own: no log open yet
        APP_ResetPaths();  // and what it inherited is not its own lock
        _exit(APP_InitPaths("Zembricks") ? 1 : 0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // While the first run holds the lock, the second start is refused.
    EXPECT_EQ(start(), 0);
    // The refused start wrote nothing, not even to the log.
    EXPECT_EQ(ReadFile(DataDir() + "/Log.txt"), before);
    EXPECT_TRUE(Exists(DataDir() + "/Players/Ann.Plr.tmpAb12Cd"));
    // Closing the log and resetting the paths ends the first run's hold, so the next start runs.
    LOG_Close(false);
    APP_ResetPaths();
    EXPECT_EQ(start(), 1);
    // The lock file stays in the data folder after the run.
    EXPECT_TRUE(Exists(DataDir() + "/Zembricks.lock"));
    // Removed by hand so the next pass starts without it.
    unlink((DataDir() + "/Players/Ann.Plr.tmpAb12Cd").c_str());
  }
  // Restores the real lock call for later tests.
  PLAT_Flock = ::flock;
}

// Where no lock can be had at all the game runs, and says so in the log and on stderr.
TEST_F(StartUp, AStartWithoutALockRunsAndSaysSo) {
  WriteFile(install / "Zembricks.lmo", "x");
  // A lock call that fails, so no lock can be had.
  PLAT_Flock = NoFlock;
  testing::internal::CaptureStderr();
  const bool started = APP_InitPaths("Zembricks");
  const std::string err = testing::internal::GetCapturedStderr();
  PLAT_Flock = ::flock;
  EXPECT_TRUE(started);
  // The same line goes to stderr and to the log.
  const std::string line = "Could not lock \"" + DataDir() + "/Zembricks.lock\" : a second copy of the game would not be stopped";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

// Temporary files of writes cut short by a kill are removed at the next start, and only
// those: other names, folders, links and other folders stay.
TEST_F(StartUp, LeftoverTemporariesOfOurWritesAreRemoved) {
  WriteFile(install / "Zembricks.lmo", "x");
  // The first start makes the data folders the cases put files in.
  ASSERT_TRUE(APP_InitPaths("Zembricks"));  // makes the folders
  LOG_Close(false);
  // Makes the registry so its configuration folder exists for the registry case.
  ASSERT_TRUE(REG_Create(REG_PATH));
  const std::string reg = config / "Ostlewick/Zembricks";
  for (const char* sub : {"/Players", "/Data", "/Levels"}) mkdir((DataDir() + sub).c_str(), 0755);
  // The symlink case points here, and the file must keep its contents.
  WriteFile(data / "outside", "x");
  // Only names of the form "<name>.tmp" plus exactly six letters or digits, as plain files in
  // folders the game writes, are removed; too few or too many characters, an underscore, more text
  // after the suffix, no name before ".tmp", a folder, a symlink or the install folder keep the
  // file.
  struct Case {
    std::string path;
    bool removed;
  } cases[] = {
      {DataDir() + "/Settings.txt.tmpAb12Cd", true},
      {DataDir() + "/Players/Ann.Plr.tmpXyZ123", true},
      {DataDir() + "/Players/Ann.Mp3.tmp000000", true},
      {DataDir() + "/Data/Version.dat.tmpabcdef", true},
      {DataDir() + "/Levels/A1.lev.tmpQWERTY", true},
      {reg + "/Registry.txt.tmpa1B2c3", true},
      {DataDir() + "/Players/notes.tmp", false},
      {DataDir() + "/Players/A.plr.tmp.Plr", false},  // names a player typed
      {DataDir() + "/Players/Mix.Plr.tmpABC123.Plr", false},
      {DataDir() + "/Players/Ann.Plr.tmpAB", false},
      {DataDir() + "/Players/Ann.Plr.tmpAB_123", false},
      {DataDir() + "/Players/Ann.Plr.tmpABCDEFG", false},
      {DataDir() + "/.tmpABCDEF", false},
      {DataDir() + "/Players/Sub.tmpABCDEF/", false},  // a folder
      {DataDir() + "/Link.txt.tmpABCDEF", false},       // a symlink
      {install / "Config.txt.tmpABCDEF", false},        // not a folder the game writes
  };
  for (const Case& c : cases) {
    // A trailing slash marks a case made as a folder and "Link" in the path one made as a symlink;
    // the rest are plain files.
    if (c.path.back() == '/') {
      mkdir(c.path.c_str(), 0755);
    } else if (c.path.find("Link") != std::string::npos) {
      symlink((data / "outside").c_str(), c.path.c_str());
    } else {
      WriteFile(c.path, "cut short");
    }
  }
  // The second start does the clean-up.
  ASSERT_TRUE(APP_InitPaths("Zembricks"));
  std::string log = Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    struct stat st;
    // lstat checks the symlink itself rather than the file it names.
    EXPECT_EQ(lstat(c.path.c_str(), &st) == 0, !c.removed);
    std::string line = "Removed leftover file \"" + c.path + "\"";
    // Each removal is logged with its full path; kept files are not logged.
    EXPECT_EQ(log.find(line) != std::string::npos, c.removed);
  }
  EXPECT_EQ(ReadFile(data / "outside"), "x");
}

}  // namespace
