// The HUD's sounds on a real sample bank: the hover sound once per approach of a
// button, and the restart sample with the select sound on a restart press.
#include <cmath>
#include <cstring>
#include <set>

#include "audio/sound_fixture.h"
#include "core/config.h"
#include "graphics/batch.h"
#include "graphics/device.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "platform/d3d/recording.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/undo.h"
#include "puzzle/view_hud.h"
#include "screens/game.h"
#include "screens/state.h"
#include "ui/widget.h"

namespace {

struct HudSounds : SoundBank {
  std::set<u32> hovers, restarts;
  SampleId hover = 0, select = 0, restart = 0;

  void SetUp() override {
    SoundBank::SetUp();
    hover = Load("SND_UIHOVER", 0.05f);
    select = Load("SND_UISELECT", 0.05f);
    restart = Load("SND_RESTART", 0.05f);
    UI_InitSounds("SND_UIHOVER", "SND_UISELECT");
    g_Display = {1, 800, 600, 0, 0};
    g_Screen.state = STATE_GAME;
    GAME_InstallPuzzleHooks();
    g_Screen.paused = 0;
    GRID_Play = PlayState{};
    HUD_State = HudState{};
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    std::memset(&g_Keys, 0, sizeof g_Keys);
  }
  void TearDown() override {
    DEV_SetDeviceForTests(nullptr);
    SoundBank::TearDown();
  }
  // Centre (0..1) of the HUD piece whose texture rectangle starts at texel (u, v), read
  // from one frame drawn on a recording device.
  void PieceCentre(f32 u, f32 v, f32* x, f32* y) {
    RecordingDevice dev;
    DEV_SetDeviceForTests(&dev);
    RND_ResetCache();
    HUD_Draw();
    DEV_SetDeviceForTests(nullptr);
    *x = *y = -1;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
      if (std::fabs(q[0].u - u / 512) < 1e-4f && std::fabs(q[0].v - v / 512) < 1e-4f) {
        *x = (q[0].x + q[3].x) / 2 / g_Display.width;
        *y = (q[0].y + q[3].y) / 2 / g_Display.height;
      }
    }
  }
  void Frame(f32 x, f32 y, bool press = false) {
    g_Mouse.x = x, g_Mouse.y = y;
    g_Mouse.leftPressed = press;
    g_Time.gameSeconds = g_Time.frameSeconds = 0.02f;
    HUD_Draw();
    // The voice started last in this frame.
    if (SoundVoice* v = SND_GetVoice(0)) {
      if (v->sample == SND_GetSample(hover)) hovers.insert(v->handle);
      if (v->sample == SND_GetSample(restart)) restarts.insert(v->handle);
    }
  }
};

TEST_F(HudSounds, HoverSoundsOnceAndRestartPlaysItsSample) {
  ASSERT_NE(hover, 0);
  f32 hx, hy, rx, ry;
  PieceCentre(155, 345, &hx, &hy);  // help
  PieceCentre(294, 473, &rx, &ry);  // restart
  ASSERT_GE(hx, 0);
  ASSERT_GE(rx, 0);
  for (i32 i = 0; i < 20; i++) Frame(hx, hy);
  EXPECT_EQ(hovers.size(), 1u);
  EXPECT_EQ(HUD_State.highlight[HUD_HELP], 1.0f);
  // Restart answers only after a move: fake one snapshot more than the start.
  UNDO_State.depth = 2;
  Frame(rx, ry);
  Frame(rx, ry, true);
  UNDO_State.depth = 0;
  EXPECT_EQ(hovers.size(), 2u);
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_EQ(HUD_State.restartRequested, 1);
}

}  // namespace
