// Player profiles: the profile file both ways, the loader's choice of files and names,
// creation that writes nothing until confirmed, removal, and the best-moves record.
#include "audio/mp3.h"
#include "audio/sound.h"
#include "core/app.h"
#include "core/files.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/text16.h"
#include "core/token.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "screens/app.h"
#include "screens/profile.h"
#include "../core/core_test_util.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::u16string U16(const std::string& s) { return PLAT_ToUtf16(s.c_str()); }

// A plain profile text in the writer's syntax.
std::string Nam(const std::u16string& name) {
  std::string s = " NAM \"\"";
  for (char16_t c : name) s += std::to_string((int)c) + " ";
  return s + "\"";
}
std::string Scrambled(const std::string& text) {
  std::string s = text;
  for (char& c : s) c = (char)(c ^ (TOK_SCRAMBLE_KEY | 0x80));
  return s;
}

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    PLR_ResetAll();
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    REG_Create(REG_PATH);
    players = dir.path() + "/Players";
    mkdir(players.c_str(), 0755);
  }
  void TearDown() override { PLR_ResetAll(); }
  void Put(const std::string& file, const std::string& text) { WriteFile(players + "/" + file, text); }
  bool Has(const std::string& file) { return access((players + "/" + file).c_str(), F_OK) == 0; }
  void Load() { PLR_LoadFolder(U16(players).c_str()); }
  std::u16string Name(i32 i) { return PLR_Get(i) ? std::u16string(PLR_Get(i)->name) : u"<none>"; }
  // Loads with the log open in a scratch data folder; the log's text.
  std::string LoadWithLog() {
    TempDir install, data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ScopedCwd cwd(install.path());
    APP_InitPaths("Zembricks");
    Load();
    LOG_Close(false);
    APP_ResetPaths();  // the scratch data folder goes with this test
    return ReadFile(data.path() + "/Ostlewick/Zembricks/Log.txt");
  }

  TempDir dir, config;
  std::string players;
};

TEST_F(ProfileTest, WrittenFileIsScrambledAndReadsBackWhole) {
  Load();
  PlayerProfile* p = PLR_Add();
  STR16_Copy(p->name, PLR_NAME_SIZE, u"Жанна");
  p->HTIPS = 1;
  p->effectsVolume = 0.25f;
  p->musicVolume = 0.75f;
  p->mute = 1;
  p->level[2] = 7;
  PLR_RecordCompletion(p, 3, 59, 12);
  ASSERT_TRUE(PLR_WriteFile(p));
  std::string raw = ReadFile(players + "/Жанна.Plr");
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ((u8)raw[0], (u8)(' ' ^ (TOK_SCRAMBLE_KEY | 0x80)));
  EXPECT_EQ(Scrambled(raw).rfind(" VER 1 PUB 0 NAM \"\"1046 1072 1085 1085 1072 \" HTIPS t HUI f VOLS 0.750000 0.250000 MUTE t PROGRESS 0 0", 0), 0u)
      << Scrambled(raw).substr(0, 120);

  PlayerProfile back = {};
  ASSERT_TRUE(PLR_ReadFile(U16(players + "/Жанна.Plr").c_str(), &back));
  EXPECT_EQ(std::u16string(back.name), u"Жанна");
  EXPECT_EQ(back.HTIPS, 1);
  EXPECT_FLOAT_EQ(back.effectsVolume, 0.25f);
  EXPECT_FLOAT_EQ(back.musicVolume, 0.75f);
  EXPECT_EQ(back.mute, 1);
  EXPECT_EQ(back.level[2], 7);
  EXPECT_EQ(back.best[3][59], 12);
  EXPECT_TRUE(PLR_IsCompleted(&back, 3, 59));
  EXPECT_FALSE(PLR_IsCompleted(&back, 3, 58));
}

// A huge profile (here sparse) is read only up to the data limit, whole all the same.
TEST_F(ProfileTest, AHugeProfileIsReadOnlyUpToTheLimit) {
  Load();
  PlayerProfile* p = PLR_Add();
  STR16_Copy(p->name, PLR_NAME_SIZE, u"Ann");
  PLR_RecordCompletion(p, 1, 2, 9);
  ASSERT_TRUE(PLR_WriteFile(p));
  PLR_ResetAll();
  ASSERT_EQ(truncate((players + "/Ann.Plr").c_str(), 64 << 20), 0);
  const std::string log = LoadWithLog();
  ASSERT_NE(PLR_Get(0), nullptr);
  EXPECT_EQ(Name(0), u"Ann");
  EXPECT_EQ(PLR_Get(0)->best[1][2], 9);
  EXPECT_NE(log.find("Only the first " + std::to_string(FILE_DATA_READ_LIMIT) + " of " + std::to_string(64 << 20) +
                     " bytes of \"" + players + "/Ann.Plr\" were read"),
            std::string::npos)
      << log;
}

