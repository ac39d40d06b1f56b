// The pause page over a level under way, frame by frame: where each of its buttons
// leads, that resuming leaves no click for the board, that the MP3 screen returns to
// the same paused level, that its options page writes the settings when it closes,
// when Escape or losing the focus pauses, and that the level's clock stands still while
// paused.
#include "core/config.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "platform/d3d/recording.h"
#include "platform/keys.h"
#include "screens/mp3screen.h"
#include "screens/options.h"
#include "screen_fixture.h"
#include "support/app_state.h"

namespace {

class PauseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    StartScene();
    MakeArchive({"PAG_PAUSE", "PAG_MAINMENU", "PAG_MAP", "PAG_HOWTOPLAY1", "PAG_MP3OPTIONS", "PAG_MP3BROWSE",
                 "PAG_OPTIONS"});
  }
  // A level under way, entered from the map: one red gem at (3, 2).
  void LevelUnderWay() {
    STATE_Set(STATE_MAP, false, true);
    STATE_Set(STATE_GAME, false, true);
    g_Screen.paused = g_Screen.resume = 0;
    GRID_Init();
    GRID_Play.complete = 0;
    ASSERT_NE(GRID_AddCube(3, 2, 1, 1, CT_RED), nullptr);
  }
  static bool GemStillThere() {
    const CellRecord* r = GRID_CellContent(3, 2);
    return r && r->type == CT_RED;
  }
  // Paused with Escape; the pause page is up after the next frame.
  void PauseWithEscape() {
    PressKey(VK_ESCAPE);
    ASSERT_EQ(g_Screen.paused, 1);
    Frame();
    ASSERT_NE(PAG_FindText("resume", 0), nullptr);
  }
};

TEST_F(PauseTest, EachButtonLeadsWhereItSays) {
  struct {
    const char* item;
    StateId state;
    u8 paused;
  } cases[] = {
      {"resume", STATE_GAME, 0}, {"menu", STATE_MAINMENU, 0}, {"map", STATE_MAP, 0},
      {"howto", STATE_HOWTOPLAY, 1}, {"mp3", STATE_MP3, 1},  {"options", STATE_GAME, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    LevelUnderWay();
    PauseWithEscape();
    Click(0, c.item);
    EXPECT_EQ(g_Screen.state, c.state);
    EXPECT_EQ(g_Screen.paused, c.paused);
    EXPECT_EQ(PAUSE_OptionsOpen(), std::string(c.item) == "options");
    PAUSE_Reset();
  }
}

// The board reads the button as held and pressed from the frame's mouse state: after
// Escape resumes, the button that was down when it did is not taken for a click.
TEST_F(PauseTest, ResumingLeavesNoClickForTheBoard) {
  LevelUnderWay();
  PauseWithEscape();
  g_Mouse.x = g_Mouse.y = 0.5f;
  g_Mouse.leftDown = g_Mouse.leftPressed = 1;
  PressKey(VK_ESCAPE);
  EXPECT_EQ(g_Screen.paused, 0);
  Frame();  // the button still down, as far as any new message says
  EXPECT_EQ(GRID_Input.held, 0);
  EXPECT_EQ(GRID_Input.pressed, 0);
  EXPECT_EQ(GRID_Input.paused, 0);
}

// The time taken shown at the end counts play only: frames spent on the pause page add
// nothing, even while the frame still carries game time.
TEST_F(PauseTest, TheLevelClockStandsStillWhilePaused) {
  LevelUnderWay();
  GRID_Play.elapsedTime = 0;
  Frames(30);
  EXPECT_NEAR(GRID_Play.elapsedTime, 0.5f, 0.001f);
  PauseWithEscape();
  const f32 atPause = GRID_Play.elapsedTime;
  Frames(60);
  EXPECT_EQ(GRID_Play.elapsedTime, atPause);
  PressKey(VK_ESCAPE);  // resume
  Frames(30);
  EXPECT_NEAR(GRID_Play.elapsedTime, atPause + 0.5f, 0.02f);
}

// How to play opened from the pause page starts on its first page, wherever it was left.
TEST_F(PauseTest, HowToPlayOpensOnItsFirstPage) {
  LevelUnderWay();
  g_GameScreen.howToPage = 1;
  PauseWithEscape();
  Click(0, "howto");
  ASSERT_EQ(g_Screen.state, STATE_HOWTOPLAY);
  Frame();
  EXPECT_STREQ(PAG_Slot(0)->name, "PAG_HOWTOPLAY1");
}

// The board sees the button held for as long as the player holds it, and pressed only
// in the frame it went down.
TEST_F(PauseTest, TheBoardSeesTheButtonAsItIsHeld) {
  LevelUnderWay();
  g_Mouse.x = g_Mouse.y = 0.5f;
  g_Mouse.leftDown = g_Mouse.leftPressed = 1;
  Frame();
  EXPECT_EQ(GRID_Input.held, 1);
  EXPECT_EQ(GRID_Input.pressed, 1);
  g_Mouse.leftPressed = 0;
  Frames(3);
  EXPECT_EQ(GRID_Input.held, 1);
  EXPECT_EQ(GRID_Input.pressed, 0);
  g_Mouse.leftDown = 0;
  Frame();
  EXPECT_EQ(GRID_Input.held, 0);
}

// Leaving the MP3 screen that the pause page opened goes back to the same level, still
// paused: the level is not started again.
TEST_F(PauseTest, MusicScreenReturnsToThePausedLevel) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "back");
    LevelUnderWay();
    PauseWithEscape();
    Click(0, "mp3");
    ASSERT_EQ(g_Screen.state, STATE_MP3);
    Frame();
    if (escape) PressKey(VK_ESCAPE);
    else Click(3, "back");
    EXPECT_EQ(g_Screen.state, STATE_GAME);
    EXPECT_EQ(g_Screen.paused, 1);
    EXPECT_TRUE(GemStillThere());
    Frame();
    EXPECT_NE(PAG_FindText("resume", 0), nullptr);  // the pause page again
  }
}

