// The options page's apply table: only a widget changed this frame acts, and a display
// change waits until the frame has been presented. Over the shipped page, each widget
// drives its own setting; leaving the screen writes the settings.
#include "audio/sound.h"
#include "core/app.h"
#include "core/config.h"
#include "platform/keys.h"
#include "screens/options.h"
#include "screens/profile.h"
#include "core/core_test_util.h"
#include "support/app_state.h"
#include "screen_fixture.h"
#include <gtest/gtest.h>
#include "screen_fixture.h"

namespace {

class OptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Applying saves the settings in the data folder, which is the current one until
    // the start-up search has run.
    ASSERT_TRUE(PLAT_SetCurrentDir(data.path().c_str()));
    PLR_ResetAll();
    savedDisplay = g_Display;
    savedApp = g_App;
    profile = PLR_Add();
    PLR_SetCurrent(profile);
  }
  void TearDown() override {
    OPTIONS_ApplyDeferred();
    OPTIONS_ReloadSettings();  // forgets what the test chose
    g_Display = savedDisplay;
    g_App = savedApp;
    PLR_ResetAll();
  }
  ScopedAppPaths appPaths;  // first made, last ended
  TempDir data;
  DisplaySettings savedDisplay;
  AppState savedApp;
  PlayerProfile* profile = nullptr;
};

// Leaving the screen, whichever way, writes "Settings.txt": a display box the player
// changed as chosen, the others as the file holds them, here a size that the start
// fitted to 800 x 600, or what a maximise saved meanwhile. Without a file, the mode in
// use.
using OptionsScreenTest = ScreenTest;

