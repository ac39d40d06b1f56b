// What follows a completed level, from the completion page's OK through the level's
// fade-out: the ending story the first time the last level is done, else the map.
#include "puzzle/events.h"
#include "puzzle/view_sink.h"
#include "screens/story.h"
#include "screen_fixture.h"

namespace {

class EndingTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    StartScene();
    MakeArchive({"PAG_COMPLETE", "PAG_STORY02", "PAG_MAP"}, {LMOW_FromText("LEV_T01", SourceText("levels/T01.lev"))});
    PEV_InstallGameSink();
  }
  void TearDown() override {
    PEV_SetSink(nullptr, nullptr);
    ScreenTest::TearDown();
  }
  // A profile with every level completed but those named (mode, index).
  void ProfileWithAllBut(std::vector<std::pair<i32, i32>> open) {
    PLR_ResetAll();
    players.clear();
    PlayerProfile* p = MakeProfile(u"Zoe");
    ASSERT_NE(p, nullptr);
    for (i32 m = 0; m < PLR_MODES; m++)
      for (i32 l = 0; l < GRID_LevelsPerMode[m]; l++) {
        p->completed[m][l] = 1;
        p->best[m][l] = 9;
      }
    for (const auto& o : open) p->completed[o.first][o.second] = p->best[o.first][o.second] = 0;
  }
  // Tutorial level 1 started from the map and just completed: the completion page is up.
  void CompleteTheFirstLevel() {
    GRID_Play.mode = 0;
    GRID_Play.levelIndex = 0;
    STATE_Set(STATE_MAP, false, true);
    STATE_Set(STATE_GAME, false, false);
    ASSERT_TRUE(GRID_Play.levelLoaded);
    GRID_Play.complete = 1;
    GRID_Play.completePageTimer = 0.0f;
    Frame();
    ASSERT_NE(PAG_FindText("ok", 3), nullptr);
  }
};

TEST_F(EndingTest, TheLastLevelDoneTheFirstTimeLeadsToTheEnding) {
  struct {
    const char* what;
    std::vector<std::pair<i32, i32>> open;
    StateId next;
  } cases[] = {
      {"the last level", {{0, 0}}, STATE_STORY},
      {"the last level again", {}, STATE_MAP},
      {"one level still open", {{0, 0}, {3, 59}}, STATE_MAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileWithAllBut(c.open);
    CompleteTheFirstLevel();
    Click(3, "ok");
    for (int i = 0; i < 120 && g_Screen.state == STATE_GAME; i++) Frame();  // the level fades out
    EXPECT_EQ(g_Screen.state, c.next);
    EXPECT_TRUE(PLR_IsCompleted(PLR_Current(), 0, 0));
    if (c.next != STATE_STORY) continue;
    EXPECT_EQ(g_Screen.storyNumber, 2);
    Frames(60);  // the first line comes in
    const PageTextItem* text = PAG_FindText("text", 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(PAG_Slot(0)->name, "PAG_STORY02");
    EXPECT_EQ(Narrow(text->text), STORY_Lines[3]);
  }
}

}  // namespace
