// Options opened from the main menu or from the pause page, each from its own start
// whose saved display size the desktop (the offscreen one, 1024x768) cannot show,
// windowed and full screen; a saved size that fits is the control. The visit clicks
// one control and leaves with Done; the clicks that follow only land when the run is
// back on the page it came from and the pointer still maps to what is drawn. What
// Settings.txt keeps is the size chosen on the page, or the saved one when the size
// was left alone.
#include "support/e2e_harness.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

enum class From { Menu, Pause };

struct Visit {
  From from;
  int windowed, width, height;  // saved before the start
  const char* click;            // the control clicked on the Options page
  const char* profileHas;       // what the click leaves in the profile, if anything
  int keptWidth, keptHeight;    // the size Settings.txt holds at the end
};

std::string Name(const Visit& v) {
  return std::string(v.from == From::Menu ? "Menu" : "Pause") + (v.windowed ? "Windowed" : "FullScreen") +
         std::to_string(v.width) + "x" + std::to_string(v.height) + "_" + v.click;
}
void PrintTo(const Visit& v, std::ostream* os) { *os << Name(v); }

class OptionsRun : public RunTest, public testing::WithParamInterface<Visit> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    CopyBuiltArchives();
  }
};

std::string Unscrambled(std::string s) {
  if (!s.empty() && ((unsigned char)s[0] & 0x80))
    for (char& c : s) c = (char)(c ^ 0xA7);
  return s;
}

TEST_P(OptionsRun, OptionsChangeASettingLeadBackAndKeepTheChosenSize) {
  const Visit v = GetParam();
  // A player who has finished the first tutorial level, so Play leads to the map, with
  // the tips hidden, so the level opens without them.
  std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS t HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
  for (int m = 0; m < 4; m++) {
    plr += " 1";
    for (int i = 0; i < 100; i++) plr += (m == 0 && i == 0) ? " 99" : " 0";
  }
  fs::create_directories(DataDir() / "Players");
  std::ofstream(DataDir() / "Players" / "Zoe.Plr", std::ios::binary) << plr;
  WriteText(DataDir() / "Settings.txt", "#WINDOWED(" + std::to_string(v.windowed) + ")\r\n#WIDTH(" +
                                            std::to_string(v.width) + ")\r\n#HEIGHT(" + std::to_string(v.height) +
                                            ")\r\n");

  const std::string menu = "PAG_MAINMENU", options = "PAG_OPTIONS", pause = "PAG_PAUSE";
  Script s(StartupFrames());
  s.Line(130, "down left");  // skips the logo
  s.Line(131, "up left");
  if (v.from == From::Pause) {
    s.Click(At(menu, "play"));  // to the map
    s.Wait(20);
    s.Click(At("PAG_MAP", "pic1"));  // an Easy level
    s.Wait(90);
    s.Key("Escape");
    s.Click(At(pause, "options"));
  } else {
    s.Click(At(menu, "options"));
  }
  s.Wait(10);
  s.Shot(root / "options.png");
  s.Click(At(options, v.click), 40);  // room for a mode change
  s.Click(At(options, "done"));
  if (v.from == From::Pause) {
    s.Click(At(pause, "menu"));  // back on the pause page: to the main menu
    s.Wait(20);
    s.Click(At(menu, "players"));
  } else {
    s.Click(At(menu, "play"));  // back on the main menu: to the map
  }
  s.Wait(20);
  s.Close();

  RunResult r = Run(s.Text());
  ASSERT_TRUE(r.exited && r.status == 0) << r.stderrText;
  ExpectNoSanitizerReport(r);
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  // Each page in turn: the page the run came from after Options, and where its next
  // click leads.
  std::vector<const char*> pages = {"PAG_OPTIONS", "PAG_MAP"};
  if (v.from == From::Pause) pages = {"PAG_MAP", "PAG_PAUSE", "PAG_OPTIONS", "PAG_PAUSE", "PAG_PISELECT"};
  size_t at = 0;
  for (const char* page : pages) {
    at = log.find(std::string("Loading Page : ") + page, at);
    ASSERT_NE(at, std::string::npos) << page << " not loaded in order\n" << log;
    at++;
  }
  EXPECT_NE(log.find("// Closing Log"), std::string::npos);

  if (v.profileHas) {
    const std::string zoe = Unscrambled(ReadText(DataDir() / "Players" / "Zoe.Plr"));
    EXPECT_NE(zoe.find(v.profileHas), std::string::npos) << zoe.substr(0, 120);
  }
  EXPECT_EQ(ReadText(DataDir() / "Settings.txt"), "#WINDOWED(" + std::to_string(v.windowed) + ")\r\n#WIDTH(" +
                                                      std::to_string(v.keptWidth) + ")\r\n#HEIGHT(" +
                                                      std::to_string(v.keptHeight) + ")\r\n");
  ExpectNotBlank(root / "options.png", 800, 600);
}

INSTANTIATE_TEST_SUITE_P(
    SavedSizes, OptionsRun,
    testing::Values(Visit{From::Menu, 0, 1600, 1200, "mute", " MUTE t", 1600, 1200},
                    Visit{From::Menu, 1, 1600, 1200, "mute", " MUTE t", 1600, 1200},
                    Visit{From::Menu, 1, 800, 600, "mute", " MUTE t", 800, 600},
                    Visit{From::Menu, 1, 1600, 1200, "high", nullptr, 1024, 768},
                    Visit{From::Pause, 0, 1600, 1200, "hui", " HUI t", 1600, 1200},
                    Visit{From::Pause, 1, 1600, 1200, "hui", " HUI t", 1600, 1200},
                    Visit{From::Pause, 0, 800, 600, "hui", " HUI t", 800, 600},
                    Visit{From::Pause, 1, 1600, 1200, "high", nullptr, 1024, 768}),
    [](const testing::TestParamInfo<Visit>& i) { return Name(i.param); });

}  // namespace