TEST_F(ProfileTest, ReaderTakesPlainTextsInAnyFormAndChecksValues) {
  struct Case {
    const char* what;
    std::string text;
    std::u16string name;
    f32 music, effects;
    i32 level0;
    i32 best00;
    u8 mute;
  } cases[] = {
      {"any order, plain", " MUTE t VOLS 0.5 0.4" + Nam(u"Ann") + " VER 1", u"Ann", 0.5f, 0.4f, 0, 0, 1},
      {"missing volumes read as 0", " VER 1" + Nam(u"Ann"), u"Ann", 0.0f, 0.0f, 0, 0, 0},
      {"an unknown word ends reading", Nam(u"Ann") + " COLOUR 3 MUTE t", u"Ann", 0.0f, 0.0f, 0, 0, 0},
      {"byte-order mark, plain", "\xEF\xBB\xBF" + Nam(u"Ann") + " MUTE t", u"Ann", 0.0f, 0.0f, 0, 0, 1},
      {"over-long name cut to 31", Nam(std::u16string(40, u'x')), std::u16string(31, u'x'), 0, 0, 0, 0, 0},
      {"volumes clamped, NaN gives the default", Nam(u"Ann") + " VOLS nan 7", u"Ann", 0.6f, 1.0f, 0, 0, 0},
      {"level out of range, negative best", Nam(u"Ann") + " PROGRESS 10 -4 9 0", u"Ann", 0, 0, 0, 0, 0},
      {"short progress: the rest is 0", Nam(u"Ann") + " PROGRESS 3 5 8", u"Ann", 0, 0, 3, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool scramble : {false, true}) {
      if (scramble && c.text[0] != ' ') continue;  // a scrambled file has no mark
      Put("t.Plr", scramble ? Scrambled(c.text) : c.text);
      PlayerProfile p = {};
      ASSERT_TRUE(PLR_ReadFile(U16(players + "/t.Plr").c_str(), &p));
      EXPECT_EQ(std::u16string(p.name), c.name);
      EXPECT_FLOAT_EQ(p.musicVolume, c.music);
      EXPECT_FLOAT_EQ(p.effectsVolume, c.effects);
      EXPECT_EQ(p.level[0], c.level0);
      EXPECT_EQ(p.best[0][0], c.best00);
      EXPECT_EQ(p.mute, c.mute);
    }
  }
}

TEST_F(ProfileTest, LoaderChoosesFilesAndKeepsEachUnderItsOwnName) {
  Put("bob.PLR", Scrambled(Nam(u"Bob")));
  Put("evil.Plr", Nam(u"../../x"));       // a name that must not reach a path
  Put("blank.plr", Nam(u""));
  Put("Ann.Plr", Nam(u"Ann"));
  Put("ann2.Plr", Nam(u"ANN"));           // the same name twice loads twice
  Put("Cy.Plr.tmpAb12Cd", Nam(u"Cy"));    // left by an interrupted save
  Put("a.plr", Nam(u"Short"));            // a whole name of five letters is a profile
  Put(".plr", Nam(u"Dot"));               // four letters are not
  Put("Dayplr", Nam(u"Day"));             // no dot is needed before the "plr"
  Put("Xplr", Nam(u"Four"));              // but four letters are still too few
  Put("Eve.plr.bak", Nam(u"Eve"));        // the name must end in it
  Put(std::string(28, 'M') + ".Plr", Nam(u"Max"));   // 32 units: one too many
  Put(std::string(32, 'L') + ".Plr", Nam(u"Long"));  // 36 units: too long a file name
  symlink("/nonexistent/zb", (players + "/dead.plr").c_str());
  Load();
  ASSERT_EQ(PLR_Count(), 7);
  EXPECT_EQ(Name(0), u"Short");
  EXPECT_EQ(Name(1), u"Ann");
  EXPECT_EQ(Name(2), u"ANN");
  EXPECT_EQ(Name(3), u"blank");
  EXPECT_EQ(Name(4), u"Bob");
  EXPECT_EQ(Name(5), u"Day");
  EXPECT_EQ(Name(6), u"evil");
  EXPECT_EQ(PLR_Find(u"ann"), PLR_Get(1));
  EXPECT_EQ(PLR_Current(), PLR_Get(0));  // no CurrentPlayer yet: the first, and it is stored
  std::string stored;
  ASSERT_TRUE(PLAT_RegGetString("CurrentPlayer", &stored));
  EXPECT_EQ(stored, "5 83 104 111 114 116");

  // Saving writes each profile over its own file and nowhere else.
  PLR_Get(4)->mute = 1;
  ASSERT_TRUE(PLR_WriteFile(PLR_Get(4)));
  ASSERT_TRUE(PLR_WriteFile(PLR_Get(6)));
  EXPECT_FALSE(Has("Bob.Plr"));
  EXPECT_NE(Scrambled(ReadFile(players + "/bob.PLR")).find(" MUTE t"), std::string::npos);
  EXPECT_NE(Scrambled(ReadFile(players + "/evil.Plr")).find("NAM \"\"101 118 105 108 \""), std::string::npos);
  EXPECT_FALSE(Has("../../x.Plr"));
  EXPECT_TRUE(Has("Cy.Plr.tmpAb12Cd"));
}

