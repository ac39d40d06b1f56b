// The story's timeline on a fake clock, its six lines, and where the screen leads.
#include "graphics/font.h"
#include "screens/story.h"
#include "screen_fixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr f32 kFrame = 1.0f / 60.0f;

struct Timeline {
  std::vector<f32> lineStarts;  // game seconds at which each line was shown
  std::vector<f32> lineEnds;    // ... and began to fade out
  f32 finishedAt = -1;
};

// Plays a story frame by frame; `voice(line, secondsSinceLineStart)` says whether the voice speaks.
Timeline Play(const std::function<bool(i32, f32)>& voice) {
  StoryState s;
  STORY_Reset(&s, 1);
  Timeline r;
  i32 line = -1;
  f32 now = 0;
  for (i32 frame = 0; frame < 60 * 120 && !s.finished; frame++) {
    const i32 before = s.step;
    const bool speaking = line >= 0 && voice(line, now - r.lineStarts[line]);
    StoryFrame f = STORY_Advance(&s, kFrame, speaking);
    now += kFrame;
    if (f.startLine >= 0) {
      line = f.startLine;
      r.lineStarts.push_back(now);
    }
    if ((before == 1 || before == 3 || before == 5) && s.step == before + 1) r.lineEnds.push_back(now);
    if (s.finished) r.finishedAt = now;
  }
  return r;
}

TEST(StoryTimeline, WithoutVoicesEachLineShowsAboutFiveAndAHalfSeconds) {
  Timeline r = Play([](i32, f32) { return false; });
  ASSERT_EQ(r.lineStarts.size(), 3u);
  ASSERT_EQ(r.lineEnds.size(), 3u);
  EXPECT_NEAR(r.lineStarts[0], 0.8f / 1.2f, 0.02f);
  for (i32 i = 0; i < 3; i++) EXPECT_NEAR(r.lineEnds[i] - r.lineStarts[i], 7.0f / 1.2f, 0.02f) << i;
  for (i32 i = 1; i < 3; i++) EXPECT_NEAR(r.lineStarts[i] - r.lineEnds[i - 1], 1.5f / 1.2f, 0.02f) << i;
  EXPECT_NEAR(r.finishedAt - r.lineEnds[2], 1.0f / 1.2f, 0.02f);
}

TEST(StoryTimeline, AVoiceHoldsItsLineAtMostTenSecondsLonger) {
  // Line A speaks 8 s, B never stops, C stops before the line's own time.
  Timeline r = Play([](i32 line, f32 t) { return line == 0 ? t < 8.0f : line == 1 ? true : t < 2.0f; });
  ASSERT_EQ(r.lineEnds.size(), 3u);
  // A: held at 6.5 on the clock until the voice ends, then the last 0.5 runs out.
  EXPECT_NEAR(r.lineEnds[0] - r.lineStarts[0], 8.0f + 0.5f / 1.2f, 0.05f);
  // B: held for 10 s of game time, no more.
  EXPECT_NEAR(r.lineEnds[1] - r.lineStarts[1], 6.5f / 1.2f + 10.0f + 0.5f / 1.2f, 0.05f);
  EXPECT_NEAR(r.lineEnds[2] - r.lineStarts[2], 7.0f / 1.2f, 0.02f);
}

TEST(StoryTimeline, TextAndPicturesFadeByStep) {
  StoryState s;
  STORY_Reset(&s, 2);
  EXPECT_EQ(s.firstLine, 3);
  s.step = 3;  // line 2 shown, picture 3 coming in
  s.clock = 0.2f;
  StoryFrame f = STORY_Advance(&s, 0.25f, false);  // the clock runs at 1.2: t = 0.5
  EXPECT_NEAR(f.textAlpha, 0.5f, 1e-4f);
  EXPECT_EQ(f.pictureAlpha[0], 1.0f);
  EXPECT_EQ(f.pictureAlpha[1], 1.0f);
  EXPECT_NEAR(f.pictureAlpha[2], 0.5f, 1e-4f);
  EXPECT_EQ(f.pictureAlpha[3], 0.0f);
  s.step = 6;
  s.clock = 0.0f;
  f = STORY_Advance(&s, 0.25f / 1.2f, false);
  EXPECT_NEAR(f.textAlpha, 0.75f, 1e-4f);
  for (f32 a : f.pictureAlpha) EXPECT_NEAR(a, 0.75f, 1e-4f);
}

TEST(StoryTimeline, StoryNumbersOutsideOneAndTwoAreTheIntroduction) {
  for (i32 n : {0, 1, 3, -2}) EXPECT_EQ(STORY_Number(n), 1) << n;
  EXPECT_EQ(STORY_Number(2), 2);
}

TEST(StoryLines, SixPrintableLinesOfTheRightLength) {
  for (const char* line : STORY_Lines) {
    const size_t n = strlen(line);
    EXPECT_GE(n, 74u) << line;
    EXPECT_LE(n, 86u) << line;
    for (const char* c = line; *c; c++) EXPECT_TRUE(*c >= 32 && *c < 127) << line;
  }
}

// Both the continue button and the end of the story lead to the level map.
using StoryScreenTest = ScreenTest;

TEST_F(StoryScreenTest, ContinueAndTheEndLeadToTheMap) {
  MakeArchive({"PAG_STORY01", "PAG_MAP", "PAG_MAINMENU"});
  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "continue" : "the end");
    STATE_Set(STATE_MAINMENU, false, true);
    g_Screen.storyNumber = 1;
    STATE_Set(STATE_STORY, false, false);
    Frame();
    if (click) {
      ClickAt(STORY_CONTINUE_X - 0.03f, STORY_CONTINUE_Y);  // beside the small button: nothing
      EXPECT_EQ(g_Screen.state, STATE_STORY);
      ClickAt(STORY_CONTINUE_X, STORY_CONTINUE_Y);
    } else {
      g_Time.gameSeconds = 0.25f;  // the whole story in a few hundred frames
      for (int i = 0; i < 400 && g_Screen.state == STATE_STORY; i++) Frame();
      g_Time.gameSeconds = 1.0f / 60.0f;
    }
    EXPECT_EQ(g_Screen.state, STATE_MAP);
  }
}

// The story's lines are told in the story's own face.
TEST_F(StoryScreenTest, TheLinesAreToldInTheStoryFace) {
  MakeArchive({"PAG_STORY01"});
  g_Screen.storyNumber = 1;
  STATE_Set(STATE_STORY, false, false);
  Frame();
  ASSERT_NE(PAG_FindText("text", 0), nullptr);
  EXPECT_EQ(PAG_FindText("text", 0)->font, TXT_STORY_FONT);
}

// Either story takes over the music from whatever played.
TEST_F(StoryScreenTest, EnteringPlaysTheStoryMusic) {
  MakeArchive({"PAG_STORY01", "PAG_STORY02"});
  for (i32 story : {1, 2}) {
    MUSIC_Reset();
    MUSIC_Play("MUS_LEVEL02", false);
    g_Screen.storyNumber = story;
    STATE_Set(STATE_STORY, false, false);
    ASSERT_NE(MUSIC_State()->track, nullptr);
    EXPECT_STREQ(MUSIC_State()->track->name, "MUS_STORY") << "story " << story;
  }
}

}  // namespace
