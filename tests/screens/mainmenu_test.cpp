// Entering the main menu: the menu music takes over from whatever played before, and
// the next level started picks its track afresh.
#include "audio/music.h"
#include "screens/mainmenu.h"
#include "screen_fixture.h"

namespace {

using MainMenuTest = ScreenTest;

TEST_F(MainMenuTest, EnteringPlaysTheMenuMusic) {
  MakeArchive({"PAG_MAINMENU"});
  for (const char* before : {"", "MUS_LEVEL02", "MUS_STORY", "MUS_MAINMENU"}) {
    SCOPED_TRACE(before);
    MUSIC_Reset();
    if (before[0]) MUSIC_Play(before, false);
    g_Screen.levelMusicTimer = 12.0f;
    STATE_Set(STATE_MAINMENU, false, false);
    ASSERT_NE(MUSIC_State()->track, nullptr);
    EXPECT_STREQ(MUSIC_State()->track->name, "MUS_MAINMENU");
    EXPECT_EQ(g_Screen.levelMusicTimer, 0.0f);
  }
}

}  // namespace
