// The story's voice: leaving the story fades the spoken line out over half a second,
// and a story without a voice fades nothing (handle 0 would be the latest sound).
#include "audio/sound_fixture.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "screens/state.h"
#include "screens/story.h"
#include "ui/page.h"
#include "ui/widget.h"
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Writes an archive holding the game-id entry and the story page read from the source tree, so the
// story screen can load its page; each frame then lasts 1/60 s on both clocks.
struct StoryVoice : SoundBank {
  void SetUp() override {
    SoundBank::SetUp();
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/content/pages/PAG_STORY01.Pag", std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"),
                                      LMOW_FromText("PAG_STORY01", page.str())};
    std::string error;
    ASSERT_TRUE(LMOW_Write((dir.path + "/Story.lmo").c_str(), sources, &error)) << error;
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
    PAG_ResetAll();
    memset(&g_Screen, 0, sizeof g_Screen);
    g_Screen.storyNumber = 1;
    g_Time.frameSeconds = g_Time.gameSeconds = 1.0f / 60.0f;
  }
  void TearDown() override {
    LMO_ResetCurrent();
    SoundBank::TearDown();
  }
  // Enters the story and runs it until the first line has been shown.
  void RunToFirstLine() {
    // Sixty frames of 1/60 s give the story one second of game time, and the assert requires that
    // the first line, step 1, has come by then.
    STATE_Story(PHASE_ENTER, 1.0f);
    for (int i = 0; i < 60; i++) {
      UI_BeginFrame();
      STATE_Story(PHASE_UPDATE, 1.0f);
    }
    ASSERT_EQ(g_Story.step, 1);
  }
};

TEST_F(StoryVoice, LeavingFadesTheSpokenLineOverHalfASecond) {
  // With the voice sample loaded, the first line starts a voice whose handle is kept in
  // g_Story.voice.
  ASSERT_NE(Load("SND_VOICE1A", 3.0f), 0);
  RunToFirstLine();
  const SoundVoiceHandle voice = g_Story.voice;
  ASSERT_NE(voice, 0u);
  // Leaving does not stop the voice at once: it stays alive with a fade to silence over 0.5 s.
  STATE_Story(PHASE_LEAVE, 1.0f);
  ASSERT_NE(SND_GetVoice(voice), nullptr);
  EXPECT_EQ(SND_GetVoice(voice)->fadeTarget, 0.0f);
  EXPECT_EQ(SND_GetVoice(voice)->fadeTime, 0.5f);
}

TEST_F(StoryVoice, WithoutAVoiceTheLatestSoundIsLeftAlone) {
  const SampleId select = Load("SND_UISELECT", 3.0f);
  RunToFirstLine();
  EXPECT_EQ(g_Story.voice, 0u);
  // Played last, the click is the sound a handle of 0 would reach; leaving must keep its fade
  // target and time as they were.
  const SoundVoiceHandle click = SND_Play(select, false, -1.0f, 1.0f, 0.0f);
  ASSERT_NE(SND_GetVoice(click), nullptr);
  const f32 target = SND_GetVoice(click)->fadeTarget, time = SND_GetVoice(click)->fadeTime;
  STATE_Story(PHASE_LEAVE, 1.0f);
  EXPECT_EQ(SND_GetVoice(click)->fadeTarget, target);
  EXPECT_EQ(SND_GetVoice(click)->fadeTime, time);
}

}  // namespace