TEST_F(PauseTest, LosingTheFocusPausesOnlyAnUnfinishedLevel) {
  struct { u8 hasFocus, complete, paused; } cases[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    LevelUnderWay();
    GRID_Play.complete = c.complete;
    g_App.hasFocus = c.hasFocus;
    Frame();
    EXPECT_EQ(g_Screen.paused, c.paused) << "focus " << (int)c.hasFocus << ", complete " << (int)c.complete;
    g_Screen.paused = 0;
  }
}

// Closing the options page over the paused level, with its button or Escape, writes
// the settings and leaves the level paused: the size asked for on the page, or, left
// alone, the saved size that the start fitted to 800 x 600.
TEST_F(PauseTest, ClosingTheOptionsWritesTheSettings) {
  ScopedAppPaths paths;
  APP_ResetPaths();  // the data folder is the current one, this test's folder
  const DisplaySettings savedDisplay = g_Display;
  struct {
    bool escape;
    const char* click;
    const char* width;
  } cases[] = {{false, "high", "#WIDTH(1024)"}, {true, nullptr, "#WIDTH(1600)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escape ? "escape" : "done");
    WriteFile(folder / "Settings.txt", "#WINDOWED(1)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n");
    LevelUnderWay();
    PauseWithEscape();
    Click(0, "options");
    g_Display = {1, 800, 600, 0, 0};  // as the device fitted it
    Frame();
    ASSERT_NE(PAG_FindText("done", 0), nullptr);
    if (c.click) {
      Click(0, c.click);
      OPTIONS_ApplyDeferred();  // as the main loop does once the frame is shown
    }
    if (c.escape) PressKey(VK_ESCAPE);
    else Click(0, "done");
    EXPECT_FALSE(PAUSE_OptionsOpen());
    EXPECT_EQ(g_Screen.paused, 1);
    const std::string written = ReadFile(folder / "Settings.txt");
    EXPECT_NE(written.find(c.width), std::string::npos) << written;
  }
  g_Display = savedDisplay;
}

TEST_F(PauseTest, EscapePausesOnlyAnUnfinishedLevel) {
  for (u8 complete : {0, 1}) {
    LevelUnderWay();
    GRID_Play.complete = complete;
    PressKey(VK_ESCAPE);
    EXPECT_EQ(g_Screen.paused, complete ? 0 : 1) << "complete " << (int)complete;
    g_Screen.paused = 0;
  }
}

// The paused level is dimmed under the pause page: a dark quad over the whole screen.
TEST_F(PauseTest, ThePausedLevelIsDimmed) {
  RecordingDevice dev;
  DEV_SetDeviceForTests(&dev);
  const DisplaySettings savedDisplay = g_Display;
  g_Display = {1, 800, 600, 0, 0};
  LevelUnderWay();
  for (u8 paused : {0, 1}) {
    g_Screen.paused = paused;
    dev.ClearLog();
    Frame();
    bool dimmed = false;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      ScreenVertex v[4];
      memcpy(v, c.data.data(), sizeof v);
      f32 x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (const ScreenVertex& p : v) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
      const u32 red = (v[0].diffuse >> 16) & 0xff;
      dimmed |= x0 <= 0.5f && y0 <= 0.5f && x1 >= 799.5f && y1 >= 599.5f && red == u32(255 * 0.2f);
    }
    EXPECT_EQ(dimmed, paused == 1) << "paused " << int(paused);
  }
  g_Display = savedDisplay;
  DEV_SetDeviceForTests(nullptr);
}

}  // namespace
