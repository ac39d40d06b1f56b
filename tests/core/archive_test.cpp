#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/archive.h"
#include "core/archive_write.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "core/memory.h"
#include "core_test_util.h"
#include "support/app_state.h"

namespace {

class Archives : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    cwd = new ScopedCwd(install.path());
    APP_InitPaths("Zembricks");
    g_App.quit = 0;
  }
  void TearDown() override {
    LMO_ResetCurrent();
    LOG_Close(false);
    delete cwd;
  }

  void Make(const std::string& name, std::vector<LmoSource> entries, bool withId = true) {
    if (withId) entries.insert(entries.begin(), GameIdEntry());
    std::string error;
    ASSERT_TRUE(LMOW_Write((install / name).c_str(), entries, &error)) << error;
  }
  // Overwrites bytes of a written archive; header bytes are scrambled as stored.
  void Patch(const std::string& name, size_t at, const std::vector<u8>& bytes, bool header = false) {
    std::string file = ReadFile(install / name);
    for (size_t i = 0; i < bytes.size(); ++i) {
      u8 b = bytes[i];
      if (header) b ^= LMO_HEADER_KEY[(at + i) % 8];
      file[at + i] = static_cast<char>(b);
    }
    WriteFile(install / name, file);
  }
  std::string Log() {
    LOG_Close(false);
    return ReadFile(data / "Ostlewick/Zembricks/Log.txt");
  }
  static std::vector<u8> U32(u32 v) {
    return {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
  }

  ScopedAppPaths appPaths;  // first made, last ended
  TempDir install, data;
  ScopedCwd* cwd = nullptr;
};

TEST_F(Archives, RegistersTheMainArchiveAndLoadsContentById) {
  Make("Zembricks.lmo", {LMOW_FromText("TXT_HELLO", "hello"), LMOW_FromText("TEX_EMPTY", "")});
  ASSERT_TRUE(LMO_FindArchives("zemb"));  // the game id is compared without case
  ASSERT_EQ(LMO_ArchiveCount(), 1);
  EXPECT_TRUE(LMO_Archive(0)->isMain);
  EXPECT_TRUE(LMO_CIDExists("TXT_HELLO"));
  EXPECT_FALSE(LMO_CIDExists("txt_hello"));  // ids are compared byte for byte

  u8* data = LMO_LoadCID("TXT_HELLO", false);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "hello");
  EXPECT_EQ(g_Content.size, 5u);
  EXPECT_STREQ(g_Content.cid, "TXT_HELLO");

  ASSERT_NE(LMO_LoadCID("TEX_EMPTY", false), nullptr);
  EXPECT_EQ(g_Content.size, 0u);
  EXPECT_EQ(LMO_LoadCID("TXT_NONE", false), nullptr);
  EXPECT_STREQ(g_Content.cid, "CID_NULL");
}

TEST_F(Archives, NoArchiveAtAllIsNoError) {
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  EXPECT_EQ(LMO_ArchiveCount(), 0);
  EXPECT_TRUE(LMO_PreloadAll());
}

TEST_F(Archives, FileNamesThatRegister) {
  const std::string tooLong = std::string(60, 'n') + ".lmo";  // does not fit the record
  for (const std::string& name : {std::string("Data.LMO"), std::string("x.lmo"), std::string(".lmo"),
                                  std::string("notes.txt"), tooLong}) {
    Make(name, {});
  }
  WriteFile(install / "foolmo", "not an archive");  // ends in "lmo" but is no "*.lmo"
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  ASSERT_EQ(LMO_ArchiveCount(), 2);
  EXPECT_STREQ(LMO_Archive(0)->fileName, "Data.LMO");
  EXPECT_STREQ(LMO_Archive(1)->fileName, "x.lmo");
  EXPECT_FALSE(LMO_Archive(0)->isMain);
}

TEST_F(Archives, FirstRegisteredWinsAndOnlyTheMainArchiveIsPreloaded) {
  Make("Extra.lmo", {LMOW_FromText("TXT_BOTH", "extra"), LMOW_FromText("MTL_OTHER", "x")});
  Make("Zembricks.lmo", {LMOW_FromText("TXT_BOTH", "main"), LMOW_FromText("MTL_MAIN", "y")});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  EXPECT_STREQ(reinterpret_cast<char*>(LMO_LoadCID("TXT_BOTH", false)), "extra");
  ASSERT_TRUE(LMO_PreloadAll());
  // The material text was the last block handed over for keeps; the loader owns it
  // (the test stands in for it).
  ASSERT_TRUE(g_Content.keep);
  EXPECT_STREQ(g_Content.cid, "MTL_MAIN");
  u8* kept = g_Content.data;
  EXPECT_EQ(LMO_LoadCID("MTL_MAIN", true), nullptr);  // a second load for keeps finds nothing
  MEM_Free(kept, "test");
  u8* other = LMO_LoadCID("MTL_OTHER", true);
  ASSERT_NE(other, nullptr);
  MEM_Free(other, "test");
}

