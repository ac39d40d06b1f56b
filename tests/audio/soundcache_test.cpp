// The Ogg Vorbis conversion cache in a fresh data folder.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "audio/soundcache.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log.h"
#include "platform/files.h"
#include "audio/sound_fixture.h"
#include "support/app_state.h"

namespace {

namespace fs = std::filesystem;

// Fixture that builds one Ogg stream per test and feeds it to the sound cache under a chosen id;
// the tests below expect 1000 frames of 16-bit mono, which decode to 2000 bytes.
struct Cache : SoundBank {
  void SetUp() override {
    SoundBank::SetUp();
    ogg = fixtures::MakeOgg(1000, 22050, 1, 440.0f);
    ASSERT_GT(ogg.size(), 100u);
  }
  // Returns the sample id, or 0 when the load is refused; the tests treat 0 as refusal.
  SampleId LoadOgg(const char* name) { return SND_Load(name, ogg.data(), (u32)ogg.size()); }
  // Tears the sound system down and starts it again, so the next load meets the cache files and
  // version file exactly as a new run would.
  void Restart() {
    SND_Reset();
    SND_Destroy();
    ASSERT_TRUE(SND_Init());
  }
  std::string Dat(const char* name) { return dir.path + "/Data/" + name + ".dat"; }
  std::vector<u8> ogg;
};

TEST_F(Cache, FirstRunConvertsIntoTheHeaderLayout) {
  const SampleId id = LoadOgg("SND_OGG");
  ASSERT_NE(0, id);
  EXPECT_FALSE(SND_IsSoundOff());
  const std::vector<u8> dat = fixtures::ReadFile(Dat("SND_OGG"));
  // 44 header bytes plus 1000 mono 16-bit frames at 2 bytes each, 44 + 2000 = 2044.
  ASSERT_EQ(2044u, dat.size());
  // Only four header fields are set and every other header byte stays zero: channels at 22, the
  // rate 22050 = 0x5622 stored low byte first at 24, 16 bits per sample at 34, and the data length
  // at 40.
  std::vector<u8> expected(44, 0);
  expected[22] = 1;
  expected[24] = 0x22;
  expected[25] = 0x56;
  expected[34] = 16;
  const u32 length = 2000;
  std::memcpy(&expected[40], &length, 4);
  EXPECT_EQ(expected, std::vector<u8>(dat.begin(), dat.begin() + 44));
  // The loaded size is 8 below the 2000 data bytes; the full-disk test below sees the same gap
  // (40000 - 8).
  EXPECT_EQ(1992u, SND_GetSample(id)->size);
  EXPECT_EQ(22050u, SND_GetSample(id)->rate);
  // No .bin or .dat.part file may be left beside the cache file once conversion is done.
  for (const auto& e : fs::directory_iterator(dir.path + "/Data")) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "SND_OGG.dat" || n == "Version.dat") << n;
  }
  EXPECT_EQ(std::vector<u8>({'1', '.', '0', '0', '.', '1'}), fixtures::ReadFile(dir.path + "/Data/Version.dat"));
}