TEST_F(OptionsScreenTest, LeavingWritesTheChosenModeAndKeepsTheRest) {
  ScopedAppPaths paths;
  APP_ResetPaths();  // the data folder is the current one, this test's folder
  MakeArchive({"PAG_MAINMENU", "PAG_OPTIONS"});
  const DisplaySettings savedDisplay = g_Display;
  const std::string saved = "#WINDOWED(1)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n";
  struct Case {
    const char* name;
    bool haveFile;
    std::vector<const char*> clicks;
    bool maximised;  // the window maximised to full screen meanwhile, which saves at once
    bool escape;
    const char* written;
  } cases[] = {
      {"untouched, done", true, {}, false, false, "#WINDOWED(1)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n"},
      {"untouched, escape", true, {}, false, true, "#WINDOWED(1)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n"},
      {"higher resolution", true, {"high"}, false, true, "#WINDOWED(1)\r\n#WIDTH(1024)\r\n#HEIGHT(768)\r\n"},
      {"higher and back", true, {"high", "high"}, false, false, "#WINDOWED(1)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n"},
      {"full screen", true, {"full"}, false, false, "#WINDOWED(0)\r\n#WIDTH(1600)\r\n#HEIGHT(1200)\r\n"},
      {"maximised", true, {}, true, false, "#WINDOWED(0)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n"},
      {"no file", false, {}, false, false, "#WINDOWED(1)\r\n#WIDTH(800)\r\n#HEIGHT(600)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((folder / "Settings.txt").c_str());
    if (c.haveFile) WriteFile(folder / "Settings.txt", saved);
    STATE_Set(STATE_MAINMENU, false, true);
    STATE_Set(STATE_OPTIONS, false, false);
    g_Display = {1, 800, 600, 0, 0};  // as the device fitted it
    Frame();
    for (const char* box : c.clicks) {
      Click(0, box);
      OPTIONS_ApplyDeferred();
    }
    if (c.maximised) {
      g_Display.windowed = 0;
      CFG_SaveSettings();
      Frame();
    }
    if (c.escape) PressKey(VK_ESCAPE);
    else Click(0, "done");
    EXPECT_EQ(g_Screen.state, STATE_MAINMENU);
    EXPECT_EQ(ReadFile(folder / "Settings.txt"), c.written);
  }
  g_Display = savedDisplay;
}

// The full-screen box asks for full screen and the resolution box for 1024 x 768.
TEST_F(OptionsScreenTest, DisplayBoxesAskForTheirOwnChange) {
  ScopedAppPaths paths;
  APP_ResetPaths();  // the data folder is the current one, this test's folder
  MakeArchive({"PAG_MAINMENU", "PAG_OPTIONS"});
  const DisplaySettings savedDisplay = g_Display;
  ASSERT_NE(MakeProfile(u"Zoe"), nullptr);
  struct {
    const char* box;
    i32 fullScreen, highRes;
  } cases[] = {{"full", 1, 0}, {"high", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    g_Display = {1, 800, 600, 0, 0};
    STATE_Set(STATE_MAINMENU, false, true);
    STATE_Set(STATE_OPTIONS, false, false);
    g_Display = {1, 800, 600, 0, 0};  // whatever the settings file said
    Frame();
    Click(0, c.box);
    EXPECT_EQ(OPTIONS_Current().fullScreen, c.fullScreen);
    EXPECT_EQ(OPTIONS_Current().highRes, c.highRes);
    OPTIONS_ApplyDeferred();
  }
  g_Display = savedDisplay;
}

// Its MP3 button opens the MP3 screen, whose back button returns to the options.
TEST_F(OptionsScreenTest, Mp3ButtonOpensTheMp3Screen) {
  MakeArchive({"PAG_MAINMENU", "PAG_OPTIONS", "PAG_MP3OPTIONS", "PAG_MP3BROWSE"});
  STATE_Set(STATE_MAINMENU, false, true);
  STATE_Set(STATE_OPTIONS, false, false);
  Frame();
  Click(0, "mp3");
  EXPECT_EQ(g_Screen.state, STATE_MP3);
  Frame();
  Click(3, "back");
  EXPECT_EQ(g_Screen.state, STATE_OPTIONS);
}

TEST_F(OptionsTest, OpeningChangesNothingWhateverTheMode) {
  for (DisplaySettings d : {DisplaySettings{0, 1280, 960, 0, 0}, DisplaySettings{1, 800, 600, 0, 0},
                            DisplaySettings{1, 1024, 768, 0, 0}}) {
    g_Display = d;
    OptionsCopies now = OPTIONS_Current();
    OPTIONS_Apply(now, now);
    EXPECT_FALSE(OPTIONS_ModePending());
    OPTIONS_ApplyDeferred();
    EXPECT_EQ(g_Display.width, d.width);
    EXPECT_EQ(g_Display.windowed, d.windowed);
  }
}

// The page opens on the player's own settings, each in its own widget.
TEST_F(OptionsTest, ThePageShowsTheProfilesSettings) {
  profile->effectsVolume = 0.3f;
  profile->musicVolume = 0.9f;
  profile->mute = 1;
  profile->HUI = 1;
  const OptionsCopies c = OPTIONS_Current();
  EXPECT_EQ(c.effectsVolume, 0.3f);
  EXPECT_EQ(c.musicVolume, 0.9f);
  EXPECT_EQ(c.mute, 1);
  EXPECT_EQ(c.hideTips, 0);
  EXPECT_EQ(c.hideUi, 1);
}

TEST_F(OptionsTest, EachWidgetActsOnItsOwnSetting) {
  g_Display = {1, 800, 600, 0, 0};
  struct Case {
    const char* what;
    void (*change)(OptionsCopies*);
    bool (*check)(const PlayerProfile*);
  } cases[] = {
      {"music", [](OptionsCopies* c) { c->musicVolume = 0.2f; }, [](const PlayerProfile* p) { return p->musicVolume == 0.2f && SND_MusicVolume() == 0.2f; }},
      {"effects", [](OptionsCopies* c) { c->effectsVolume = 0.3f; }, [](const PlayerProfile* p) { return p->effectsVolume == 0.3f && SND_EffectsVolume() == 0.3f; }},
      {"mute", [](OptionsCopies* c) { c->mute = 1; }, [](const PlayerProfile* p) { return p->mute == 1 && SND_IsMuted(); }},
      {"tips", [](OptionsCopies* c) { c->hideTips = 1; }, [](const PlayerProfile* p) { return p->HTIPS == 1 && p->HUI == 0; }},
      {"interface", [](OptionsCopies* c) { c->hideUi = 1; }, [](const PlayerProfile* p) { return p->HUI == 1 && p->HTIPS == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLR_ResetAll();
    profile = PLR_Add();
    PLR_SetCurrent(profile);
    SND_SetMute(false);
    OptionsCopies before = OPTIONS_Current(), after = before;
    c.change(&after);
    OPTIONS_Apply(before, after);
    EXPECT_TRUE(c.check(profile));
    EXPECT_FALSE(OPTIONS_ModePending());
  }
  SND_SetMute(false);
}

TEST_F(OptionsTest, DisplayChangesWaitForTheFrameToBePresented) {
  g_Display = {1, 800, 600, 0, 0};
  OptionsCopies before = OPTIONS_Current(), after = before;
  after.highRes = 1;
  after.fullScreen = 1;
  OPTIONS_Apply(before, after);
  EXPECT_EQ(g_Display.width, 800);  // nothing inside the scene
  EXPECT_TRUE(OPTIONS_ModePending());
  // The page shows what was asked for while the change waits.
  EXPECT_EQ(OPTIONS_Current().highRes, 1);
  EXPECT_EQ(OPTIONS_Current().fullScreen, 1);
  OPTIONS_ApplyDeferred();
  EXPECT_EQ(g_Display.width, 1024);
  EXPECT_EQ(g_Display.height, 768);
  EXPECT_EQ(g_Display.windowed, 0);
  before = OPTIONS_Current();
  after = before;
  after.highRes = 0;
  OPTIONS_Apply(before, after);
  OPTIONS_ApplyDeferred();
  EXPECT_EQ(g_Display.width, 800);
  EXPECT_EQ(g_Display.height, 600);
}

TEST_F(OptionsTest, NoProfileChangesOnlyTheDisplay) {
  PLR_ResetAll();
  g_Display = {1, 800, 600, 0, 0};
  OptionsCopies before = OPTIONS_Current(), after = before;
  after.musicVolume = 0.9f;
  after.fullScreen = 1;
  OPTIONS_Apply(before, after);  // no crash without a current profile
  EXPECT_TRUE(OPTIONS_ModePending());
}

// The options screen over its shipped page, clicked where the page puts each widget.
class OptionsPageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    savedEffects = SND_EffectsVolume();
    savedMusic = SND_MusicVolume();
    savedMute = SND_IsMuted();
    MakeArchive({"PAG_OPTIONS"});
  }
  void TearDown() override {
    SND_SetEffectsVolume(savedEffects);
    SND_SetMusicVolume(savedMusic);
    SND_SetMute(savedMute);
    ScreenTest::TearDown();
  }
  f32 savedEffects = 1, savedMusic = 1;
  bool savedMute = false;
};

TEST_F(OptionsPageTest, EachWidgetOfThePageDrivesItsOwnSetting) {
  PlayerProfile* p = MakeProfile(u"Ann");
  ASSERT_NE(p, nullptr);
  STATE_Set(STATE_OPTIONS, false, false);
  Frame();
  struct Settings {
    f32 effects, music;
    i32 mute, tips, hui;
    bool operator==(const Settings& o) const {
      return effects == o.effects && music == o.music && mute == o.mute && tips == o.tips && hui == o.hui;
    }
  };
  auto now = [p] { return Settings{p->effectsVolume, p->musicVolume, p->mute, p->HTIPS, p->HUI}; };
  const Settings start = {0.8f, 0.6f, 0, 0, 0};
  struct Case {
    const char* item;
    void (*expect)(Settings*);  // what the click changes
  } cases[] = {
      {"effects", [](Settings* s) { s->effects = -1; }}, {"music", [](Settings* s) { s->music = -1; }},
      {"mute", [](Settings* s) { s->mute = 1; }},        {"tips", [](Settings* s) { s->tips = 1; }},
      {"hui", [](Settings* s) { s->hui = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    p->effectsVolume = start.effects;
    p->musicVolume = start.music;
    p->mute = p->HTIPS = p->HUI = 0;
    SND_SetEffectsVolume(start.effects);
    SND_SetMusicVolume(start.music);
    SND_SetMute(false);
    const PageTextItem* t = PAG_FindText(c.item, 0);
    ASSERT_NE(t, nullptr);
    // A slider is pressed a quarter of the way along its bar; a check box in its middle.
    const bool slider = t->buttonId == PAG_ROLE_SLIDER;
    ClickAt(slider ? t->x - 0.5f * t->halfW * t->sizeX : t->x, t->y);
    Settings expected = start;
    c.expect(&expected);
    Settings got = now();
    if (expected.effects < 0) {
      EXPECT_NEAR(got.effects, 0.26f, 0.02f);
      expected.effects = got.effects;
    }
    if (expected.music < 0) {
      EXPECT_NEAR(got.music, 0.26f, 0.02f);
      expected.music = got.music;
    }
    EXPECT_TRUE(got == expected) << "effects " << got.effects << " music " << got.music << " mute " << got.mute
                                 << " tips " << got.tips << " hui " << got.hui;
    EXPECT_EQ(SND_EffectsVolume(), got.effects);
    EXPECT_EQ(SND_MusicVolume(), got.music);
    EXPECT_EQ(SND_IsMuted(), got.mute != 0);
    EXPECT_EQ(g_Screen.state, STATE_OPTIONS);
  }
}

}  // namespace