// What the preload hands on and draws, in order: loaders by id, the material parse,
// and one loading frame per counted entry as "bar <counter>/<total>".
std::vector<std::string> g_preload;

void Loaded(const char* cid, const void* keptBlock) {
  g_preload.push_back(cid);
  if (keptBlock) MEM_Free(const_cast<void*>(keptBlock), "test");  // the loader owns a kept block
}

TEST_F(Archives, PreloadGoesTypeByTypeAndTheBarCountsEveryRowOfAType) {
  // Directory order differs from the table's; "ZZZ" has no row and never counts.
  Make("Zembricks.lmo", {LMOW_FromText("BFM_M", "m"), LMOW_FromText("PUP_P", "p"), LMOW_FromText("LEV_L", "l"),
                         LMOW_FromText("ZZZ_OTHER", "z"), LMOW_FromText("TEX_T", "t"), LMOW_FromText("SND_S", "s"),
                         LMOW_FromText("PAN_N", "n"), LMOW_FromText("MTL_M", "m"), LMOW_FromText("VSH_V", "v"),
                         LMOW_FromText("PFX_F", "f"), LMOW_FromText("LVL_V", "v"), LMOW_FromText("PAG_P", "p")});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  const AppHooks savedHooks = g_AppHooks;
  g_AppHooks.loadingInit = [] { g_preload.push_back("init"); };
  g_AppHooks.loadingDraw = [](f32 progress) { g_preload.push_back("bar " + std::to_string(std::lround(progress * 13)) + "/13"); };
  LmoContentSink sink = {};
  sink.texture = [](const char* cid, const u8*, u32) { Loaded(cid, nullptr); return 1; };
  sink.material = [](const char* cid, const char* text) { Loaded(cid, text); return 1; };
  sink.sound = [](const char* cid, const u8* data, u32) { Loaded(cid, data); return 1; };
  sink.levelScene = [](const u8* data, u32) { Loaded("level scene", data); };
  sink.effect = [](const char* cid, const u8* data, u32) { Loaded(cid, data); return 1; };
  sink.animation = [](const char* cid, const u8* data, u32) { Loaded(cid, data); return 1; };
  sink.puppet = [](const char* cid, const u8* data) { Loaded(cid, data); return 0; };
  sink.mesh = [](const char* cid, u8* data, u32) { Loaded(cid, data); return 1; };
  sink.parseMaterials = [] { g_preload.push_back("parse materials"); };
  sink.logMaterials = [] { g_preload.push_back("log materials"); };
  LMO_SetContentSink(sink);
  g_preload.clear();

  const bool done = LMO_PreloadAll();
  LMO_SetContentSink(LmoContentSink{});
  g_AppHooks = savedHooks;
  EXPECT_TRUE(done);
  // 13 entries with the game id: "PUP" counts twice and "ZZZ" not at all.
  const std::vector<std::string> expected = {
      "init",     "TEX_T",    "bar 0/13", "bar 1/13",  "MTL_M",     "bar 2/13",        "SND_S",
      "bar 3/13", "parse materials",      "bar 4/13",  "level scene", "bar 5/13",      "bar 6/13",
      "PFX_F",    "bar 7/13", "bar 8/13", "PAN_N",     "bar 9/13",  "PUP_P",           "bar 10/13",
      "bar 11/13", "BFM_M",   "bar 12/13", "log materials"};
  EXPECT_EQ(g_preload, expected);
}

// Ids in no order, one of them twice: every id is found, the first of two equal ids
// in the directory wins, and ids between or beyond the stored ones are not found.
TEST_F(Archives, EveryIdIsFoundAndTheFirstOfEqualIdsWins) {
  std::vector<LmoSource> entries;
  for (int i = 40; i > 0; --i) entries.push_back(LMOW_FromText("TXT_" + std::to_string(i * 2), std::to_string(i)));
  // The writer refuses equal ids, so the copy is made equal in the stored directory (the
  // game id comes first, so this is directory entry 8, before the first "TXT_20").
  entries.insert(entries.begin() + 7, LMOW_FromText("TXT_2Q", "first"));
  Make("Zembricks.lmo", entries);
  Patch("Zembricks.lmo", LMO_HEADER_SIZE + 8 * LMO_ENTRY_SIZE + LMO_ENTRY_CID_AT + 5, {'0'});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  for (int i = 1; i <= 40; ++i) {
    const std::string id = "TXT_" + std::to_string(i * 2);
    u8* data = LMO_LoadCID(id.c_str(), false);
    ASSERT_NE(data, nullptr) << id;
    EXPECT_STREQ(reinterpret_cast<char*>(data), i == 10 ? "first" : std::to_string(i).c_str()) << id;
    EXPECT_FALSE(LMO_CIDExists(("TXT_" + std::to_string(i * 2 + 1)).c_str()));
  }
  for (const char* miss : {"", "TXT_", "TXT_0", "TXT_99", "TXT_800", "ZZZ"}) EXPECT_FALSE(LMO_CIDExists(miss)) << miss;
}