TEST_F(Cache, SecondStartConvertsNothingAndDamagedFilesAreRebuilt) {
  ASSERT_NE(0, LoadOgg("SND_OGG"));
  // Mark an unused header byte: a conversion would put the zero back.
  std::vector<u8> dat = fixtures::ReadFile(Dat("SND_OGG"));
  dat[0] = 0x55;
  ASSERT_TRUE(fixtures::WriteFile(Dat("SND_OGG"), dat));
  Restart();
  // False means the version file matched, so existing cache files may be reused.
  EXPECT_FALSE(SND_CacheRebuild());
  ASSERT_NE(0, LoadOgg("SND_OGG"));
  // The marked byte survives, which proves the file was read back and not converted again.
  EXPECT_EQ(0x55, fixtures::ReadFile(Dat("SND_OGG"))[0]);

  // A file cut short by an interrupted run is converted again.
  dat.resize(1000);
  // The header still says 2000 data bytes but the file now has fewer, so the length check fails
  // and the file is rebuilt, putting the zero back at byte 0.
  ASSERT_TRUE(fixtures::WriteFile(Dat("SND_OGG"), dat));
  Restart();
  ASSERT_NE(0, LoadOgg("SND_OGG"));
  dat = fixtures::ReadFile(Dat("SND_OGG"));
  ASSERT_EQ(2044u, dat.size());
  EXPECT_EQ(0, dat[0]);

  // An older version file makes everything convert again, and is rewritten.
  dat[0] = 0x55;
  ASSERT_TRUE(fixtures::WriteFile(Dat("SND_OGG"), dat));
  // Version 1.00.0 differs from the expected 1.00.1, so the whole cache counts as stale.
  ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Data/Version.dat", {'1', '.', '0', '0', '.', '0'}));
  Restart();
  EXPECT_TRUE(SND_CacheRebuild());
  ASSERT_NE(0, LoadOgg("SND_OGG"));
  EXPECT_EQ(0, fixtures::ReadFile(Dat("SND_OGG"))[0]);
  EXPECT_EQ(std::vector<u8>({'1', '.', '0', '0', '.', '1'}), fixtures::ReadFile(dir.path + "/Data/Version.dat"));
}

// Ids of letters, digits and underscores up to 31 characters are accepted; 32 characters, empty
// ids, slashes, dots and spaces are refused.
TEST_F(Cache, OnlyPlainIdsNameCacheFiles) {
  const struct {
    const char* id;
    bool ok;
  } table[] = {{"SND_OGG", true}, {"snd_2", true}, {"../SND", false}, {"SND/X", false}, {"SND X", false},
               {"", false},       {"A234567890123456789012345678901", true},
               {"A2345678901234567890123456789012", false}};
  for (auto c : table) EXPECT_EQ(c.ok, SND_CacheableId(c.id)) << c.id;
  // A refused id fails only this load: sound stays on and nothing is written outside the Data
  // folder.
  EXPECT_EQ(0, LoadOgg("../SND_OGG"));
  EXPECT_FALSE(SND_IsSoundOff());
  EXPECT_FALSE(fs::exists(dir.path + "/SND_OGG.dat"));
}

TEST_F(Cache, PathsThatDoNotFitAreRefusedNotCut) {
  // An install folder so long that the cache paths of two ids differing only at the
  // end would be cut to one; the data home cannot be made, so data lives there.
  ScopedAppPaths appPaths;
  std::string install = dir.path;
  while (install.size() < 470) install += "/" + std::string(std::min<size_t>(100, 470 - install.size()), 'd');
  fs::create_directories(install);
  std::FILE* lmo = std::fopen((install + "/Zembricks.lmo").c_str(), "wb");
  ASSERT_NE(lmo, nullptr);
  std::fclose(lmo);
  // A plain file named "file" makes any folder below it impossible to create.
  std::FILE* blocker = std::fopen((dir.path + "/file").c_str(), "wb");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  const char* oldHome = std::getenv("XDG_DATA_HOME");
  std::string saved = oldHome ? oldHome : "";
  setenv("XDG_DATA_HOME", (dir.path + "/file/home").c_str(), 1);
  ASSERT_TRUE(PLAT_SetCurrentDir(install.c_str()));
  APP_InitPaths("Zembricks");
  // The variable is restored at once after the paths are set, so later tests see the old value.
  oldHome ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(PLAT_ToUtf8(APP_DataDir()), fs::canonical(install).string());
  SND_CheckCacheVersion();
  // 30 'A' plus one letter gives 31 characters, a valid id, so only the path length can cause the
  // refusals below.
  const std::string stem(30, 'A');
  EXPECT_EQ(0, LoadOgg((stem + "X").c_str()));
  EXPECT_EQ(0, LoadOgg((stem + "Y").c_str()));
  EXPECT_FALSE(SND_IsSoundOff());
  for (const auto& e : fs::directory_iterator(install + "/Data"))
    EXPECT_EQ(e.path().filename(), "Version.dat");  // nothing cached under a cut name
  LOG_Close(false);
}