// A profile file without a name item is still a profile: it takes its file's name and
// is saved back over the same file, now with the name.
TEST_F(ProfileTest, FileWithoutANameItemTakesTheFileName) {
  Put("Zed.plr", " VER 1 MUTE t");
  const std::string log = LoadWithLog();
  ASSERT_EQ(PLR_Count(), 1);
  EXPECT_EQ(Name(0), u"Zed");
  EXPECT_EQ(PLR_Get(0)->mute, 1);
  EXPECT_NE(log.find("PLR_LoadAll : Zed.plr holds no name; the profile takes the file's name"), std::string::npos)
      << log;
  ASSERT_TRUE(PLR_WriteFile(PLR_Get(0)));
  EXPECT_NE(Scrambled(ReadFile(players + "/Zed.plr")).find("NAM \"\"90 101 100 \""), std::string::npos);
}

// Names a player may type that look like the atomic writer's temporary files are
// profiles like any other: only the writer's own pattern is a leftover.
TEST_F(ProfileTest, TypedNamesThatLookLikeTemporariesStayProfiles) {
  Put("A.plr.tmp.Plr", Nam(u"A.plr.tmp"));
  Put("Mix.Plr.tmpABC123.Plr", Nam(u"Mix.Plr.tmpABC123"));
  Put("Ann.Plr.tmpAb12Cd", Nam(u"Ann"));  // left by an interrupted save
  const std::string log = LoadWithLog();
  ASSERT_EQ(PLR_Count(), 2);
  EXPECT_EQ(Name(0), u"A.plr.tmp");
  EXPECT_EQ(Name(1), u"Mix.Plr.tmpABC123");
  EXPECT_NE(log.find("PLR_LoadAll : Skipping leftover file Ann.Plr.tmpAb12Cd"), std::string::npos) << log;
  EXPECT_EQ(log.find("Skipping leftover file A"), log.find("Skipping leftover file Ann")) << log;
}

