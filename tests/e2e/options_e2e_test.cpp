// Options opened from the main menu and from the pause page, after a start whose saved
// display size the desktop (the offscreen one, 1024x768) cannot show, windowed and full
// screen; a saved size that fits is the control. Each visit changes one setting with a
// click on its control and leaves with Done; the clicks that follow only land when the
// run is back on the page it came from and the pointer still maps to what is drawn.
#include "support/e2e_harness.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

using namespace e2e;

struct SavedMode {
  int windowed, width, height;
};

class OptionsRun : public RunTest, public testing::WithParamInterface<SavedMode> {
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

TEST_P(OptionsRun, OptionsFromTheMenuAndThePauseChangeASettingAndLeadBack) {
  const SavedMode mode = GetParam();
  // A player who has finished the first tutorial level, so Play leads to the map, with
  // the tips hidden, so the level opens without them.
  std::string plr = " VER 1 PUB 0 NAM \"\"90 111 101 \" HTIPS t HUI f VOLS 0.600000 0.800000 MUTE f PROGRESS";
  for (int m = 0; m < 4; m++) {
    plr += " 1";
    for (int i = 0; i < 100; i++) plr += (m == 0 && i == 0) ? " 99" : " 0";
  }
  fs::create_directories(DataDir() / "Players");
  std::ofstream(DataDir() / "Players" / "Zoe.Plr", std::ios::binary) << plr;
  WriteText(DataDir() / "Settings.txt", "#WINDOWED(" + std::to_string(mode.windowed) + ")\r\n#WIDTH(" +
                                            std::to_string(mode.width) + ")\r\n#HEIGHT(" +
                                            std::to_string(mode.height) + ")\r\n");

  const std::string menu = "PAG_MAINMENU", options = "PAG_OPTIONS", pause = "PAG_PAUSE";
  Script s(StartupFrames());
  s.Line(130, "down left");  // skips the logo
  s.Line(131, "up left");
  s.Click(At(menu, "options"));
  s.Wait(10);
  s.Shot(root / "options_menu.png");
  s.Click(At(options, "mute"));
  s.Click(At(options, "done"));
  s.Click(At(menu, "play"));  // back on the main menu: to the map
  s.Wait(20);
  s.Click(At("PAG_MAP", "pic1"));  // an Easy level
  s.Wait(90);
  s.Key("Escape");
  s.Click(At(pause, "options"));
  s.Wait(10);
  s.Shot(root / "options_pause.png");
  s.Click(At(options, "hui"));
  s.Click(At(options, "done"));
  s.Click(At(pause, "menu"));  // back on the pause page: to the main menu
  s.Wait(20);
  s.Click(At(menu, "players"));
  s.Wait(10);
  s.Close();

  RunResult r = Run(s.Text());
  ASSERT_TRUE(r.exited && r.status == 0) << r.stderrText;
  const std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  // Each page in turn: the map after the menu's Options, the main menu's players page
  // after the pause's Options.
  size_t at = 0;
  for (const char* page : {"PAG_OPTIONS", "PAG_MAP", "PAG_PAUSE", "PAG_PISELECT"}) {
    at = log.find(std::string("Loading Page : ") + page, at);
    ASSERT_NE(at, std::string::npos) << page << " not loaded in order\n" << log;
  }
  EXPECT_NE(log.find("// Closing Log"), std::string::npos);

  const std::string zoe = Unscrambled(ReadText(DataDir() / "Players" / "Zoe.Plr"));
  EXPECT_NE(zoe.find(" MUTE t"), std::string::npos) << zoe.substr(0, 120);
  EXPECT_NE(zoe.find(" HUI t"), std::string::npos) << zoe.substr(0, 120);
  // What Options saves is the mode the game shows.
  const std::string settings = ReadText(DataDir() / "Settings.txt");
  EXPECT_NE(settings.find("#WINDOWED(" + std::to_string(mode.windowed) + ")"), std::string::npos) << settings;
  EXPECT_NE(settings.find("#WIDTH(800)"), std::string::npos) << settings;
  EXPECT_NE(settings.find("#HEIGHT(600)"), std::string::npos) << settings;
  ExpectNotBlank(root / "options_menu.png", 800, 600);
  ExpectNotBlank(root / "options_pause.png", 800, 600);
}

INSTANTIATE_TEST_SUITE_P(SavedSizes, OptionsRun,
                         testing::Values(SavedMode{0, 1600, 1200}, SavedMode{1, 1600, 1200}, SavedMode{0, 800, 600},
                                         SavedMode{1, 800, 600}),
                         [](const testing::TestParamInfo<SavedMode>& i) {
                           return std::string(i.param.windowed ? "Windowed" : "FullScreen") +
                                  std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