// What stands where a cache file goes and is not a plain file is removed (a folder only
// when empty); what stays in the way leaves the sample decoded in memory for the run.
// Either way the sample loads, without a fatal report and without partial files.
TEST_F(Cache, EntriesInTheWayAreClearedOrTheSampleIsDecodedInMemory) {
  enum Kind { EMPTY_FOLDER, FULL_FOLDER, FIFO, DEAD_LINK, HARD_LINK };
  const struct {
    const char* what;
    const char* suffix;
    Kind kind;
    bool cached;
  } cases[] = {
      {"empty folder at the cache file", ".dat", EMPTY_FOLDER, true},
      {"folder with a file at the cache file", ".dat", FULL_FOLDER, false},
      {"FIFO at the cache file", ".dat", FIFO, true},
      {"dead symlink at the cache file", ".dat", DEAD_LINK, true},
      {"FIFO at the part file", ".dat.part", FIFO, true},
      {"folder with a file at the part file", ".dat.part", FULL_FOLDER, false},
      {"hard link at the part file", ".dat.part", HARD_LINK, true},
      {"empty folder at the ogg copy", ".bin", EMPTY_FOLDER, true},
      {"folder with a file at the ogg copy", ".bin", FULL_FOLDER, false},
      {"hard link at the ogg copy", ".bin", HARD_LINK, true},
  };
  const std::string base = dir.path + "/Data/SND_OGG", outside = dir.path + "/outside";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty Data folder and a fresh start, so no cache file or obstacle
    // carries over from the case before.
    fs::remove_all(dir.path + "/Data");
    Restart();
    // Clears the fatal flag so the check below reflects this case alone.
    ERROR_Reset();
    const std::string entry = base + c.suffix;
    if (c.kind == EMPTY_FOLDER || c.kind == FULL_FOLDER) fs::create_directory(entry);
    if (c.kind == FULL_FOLDER) ASSERT_TRUE(fixtures::WriteFile(entry + "/mine", {1}));
    if (c.kind == FIFO) ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);
    if (c.kind == DEAD_LINK) fs::create_symlink(dir.path + "/nowhere", entry);
    if (c.kind == HARD_LINK) {
      ASSERT_TRUE(fixtures::WriteFile(outside, {'k', 'e', 'e', 'p'}));
      fs::create_hard_link(outside, entry);
    }
    const SampleId id = LoadOgg("SND_OGG");
    ASSERT_NE(0, id);
    EXPECT_EQ(1992u, SND_GetSample(id)->size);
    EXPECT_FALSE(SND_IsSoundOff());
    EXPECT_FALSE(ERROR_FatalShown());
    // symlink_status keeps a link at the cache path from passing as a plain file.
    EXPECT_EQ(c.cached, fs::is_regular_file(fs::symlink_status(base + ".dat")));
    if (c.cached) EXPECT_EQ(2044u, fs::file_size(base + ".dat"));
    // Every partial file must be gone, except a full folder the case itself put there, which must
    // survive together with its contents.
    for (const char* partial : {".bin", ".dat.part"})
      EXPECT_TRUE(c.kind == FULL_FOLDER && c.suffix == std::string(partial) ? fs::is_directory(entry)
                                                                            : !fs::exists(fs::symlink_status(base + partial)))
          << partial;
    if (c.kind == FULL_FOLDER) EXPECT_TRUE(fs::exists(entry + "/mine"));
    // The outside file keeps its bytes, so the hard link was removed and never written through.
    if (c.kind == HARD_LINK) EXPECT_EQ(std::vector<u8>({'k', 'e', 'e', 'p'}), fixtures::ReadFile(outside));
  }
}

