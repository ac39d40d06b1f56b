// The main menu's music on a real sample bank: entering the menu from a level fades the
// level's track out over half a second before the menu's own starts.
#include "audio/sound_fixture.h"
#include "core/archive.h"
#include "core/archive_format.h"
#include "core/archive_write.h"
#include "screens/mainmenu.h"
#include "screens/state.h"
#include "ui/page.h"
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

struct MenuMusic : SoundBank {
  void SetUp() override {
    SoundBank::SetUp();
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/content/pages/PAG_MAINMENU.Pag", std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    std::vector<LmoSource> sources = {LMOW_FromText(LMO_GAMEID_CID, "#GAMEID ZEMB\n"),
                                      LMOW_FromText("PAG_MAINMENU", page.str())};
    std::string error;
    ASSERT_TRUE(LMOW_Write((dir.path + "/Menu.lmo").c_str(), sources, &error)) << error;
    ASSERT_TRUE(LMO_FindArchives("ZEMB"));
    PAG_ResetAll();
    savedScreen = g_Screen;
  }
  void TearDown() override {
    g_Screen = savedScreen;
    PAG_ResetAll();
    LMO_ResetCurrent();
    SoundBank::TearDown();
  }
  ScreenState savedScreen;
};

TEST_F(MenuMusic, EnteringFromALevelFadesItsTrackOut) {
  ASSERT_NE(Load("SND_GAME2", 3.0f), 0);
  ASSERT_NE(Load("SND_TITLE", 3.0f), 0);
  MUSIC_Play("MUS_LEVEL01", false);
  Frames(2);
  const SoundVoiceHandle level = MUSIC_State()->voice;
  ASSERT_NE(SND_GetVoice(level), nullptr);
  STATE_MainMenu(PHASE_ENTER, 1.0f);
  ASSERT_NE(SND_GetVoice(level), nullptr);  // still heard while it fades
  EXPECT_EQ(SND_GetVoice(level)->fadeTarget, 0.0f);
  EXPECT_EQ(SND_GetVoice(level)->fadeTime, 0.5f);
  EXPECT_STREQ(MUSIC_State()->track->name, "MUS_MAINMENU");
}

}  // namespace