TEST_F(Archives, KeptBlocksAreHandedOverOnce) {
  Make("Zembricks.lmo", {LMOW_FromText("PFX_A", "effect")});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  u8* kept = LMO_LoadCID("PFX_A", true);
  ASSERT_NE(kept, nullptr);
  LMO_ResetCurrent();  // a kept block is not freed by the reset
  EXPECT_STREQ(reinterpret_cast<char*>(kept), "effect");
  EXPECT_EQ(LMO_LoadCID("PFX_A", true), nullptr);
  EXPECT_STREQ(g_Content.cid, "CID_NULL");
  EXPECT_EQ(g_Content.data, nullptr);
  LMO_ClearLoadedFlag("PFX_A");
  u8* again = LMO_LoadCID("PFX_A", true);
  ASSERT_NE(again, nullptr);
  MEM_Free(kept, "test");
  MEM_Free(again, "test");
}

TEST_F(Archives, StreamsOpenOnAnEntry) {
  Make("Zembricks.lmo", {LMOW_FromText("LEV_T01", "level text\r\n")});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  LMO_LoadCID("LEV_T01", false);  // a current block that the stream replaces
  FILE* f = LMO_OpenCID("LEV_T01", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(g_Content.size, 12u);
  EXPECT_EQ(g_Content.data, nullptr);
  char buf[32] = {};
  EXPECT_EQ(fread(buf, 1, g_Content.size, f), 12u);
  fclose(f);
  EXPECT_STREQ(buf, "level text\r\n");
  EXPECT_EQ(LMO_OpenCID("LEV_NONE", "r"), nullptr);
  EXPECT_NE(Log().find("LMO_OpenCID : Could Not Find The CID (LEV_NONE)"), std::string::npos);
}

TEST_F(Archives, OverlongIdIsCutAtItsThirtySecondByte) {
  Make("Zembricks.lmo", {LMOW_FromText("TXT_ID", "v")});
  // Fill the stored id with 32 letters and no NUL.
  Patch("Zembricks.lmo", LMO_HEADER_SIZE + LMO_ENTRY_SIZE + LMO_ENTRY_CID_AT, std::vector<u8>(32, 'A'));
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  EXPECT_TRUE(LMO_CIDExists(std::string(31, 'A').c_str()));
}

// Names that are not plain files, which even root cannot read as archives; a FIFO
// must not block the start-up (the child is killed after ten seconds).
TEST_F(Archives, ArchiveNamesThatAreNotPlainFilesAreSkipped) {
  const struct {
    const char* what;
    bool fifo;
  } cases[] = {{"a FIFO", true}, {"a folder", false}};
  Make("Zembricks.lmo", {});
  const std::string odd = install / "zz.lmo";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.fifo ? mkfifo(odd.c_str(), 0600) : mkdir(odd.c_str(), 0700), 0);
    EXPECT_EXIT(
        {
          alarm(10);
          bool ok = LMO_FindArchives("ZEMB");
          std::_Exit(ok && LMO_ArchiveCount() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    if (!HasFailure()) {  // safe to ask here too: the name is logged
      ASSERT_TRUE(LMO_FindArchives("ZEMB"));
      EXPECT_NE(Log().find("LMO : Skipping \"zz.lmo\""), std::string::npos);
    }
    TempDir::Remove(odd);
  }
  if (geteuid() != 0) {  // and a file without read permission
    Make("Zembricks.lmo", {});
    Make("Locked.lmo", {});
    chmod((install / "Locked.lmo").c_str(), 0);
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
    EXPECT_EQ(LMO_ArchiveCount(), 1);
    EXPECT_NE(Log().find("LMO : Skipping \"Locked.lmo\""), std::string::npos);
  }
}

// Archives that lie about their sizes, or belong to another game, are refused as
// invalid resources: no read past the file, the quit flag set, start-up stops.
TEST_F(Archives, DamagedArchivesAreRefused) {
  const size_t entry1 = LMO_HEADER_SIZE + LMO_ENTRY_SIZE;  // the entry after TXT_GAMEID
  struct Case {
    const char* what;
    size_t at;
    std::vector<u8> bytes;
    bool header;
    bool withId;
  } cases[] = {
      {"directory past the file", LMO_HEADER_DIRSIZE_AT, U32(1u << 30), true, true},
      {"directory smaller than its entries", LMO_HEADER_DIRSIZE_AT, U32(40), true, true},
      {"negative count", LMO_HEADER_COUNT_AT, U32(0xFFFFFFFF), true, true},
      {"count beyond the directory", LMO_HEADER_COUNT_AT, U32(1000), true, true},
      {"entry offset past the file", entry1 + LMO_ENTRY_OFFSET_AT, U32(0x7FFFFFF0), false, true},
      {"entry size past the file", entry1 + LMO_ENTRY_SIZEFIELD_AT, U32(100000), false, true},
      {"entry size that overflows", entry1 + LMO_ENTRY_SIZEFIELD_AT, U32(0xFFFFFFFF), false, true},
      {"no game id entry", 0, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_App.quit = 0;
    Make("Zembricks.lmo", {LMOW_FromText("TXT_DATA", "some data")}, c.withId);
    if (!c.bytes.empty()) Patch("Zembricks.lmo", c.at, c.bytes, c.header);
    EXPECT_FALSE(LMO_FindArchives("ZEMB"));
    EXPECT_EQ(LMO_ArchiveCount(), 0);
    EXPECT_TRUE(g_App.quit);
  }
  EXPECT_NE(Log().find("Get Latest Version : Invalid LMO Files Found : LM89"), std::string::npos);
}

TEST_F(Archives, GameIdMustNameThisGame) {
  const char* texts[] = {"#GAMEID OTHER", "GAMEID ZEMB", "#GAMEIDX ZEMB", "#GAMEID", ""};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    g_App.quit = 0;
    Make("Zembricks.lmo", {LMOW_FromText("TXT_GAMEID", text)}, false);
    EXPECT_FALSE(LMO_FindArchives("ZEMB"));
    EXPECT_TRUE(g_App.quit);
  }
  g_App.quit = 0;
  Make("Zembricks.lmo", {LMOW_FromText("TXT_GAMEID", "\r\n#gameid(zemb)\r\n")}, false);
  EXPECT_TRUE(LMO_FindArchives("ZEMB"));
}

// Fatal reports are shown once per run, so each runs in a child process.
using ArchivesDeathTest = Archives;

// A broken archive beside a good one: the report keeps its text and names the file.
TEST_F(ArchivesDeathTest, ABadHeaderIsAFatalReportNamingTheFile) {
  const struct {
    const char* what;
    bool written;  // by the archive writer, then its magic spoilt
    std::string bytes;
  } cases[] = {{"bad magic", true, ""},
               {"zero length", false, ""},
               {"garbage", false, "garbage that is no archive"},
               {"truncated header", false, "LMO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    APP_InitPaths("Zembricks");  // a fresh log for each case
    g_App.quit = 0;
    Make("Zembricks.lmo", {});
    if (c.written) {
      Make("Extra.lmo", {});
      Patch("Extra.lmo", 0, {'X'}, true);
    } else {
      WriteFile(install / "Extra.lmo", c.bytes);
    }
    EXPECT_EXIT(
        {
          bool ok = LMO_FindArchives("ZEMB");
          LOG_Close(false);
          _exit(!ok && g_App.quit && ERROR_FatalShown() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(Log().find("LMO file does not match EXE : Extra.lmo"), std::string::npos) << Log();
  }
}

TEST_F(ArchivesDeathTest, AnEleventhArchiveIsRefused) {
  for (int i = 0; i < 11; ++i) Make("A" + std::to_string(10 + i) + ".lmo", {});
  EXPECT_EXIT(
      {
        bool ok = LMO_FindArchives("ZEMB");
        LOG_Close(false);
        _exit(!ok && LMO_ArchiveCount() == 10 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(Log().find("LMO : Too many LMO files found !"), std::string::npos);
}

TEST_F(ArchivesDeathTest, StreamsAreNeverOpenedForWriting) {
  Make("Zembricks.lmo", {LMOW_FromText("PAG_MAIN", "page")});
  ASSERT_TRUE(LMO_FindArchives("ZEMB"));
  for (const char* mode : {"w", "WB", "r+", "a"}) {
    EXPECT_EXIT(
        {
          FILE* f = LMO_OpenCID("PAG_MAIN", mode);
          LOG_Close(false);
          _exit(!f && g_App.quit ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << mode;
  }
  EXPECT_NE(Log().find("LMO_OpenCID used with illegal permissions : PAG_MAIN"), std::string::npos);
  EXPECT_EQ(ReadFile(install / "Zembricks.lmo").size() > 0, true);
}

}  // namespace
