// The particle compiler: sources become effects the game's loader accepts; faulty
// sources are refused with their line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "../core/core_test_util.h"
#include "core/memory.h"
#include "graphics/particles.h"

namespace {

const std::string kPfxc = std::string(ZB_BINARY_DIR) + "/tools/pfxc";

struct PfxcRun {
  int code;
  std::string out;
};

// Writes the source to fx.txt and compiles it into fx.pfx, capturing both output streams in
// log.txt; a child that did not exit normally yields -1.
PfxcRun Compile(const TempDir& dir, const std::string& source) {
  WriteFile(dir / "fx.txt", source);
  const std::string log = dir / "log.txt";
  int status = std::system((kPfxc + " " + (dir / "fx.txt") + " " + (dir / "fx.pfx") + " >" + log + " 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
}

// An ER point is a time, a value and a random, so "0.5 6 8" gives times[1] = 0.5, v[0][1] = 6 and
// v[1][1] = 8. An EOD point is a time followed by three numbers, so the second point's last 2 is
// v[2][1].
const char kGood[] =
    "# two placements of one emitter\n"
    "PLACEMENT\n  DELAY 0.5\n  EMITTER 0\n  RGB 255 0 0\nEND\n"
    "PLACEMENT\n  REPEAT 2\n  INTERVAL 0.25\nEND\n"
    "EMITTER\n  TYPE Box\n  PTYPES 0\n  ER 0 3 4  0.5 6 8  1 3 4\n  EOD 0 1 1 1  1 2 2 2\nEND\n"
    "PTYPE\n  TEXTURE TEX_PFX_RED\n  PC0 0 1 1 1 1  1 1 1 1 0\n  CELL 0.5 0.5\n  FRAMES 0 3\nEND\n";

TEST(Pfxc, CompilesASourceTheLoaderAccepts) {
  TempDir dir;
  PfxcRun r = Compile(dir, kGood);
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string bytes = ReadFile(dir / "fx.pfx");
  EffectDefinition d;
  // why starts out pointing at an empty string, so the failure message prints even if PFX_Parse
  // leaves it unset.
  const char* why = "";
  ASSERT_TRUE(PFX_Parse(reinterpret_cast<const u8*>(bytes.data()), u32(bytes.size()), &d, &why)) << why;
  EXPECT_EQ(d.placementCount, 2);
  EXPECT_EQ(d.emitterCount, 1);
  EXPECT_EQ(d.typeCount, 1);
  EXPECT_EQ(d.placements[0].delay, 0.5f);
  EXPECT_EQ(d.placements[0].red, 255);
  EXPECT_EQ(d.placements[1].repeatCount, 2);
  EXPECT_EQ(d.emitters[0].type, PFX_SHAPE_BOX);
  ASSERT_EQ(d.emitters[0].er.count, 3);
  EXPECT_EQ(d.emitters[0].er.times[1], 0.5f);
  EXPECT_EQ(d.emitters[0].er.v[0][1], 6.0f);  // values
  EXPECT_EQ(d.emitters[0].er.v[1][1], 8.0f);  // randoms
  EXPECT_EQ(d.emitters[0].eod.v[2][1], 2.0f);
  EXPECT_EQ(d.types[0].lastFrame, 3);
  EXPECT_STREQ(d.types[0].texture, "TEX_PFX_RED");
  // The parsed definition's curve data is released here under the same tag it is freed with
  // elsewhere.
  MEM_Free(d.curveData, "PFX Curves");
}

TEST(Pfxc, RefusesFaultySources) {
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"unknown keyword", "EMITTER\n  PTYPES 0\n  SPEED 3\nEND\n"},
      {"missing END", "PTYPE\n  TEXTURE TEX_A\n"},
      {"a key short of numbers", "EMITTER\n  PTYPES 0\n  ER 0 1 1  1 1\nEND\nPTYPE\nEND\n"},
      {"missing particle type", "EMITTER\n  PTYPES 1\nEND\nPTYPE\nEND\n"},
      {"curve not ending at 1", "EMITTER\n  PTYPES 0\n  EV 0 1 1  0.5 1 1\nEND\nPTYPE\nEND\n"},
      {"placement of no emitter", "PLACEMENT\n  EMITTER 0\nEND\n"},
      {"not a number", "PLACEMENT\n  DELAY soon\nEND\n"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps an fx.pfx or a log from an earlier case from being read.
    TempDir dir;
    PfxcRun r = Compile(dir, c.source);
    EXPECT_NE(r.code, 0) << c.what;
    // Only a nonzero code is checked, together with a message that names the source file followed
    // by a colon, where the faulty line is reported.
    EXPECT_NE(r.out.find("fx.txt:"), std::string::npos) << c.what << ": " << r.out;
  }
}

}  // namespace