// A conversion cut short by a full disk leaves no partial file, and the sample is
// decoded in memory instead.
TEST_F(Cache, FailedConversionLeavesNoPartialFiles) {
  // 20000 mono frames decode to 40000 bytes, twice the size limit below.
  ogg = fixtures::MakeOgg(20000, 22050, 1, 440.0f);
  const rlim_t limit = 20000;  // the ogg copy fits, the decoded file does not
  ASSERT_LT(ogg.size(), limit);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default a write past RLIMIT_FSIZE raises SIGXFSZ and ends the process; ignoring it makes
  // the write fail instead.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
  struct rlimit small = old;
  small.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const SampleId id = LoadOgg("SND_FULL");
  // The limit and handler are put back before any ASSERT can return early, so a failure cannot
  // leave the small limit set for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  ASSERT_NE(0, id);
  EXPECT_EQ(40000u - 8, SND_GetSample(id)->size);
  EXPECT_FALSE(SND_IsSoundOff());
  EXPECT_FALSE(ERROR_FatalShown());
  for (const auto& e : fs::directory_iterator(dir.path + "/Data"))
    EXPECT_EQ(e.path().filename(), "Version.dat");
}

// A failed write of the cache's version file names the step that failed.
TEST_F(Cache, AFailedVersionWriteSaysWhatFailed) {
  const struct {
    const char* name;
    bool dataIsAFile;
    int (*syncFile)(int);
    const char* line;
  } cases[] = {
      {"the file's sync fails", false, [](int) { errno = EIO; return -1; }, "Could not write 'Data/Version.dat'."},
      {"a file stands where the folder goes", true, ::fsync, "Could not create the 'Data' directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path + "/Data");
    if (c.dataIsAFile) {
      ASSERT_TRUE(fixtures::WriteFile(dir.path + "/Data", {'x'}));
    }
    LOG_Create();
    // Swaps the sync hook for this case only and puts the standard one back before the log is
    // checked.
    PLAT_Sync.syncFile = c.syncFile;
    SND_CheckCacheVersion();
    PLAT_Sync.syncFile = ::fsync;
    LOG_Close(false);
    const std::vector<u8> bytes = fixtures::ReadFile(dir.path + "/Log.txt");
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    // Only the failing step is reported, never the other case's message.
    EXPECT_EQ(log.find(c.dataIsAFile ? "Could not write 'Data/" : "Could not create the 'Data'"), std::string::npos)
        << log;
    // Removes the Data file or folder so it does not get in the way of later tests.
    fs::remove_all(dir.path + "/Data");
  }
}

// The header is valid only when 44 bytes of it are given, the file size equals 44 plus the stored
// length, and 16 bits per sample are stored; here 44 + 2000 = 2044.
TEST(CacheHeader, LengthMustMatchTheFileSize) {
  std::vector<u8> h = fixtures::MakeWav({}, 22050, 1, 16);
  const u32 length = 2000;
  std::memcpy(&h[40], &length, 4);
  EXPECT_TRUE(SND_CacheHeaderValid(h.data(), 44, 2044));
  EXPECT_FALSE(SND_CacheHeaderValid(h.data(), 44, 1000));
  EXPECT_FALSE(SND_CacheHeaderValid(h.data(), 44, 3000));
  EXPECT_FALSE(SND_CacheHeaderValid(h.data(), 20, 2044));
  h[34] = 8;
  EXPECT_FALSE(SND_CacheHeaderValid(h.data(), 44, 2044));
}

TEST_F(Cache, StereoStreamDecodesInterleaved) {
  ogg = fixtures::MakeOgg(4410, 44100, 2, 440.0f);
  const SampleId id = LoadOgg("SND_STEREO");
  ASSERT_NE(0, id);
  const std::vector<u8> dat = fixtures::ReadFile(Dat("SND_STEREO"));
  // Two 16-bit channels make 4 bytes per frame: 44 + 4410 * 4 bytes.
  ASSERT_EQ(44u + 4410 * 4, dat.size());
  EXPECT_EQ(2, dat[22]);
  EXPECT_EQ(44100u, SND_GetSample(id)->rate);
  // Both channels carry the same sine.
  i16 l, r;
  // Frame 400 starts at 44 + 1600; the left sample comes first and the right sample 2 bytes after
  // it.
  std::memcpy(&l, &dat[44 + 400 * 4], 2);
  std::memcpy(&r, &dat[44 + 400 * 4 + 2], 2);
  EXPECT_EQ(l, r);
}

}  // namespace