// What the loader changes or leaves is said in the log, one line each.
TEST_F(ProfileTest, LoaderLogsReplacedAndCutNamesAndUnreadProfiles) {
  Put("a.Plr", Nam(u"../../x"));
  Put("b.Plr", Nam(std::u16string(40, u'x')));
  for (char c = 'c'; c <= 'i'; c++) Put(std::string(1, c) + ".Plr", Nam(U16(std::string(1, c) + "x")));
  const std::string log = LoadWithLog();
  ASSERT_EQ(PLR_Count(), 7);
  EXPECT_EQ(Name(0), u"a");
  EXPECT_EQ(Name(1), std::u16string(31, u'x'));
  const char* lines[] = {
      "PLR_LoadAll : a.Plr holds a name that cannot name a file; the profile takes the file's name",
      "PLR_ReadFile : a name of 40 units cut to 31 in ",
      "PLR_LoadAll : 2 profile files beyond the first 7 left unread",
  };
  for (const char* line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(ProfileTest, BeyondSevenTheRestStayUntouchedAndCountAsTaken) {
  for (char c = 'A'; c <= 'H'; c++) Put(std::string(1, c) + "x.Plr", Nam(U16(std::string(1, c) + "x")));
  std::string eighth = ReadFile(players + "/Hx.Plr");
  Load();
  ASSERT_EQ(PLR_Count(), 7);
  EXPECT_EQ(Name(6), u"Gx");
  EXPECT_EQ(PLR_Add(), nullptr);
  EXPECT_TRUE(PLR_NameInUse(u"HX", nullptr));  // its file is there though not loaded
  EXPECT_FALSE(PLR_NameInUse(u"Ix", nullptr));
  EXPECT_EQ(ReadFile(players + "/Hx.Plr"), eighth);
}

TEST_F(ProfileTest, CurrentPlayerKeepsALongCyrillicName) {
  std::u16string name(31, u'Щ');
  REG_SetWString("CurrentPlayer", name.c_str());
  Put("a1.Plr", Nam(u"First"));
  Put("a2.Plr", Nam(name));
  Load();
  ASSERT_NE(PLR_Current(), nullptr);
  EXPECT_EQ(std::u16string(PLR_Current()->name), name);
}

// Choosing a player brings back that player's own MP3 settings.
TEST_F(ProfileTest, ApplyingAProfileReadsItsMp3Settings) {
  const AppHooks savedHooks = g_AppHooks;
  const Mp3PlayerState savedMp3 = *MP3_State();
  const f32 effects = SND_EffectsVolume(), music = SND_MusicVolume();
  const bool muted = SND_IsMuted();
  g_AppHooks.profileName = PLR_CurrentName;
  g_AppHooks.profileFolder = PLR_FolderPath;
  Put("a1.Plr", Nam(u"First"));
  Load();
  PLR_SetCurrent(PLR_Find(u"First"));
  Mp3PlayerState* mp3 = MP3_State();
  mp3->playing = 0;
  mp3->random = 1;
  MP3_SaveSettings();  // the player's file: random order
  mp3->random = 0;
  PLR_ApplySettings();
  EXPECT_EQ(mp3->random, 1);
  MP3_Stop();
  *MP3_State() = savedMp3;
  g_AppHooks = savedHooks;
  SND_SetMute(muted);
  SND_SetEffectsVolume(effects);
  SND_SetMusicVolume(music);
}

// A new player starts with effects at 0.8 and music at 0.6.
TEST_F(ProfileTest, NewProfileHasTheDefaultVolumes) {
  PlayerProfile* p = PLR_Add();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->effectsVolume, 0.8f);
  EXPECT_EQ(p->musicVolume, 0.6f);
  EXPECT_EQ(p->version, 1u);
}

// The player chosen is the one the next start opens with.
TEST_F(ProfileTest, ChoosingAPlayerRemembersIt) {
  Put("a1.Plr", Nam(u"First"));
  Put("a2.Plr", Nam(u"Second"));
  Load();
  for (const char16_t* name : {u"Second", u"First"}) {
    PLR_SetCurrent(PLR_Find(name));
    char16_t value[64] = {};
    ASSERT_TRUE(REG_GetWString("CurrentPlayer", value, sizeof value));
    EXPECT_EQ(std::u16string(value), name);
  }
}

TEST_F(ProfileTest, NamesCompareWithoutCaseInThreeScripts) {
  struct { std::u16string a, b; bool same; } cases[] = {
      {u"ann", u"ANN", true}, {u"Éva", u"éVA", true}, {u"Жанна", u"жАННА", true},
      {u"Ёжик", u"ёжик", true}, {u"Ann", u"Anna", false}, {u"×", u"÷", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PLR_SameName(c.a.c_str(), c.b.c_str()), c.same);
  struct { std::u16string in, out; } trims[] = {{u"   ", u""}, {u"Bob ", u"Bob"}, {u"  A b ", u"A b"}};
  for (const auto& t : trims) {
    char16_t buf[PLR_NAME_SIZE];
    STR16_Copy(buf, PLR_NAME_SIZE, t.in.c_str());
    PLR_TrimName(buf);
    EXPECT_EQ(std::u16string(buf), t.out);
  }
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"a:b", u"a\tb", u"a*"})
    EXPECT_FALSE(PLR_NameUsable(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
  EXPECT_TRUE(PLR_NameUsable(u"Ann-Marie 2"));
}

TEST_F(ProfileTest, ProfileBeingCreatedIsNeverWritten) {
  Put("Ann.Plr", Nam(u"Ann"));
  Load();
  PlayerProfile* ann = PLR_Current();
  PlayerProfile* fresh = PLR_Add();
  STR16_Copy(fresh->name, PLR_NAME_SIZE, u"Bob");
  PLR_SetCreating(fresh);
  PLR_SetCurrent(fresh);
  EXPECT_FALSE(PLR_WriteFile(nullptr));
  EXPECT_TRUE(APP_SaveAll());  // nothing to save is no failure
  EXPECT_EQ(PLR_CurrentName(), nullptr);  // and no MP3 file for it either
  EXPECT_FALSE(Has("Bob.Plr"));
  PLR_SetCreating(nullptr);
  PLR_SetCurrent(ann);
  ASSERT_TRUE(APP_SaveAll());
  EXPECT_EQ(std::u16string(PLR_CurrentName()), u"Ann");
}

TEST_F(ProfileTest, FailedSaveIsReported) {
  Put("Ann.Plr", Nam(u"Ann"));
  Load();
  TempDir::Remove(players);  // the folder went away under the game
  WriteFile(players, "a file where the folder was");
  EXPECT_FALSE(PLR_WriteFile(nullptr));
  EXPECT_FALSE(APP_SaveAll());
}

TEST_F(ProfileTest, RemoveDeletesBothFilesAndKeepsTheOrder) {
  Put("a.Plr", Nam(u"Ann"));
  Put("b.Plr", Nam(u"Bob"));
  Put("b.Mp3", " RANDOM t");
  Put("c.Plr", Nam(u"Cy"));
  Load();
  PLR_Remove(PLR_Get(1), true);
  EXPECT_EQ(PLR_Count(), 2);
  EXPECT_EQ(Name(0), u"Ann");
  EXPECT_EQ(Name(1), u"Cy");
  EXPECT_EQ(PLR_Current(), nullptr);
  EXPECT_FALSE(Has("b.Plr"));
  EXPECT_FALSE(Has("b.Mp3"));
  EXPECT_TRUE(Has("a.Plr"));
  PLR_Remove(PLR_Get(0), false);  // without its file
  EXPECT_TRUE(Has("a.Plr"));
}

TEST_F(ProfileTest, CompletionInZeroMovesCountsAndBestKeepsTheFewest) {
  PlayerProfile p = {};
  EXPECT_TRUE(PLR_RecordCompletion(&p, 1, 3, 0));
  EXPECT_TRUE(PLR_IsCompleted(&p, 1, 3));
  EXPECT_EQ(PLR_CompletedCount(&p), 1);
  EXPECT_FALSE(PLR_RecordCompletion(&p, 1, 3, 5));
  EXPECT_EQ(p.best[1][3], 0);
  EXPECT_TRUE(PLR_RecordCompletion(&p, 0, 9, 20));
  EXPECT_FALSE(PLR_RecordCompletion(&p, 0, 9, 14));
  EXPECT_EQ(p.best[0][9], 14);
  p.completed[0][50] = 1;  // beyond the Tutorial's ten levels: not counted
  EXPECT_EQ(PLR_CompletedCount(&p), 2);
  EXPECT_FALSE(PLR_RecordCompletion(&p, 4, 0, 1));
  EXPECT_FALSE(PLR_IsCompleted(&p, 0, 100));
}

// Choosing a player brings back that player's sound: mute and both volumes.
TEST_F(ProfileTest, ApplyingAProfileSetsItsSound) {
  const f32 effects = SND_EffectsVolume(), music = SND_MusicVolume();
  const bool muted = SND_IsMuted();
  for (u8 mute : {1, 0}) {
    PlayerProfile* p = PLR_Add();
    ASSERT_NE(p, nullptr);
    p->mute = mute;
    p->effectsVolume = mute ? 0.3f : 0.7f;
    p->musicVolume = mute ? 0.2f : 0.9f;
    PLR_SetCurrent(p);
    SND_SetMute(!mute);
    PLR_ApplySettings();
    EXPECT_EQ(SND_IsMuted(), mute == 1);
    EXPECT_EQ(SND_EffectsVolume(), p->effectsVolume);
    EXPECT_EQ(SND_MusicVolume(), p->musicVolume);
  }
  SND_SetMute(muted);
  SND_SetEffectsVolume(effects);
  SND_SetMusicVolume(music);
}

}  // namespace
