/*
 * Runs the lmopack command-line tool as a child process over manifests and archives in a temporary
 * folder, and judges it by its exit code, its captured output and the archive as read back through
 * LMOW_List. A manifest line pairs an entry id with a file path, relative or absolute, and blank
 * lines add no entry. The tests cover entry order and data offsets, refused manifests that leave
 * an existing archive untouched, the 4 GiB size limit, and --list refusing damaged or missing
 * archives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../core/core_test_util.h"
#include "core/archive_format.h"
#include "core/archive_write.h"

namespace {

const std::string kTool = std::string(ZB_BINARY_DIR) + "/tools/lmopack";

struct ToolRun {
  int code;
  std::string out;
};

// Both output streams go to out.txt, which is then read back; a child that did not exit normally
// yields code -1 rather than an exit status.
ToolRun Lmopack(const TempDir& dir, const std::string& args) {
  std::string out = dir / "out.txt";
  int status = std::system((kTool + " " + args + " >" + out + " 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
}

TEST(Lmopack, PacksAManifestInOrderAndListsIt) {
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  WriteFile(dir / "id.txt", "#GAMEID ZEMB\r\n");
  WriteFile(dir / "sub/a.bin", std::string("\0\1\2", 3));
  WriteFile(dir / "abs.txt", "absolute");
  WriteFile(dir / "m.txt", "TXT_GAMEID id.txt\r\nTEX_A sub/a.bin\n\nTXT_ABS " + (dir / "abs.txt") + "\n");
  ToolRun r = Lmopack(dir, dir / "m.txt" + " " + dir / "x.lmo");
  ASSERT_EQ(r.code, 0) << r.out;

  std::vector<LmoListed> listed;
  std::string error;
  ASSERT_TRUE(LMOW_List((dir / "x.lmo").c_str(), &listed, &error)) << error;
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].cid, "TXT_GAMEID");
  EXPECT_EQ(listed[1].cid, "TEX_A");
  EXPECT_EQ(listed[2].cid, "TXT_ABS");
  // With three entries, the first entry's data starts right after the header and the three table
  // entries.
  EXPECT_EQ(listed[0].offset, LMO_HEADER_SIZE + 3 * LMO_ENTRY_SIZE);
  EXPECT_EQ(listed[1].size, 3u);
  std::string archive = ReadFile(dir / "x.lmo");
  EXPECT_EQ(archive.substr(listed[2].offset, listed[2].size), "absolute");
  EXPECT_NE(archive.substr(0, 3), "LMO");  // the header is stored scrambled

  r = Lmopack(dir, "--list " + dir / "x.lmo");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("3 entries"), std::string::npos);
  EXPECT_NE(r.out.find("TEX_A"), std::string::npos);
}

TEST(Lmopack, RefusesBadManifestsAndKeepsTheOldArchive) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  WriteFile(dir / "x.lmo", "old");
  // Each case must fail with code 1 and a "lmopack: " message while x.lmo still holds "old", so
  // the tool may not overwrite the target before the whole manifest is accepted.
  const std::string cases[] = {
      "TXT_" + std::string(28, 'L') + " f\n",  // 32 characters
      "TXT_A f\nTXT_A f\n",                    // duplicate
      "CID_NULL f\n",
      "TXT_A missing\n",
      "TXT_A\n",
  };
  for (const std::string& manifest : cases) {
    SCOPED_TRACE(manifest);
    WriteFile(dir / "m.txt", manifest);
    ToolRun r = Lmopack(dir, dir / "m.txt" + " " + dir / "x.lmo");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("lmopack: "), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "x.lmo"), "old");
  }
  // The id limit is exact: "TXT_" plus 28 letters is refused, plus 27 is accepted.
  WriteFile(dir / "m.txt", "TXT_" + std::string(27, 'L') + " f\n");  // 31 characters fit
  EXPECT_EQ(Lmopack(dir, dir / "m.txt" + " " + dir / "x.lmo").code, 0);
  // Running with no arguments gives code 2, which is distinct from the code 1 a refused manifest
  // gives.
  EXPECT_EQ(Lmopack(dir, "").code, 2);
}

TEST(Lmopack, RefusesArchivesOfFourGigabytes) {
  TempDir dir;
  // Sparse files: nothing is written, the sizes alone exceed the format.
  for (const char* name : {"big1", "big2"}) {
    FILE* f = fopen((dir / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Each file is 0x80000000 bytes, which is 2 GiB, so the two together reach 4 GiB.
    ASSERT_EQ(ftruncate(fileno(f), 0x80000000LL), 0);
    fclose(f);
  }
  WriteFile(dir / "m.txt", "TEX_A big1\nTEX_B big2\n");
  ToolRun r = Lmopack(dir, dir / "m.txt" + " " + dir / "x.lmo");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("4 GiB"), std::string::npos);
  EXPECT_FALSE(Exists(dir / "x.lmo"));
}

TEST(Lmopack, ListRefusesDamagedArchives) {
  TempDir dir;
  WriteFile(dir / "short.lmo", "LM");
  std::string error;
  ASSERT_TRUE(LMOW_Write((dir / "ok.lmo").c_str(), {LMOW_FromText("TXT_A", "abc")}, &error));
  std::string cut = ReadFile(dir / "ok.lmo");
  // Dropping the last byte leaves the table pointing past the end of the file; foreign.lmo is 400
  // bytes without a valid header, and none.lmo is never created.
  WriteFile(dir / "cut.lmo", cut.substr(0, cut.size() - 1));
  WriteFile(dir / "foreign.lmo", std::string(400, 'z'));
  for (const char* name : {"short.lmo", "cut.lmo", "foreign.lmo", "none.lmo"}) {
    SCOPED_TRACE(name);
    ToolRun r = Lmopack(dir, "--list " + dir / name);
    EXPECT_EQ(r.code, 1);
  }
}

}  // namespace
