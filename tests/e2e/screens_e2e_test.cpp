// A whole scripted run from empty data and configuration folders: welcome, main menu,
// options, a second profile, the MP3 folder browser, quit; then a second run that goes
// straight to the main menu. Click positions come from the built pages, read with the
// game's own page reader.
#include "support/audio_fixtures.h"
#include "support/e2e_harness.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

using namespace e2e;

class ScreensRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    fs::create_directories(root / "home" / "Music");
    CopyBuiltArchives();
  }
  // The exit status, -1 when the game did not end by itself.
  int RunScript(const std::string& script) {
    RunResult r = Run(script);
    return r.exited ? r.status : -1;
  }
};

std::string Unscrambled(std::string s) {
  if (!s.empty() && ((unsigned char)s[0] & 0x80))
    for (char& c : s) c = (char)(c ^ 0xA7);
  return s;
}

TEST_F(ScreensRun, NewPlayerThroughMenusOptionsProfilesAndMp3ThenStraightToTheMenu) {
  for (const char* n : {"one.mp3", "two.mp3"})
    ASSERT_TRUE(fixtures::MakeMp3((root / "home" / "Music" / n).string(), 0.3f, 22050, 440.0f));

  const std::string welcome = "PAG_PIWELCOME", menu = "PAG_MAINMENU", options = "PAG_OPTIONS",
                    select = "PAG_PISELECT", create = "PAG_PICREATE", mp3 = "PAG_MP3OPTIONS",
                    browse = "PAG_MP3BROWSE";
  Script s(StartupFrames());
  s.Line(130, "down left");  // skips the logo
  s.Line(131, "up left");
  s.Shot(root / "welcome.png");
  s.Type("Ann");
  s.Click(At(welcome, "create"));
  s.Wait(10);
  s.Shot(root / "menu.png");
  s.Click(At(menu, "options"));
  s.Wait(10);
  s.Shot(root / "options.png");
  s.Click(At(options, "effects"));  // the middle of the slider: about half volume
  s.Click(At(options, "full"), 40);  // to a window
  s.Click(At(options, "full"), 40);  // and back to full screen
  s.Click(At(options, "done"));
  s.Click(At(menu, "players"));
  s.Click(At(select, "create"));
  s.Type("Bob");
  s.Key("Return");
  s.Click(At(menu, "players"));
  // Two names: the list's first line moves up by half a line.
  Point name = At(select, "name");
  const float step = ItemSizeY(select, "name") * 0.075f;
  s.Click({0.5f, name.y - step * 0.5f});  // Ann, the first line
  Point choose = At(select, "select");
  s.Click({choose.x, choose.y + step * 0.5f});
  s.Click(At(menu, "mp3"));
  s.Click(At(mp3, "browse"));
  s.DoubleClick(At(browse, "entry0"));  // the home drive
  s.DoubleClick(At(browse, "entry1"));  // "Music", after the way back
  s.Click(At(browse, "use"));
  s.Click(At(mp3, "back"));
  s.Click(At(menu, "quit"));
  s.Wait(30);
  s.Close();  // only reached when the quit did not work

  ASSERT_EQ(RunScript(s.Text()), 0) << ReadText(root / "stderr.txt");
  std::string log = Log();
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  EXPECT_NE(log.find("// Closing Log"), std::string::npos);

  fs::path players = DataDir() / "Players";
  std::string ann = ReadText(players / "Ann.Plr");
  ASSERT_FALSE(ann.empty());
  EXPECT_TRUE((unsigned char)ann[0] & 0x80) << "not scrambled";
  ann = Unscrambled(ann);
  for (const char* item : {" VER 1", " PUB 0", " NAM \"\"65 110 110 \"", " HTIPS f", " HUI f", " VOLS ", " MUTE f", " PROGRESS 0"})
    EXPECT_NE(ann.find(item), std::string::npos) << item << " in " << ann.substr(0, 120);
  float music = 0, effects = 0;
  ASSERT_EQ(sscanf(ann.c_str() + ann.find(" VOLS ") + 6, "%f %f", &music, &effects), 2);
  EXPECT_NEAR(music, 0.6f, 1e-5);
  EXPECT_NEAR(effects, 0.51f, 0.05f);  // moved from 0.8 by the slider
  EXPECT_FALSE(ReadText(players / "Bob.Plr").empty());
  std::string dir = " DIR \"\"";
  for (char c : (root / "home" / "Music").string()) dir += std::to_string((int)(unsigned char)c) + " ";
  std::string annMp3 = ReadText(players / "Ann.Mp3");
  EXPECT_NE(annMp3.find(dir + "\""), std::string::npos) << annMp3;
  EXPECT_NE(annMp3.find(" PLAYING"), std::string::npos) << annMp3;
  std::string registry = ReadText(ConfigDir() / "Registry.txt");
  EXPECT_NE(registry.find("CurrentPlayer\tsz\t3 65 110 110"), std::string::npos) << registry;
  std::string settings = ReadText(DataDir() / "Settings.txt");
  EXPECT_NE(settings.find("#WINDOWED(0)"), std::string::npos) << settings;

  ExpectStoredPicture(root / "welcome.png", "screens/welcome", 800 * 600 / 200);
  ExpectStoredPicture(root / "menu.png", "screens/mainmenu", 800 * 600 / 200);
  ExpectStoredPicture(root / "options.png", "screens/options", 800 * 600 / 200);

  // The second run remembers the player: straight to the main menu, greeting Ann.
  Script again(StartupFrames());
  again.Line(130, "down left");
  again.Line(131, "up left");
  again.Shot(root / "menu2.png");
  again.Close();
  ASSERT_EQ(RunScript(again.Text()), 0) << ReadText(root / "stderr.txt");
  log = Log();
  EXPECT_EQ(log.find("Loading Page : PAG_PI"), std::string::npos) << log;
  EXPECT_NE(log.find("Loading Page : PAG_MAINMENU"), std::string::npos);
  ExpectStoredPicture(root / "menu2.png", "screens/mainmenu_again", 800 * 600 / 200);
}

}  // namespace
