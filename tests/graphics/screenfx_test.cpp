// Screen effects on the recording device: flashes, letterbox, fade, ripple, lens flare
// and the "FX" script command.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/random.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/camera.h"
#include "graphics/quad.h"
#include "graphics/screenfx.h"
#include "graphics_fixture.h"

namespace {

// SetUp clears level effects, glows and the quad, and fixes the frame time at 0.1 s, so each Frame
// call advances the effects by 0.1 s.
class ScreenFxTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    FX_ResetLevel();
    GLOW_Reset();
    QUAD_Reset();
    g_Time.frameSeconds = 0.1f;
    dev.ClearLog();
  }
  // The quads drawn in one call of `draw`: first vertex's diffuse, blend-independent.
  std::vector<ScreenVertex> Frame(void (*draw)()) {
    dev.ClearLog();
    draw();
    std::vector<ScreenVertex> out;
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP") continue;
      // The d field of the recorded draw holds the vertex format in force at that draw.
      EXPECT_EQ(c.d, FVF_SCREEN) << "vertex format set before the draw";
      ScreenVertex v;
      std::memcpy(&v, c.data.data(), sizeof(v));
      out.push_back(v);
    }
    return out;
  }
};

TEST_F(ScreenFxTest, FlashesAddUpAndFade) {
  // Names are matched exactly, so lower case fails; RED is flash 2.
  EXPECT_EQ(FX_FindFlash("RED"), 2);
  EXPECT_EQ(FX_FindFlash("red"), -1);
  EXPECT_EQ(FX_FindFlash("NONE"), -1);
  FX_StartFlash(FX_FindFlash("RED"));
  FX_StartFlash(FX_FindFlash("BLUE"));
  std::vector<ScreenVertex> q = Frame(FX_DrawFlashes);
  ASSERT_EQ(q.size(), 1u);
  // RED and BLUE add into one quad: 0.25*255 = 63.75 gives 0x3F red and 0.45*255 = 114.75 gives
  // 0x72 blue. The quad is drawn additively with ONE, ONE.
  EXPECT_EQ(q[0].diffuse, 0xFF3F0072u);  // (0.25, 0, 0.45), full strength
  EXPECT_EQ(dev.renderStates[D3DRS_SRCBLEND], u32(D3DBLEND_ONE));
  EXPECT_EQ(dev.renderStates[D3DRS_DESTBLEND], u32(D3DBLEND_ONE));
  for (int i = 0; i < 5; ++i) Frame(FX_DrawFlashes);
  // Flashes fade linearly over 1.2 s, so at 0.6 s the red is 0.125*255, about 32.
  q = Frame(FX_DrawFlashes);  // 0.6 s in: half strength
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(f32((q[0].diffuse >> 16) & 0xFF), 0.25f * 0.5f * 255.0f, 1.5f);
  for (int i = 0; i < 5; ++i) Frame(FX_DrawFlashes);
  EXPECT_TRUE(Frame(FX_DrawFlashes).empty());  // 1.2 s: gone

  // Starting a running flash restarts it at full strength.
  FX_StartFlash(2);
  for (int i = 0; i < 6; ++i) Frame(FX_DrawFlashes);
  FX_StartFlash(2);
  q = Frame(FX_DrawFlashes);
  // Restarting resets the timer to full strength, so the red returns to 0x3F.
  EXPECT_EQ(q[0].diffuse, 0xFF3F0000u);
  // Indices outside the table are accepted and leave no flash.
  FX_StartFlash(9);
  FX_StartFlash(-1);
}

TEST_F(ScreenFxTest, LetterboxComesAndGoes) {
  g_Time.frameSeconds = 0.125f;
  // At 0.125 s a frame the bars grow by 0.25 a frame and reach the full 0.5 after two frames.
  FX_SetLetterbox(true);
  Frame(FX_DrawLetterbox);
  EXPECT_NEAR(FX_LetterboxAmount(), 0.25f, 1e-6);
  Frame(FX_DrawLetterbox);
  EXPECT_NEAR(FX_LetterboxAmount(), 0.5f, 1e-6);  // full after a quarter second
  EXPECT_EQ(Frame(FX_DrawLetterbox).size(), 4u);  // two bars, two edge lines
  EXPECT_NEAR(FX_LetterboxAmount(), 0.5f, 1e-6);
  // They shrink at half that rate, 0.125 a frame: 0.375, 0.25 and 0.125 still draw, and the fourth
  // frame reaches 0.
  FX_SetLetterbox(false);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Frame(FX_DrawLetterbox).empty());
  EXPECT_TRUE(Frame(FX_DrawLetterbox).empty());  // gone after half a second
  EXPECT_EQ(FX_LetterboxAmount(), 0.0f);
}

TEST_F(ScreenFxTest, FadeFollowsACosineAndHolds) {
  g_Time.frameSeconds = 0.5f;
  // Half-second frames over a two-second fade give progress of 0.25, 0.5, 0.75 and 1. The level
  // follows UTIL_EaseCos of the progress, and at 0.5 it is 0.5, drawn as the grey 0x7F7F7F.
  FX_RunCommand(nullptr, "FADE", "OUT", 2.0f, 0, 0);  // to black over two seconds
  Frame(FX_DrawFade);
  EXPECT_NEAR(FX_FadeLevel(), 1.0f - (1.0f - UTIL_EaseCos(0.25f)), 1e-5);
  std::vector<ScreenVertex> q = Frame(FX_DrawFade);
  EXPECT_NEAR(FX_FadeLevel(), 0.5f, 1e-5);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].diffuse, 0xFF7F7F7Fu);
  Frame(FX_DrawFade);
  Frame(FX_DrawFade);
  EXPECT_EQ(FX_FadeLevel(), 1.0f);
  EXPECT_EQ(Frame(FX_DrawFade).size(), 1u);  // a finished fade to black stays black
  EXPECT_EQ(FX_FadeLevel(), 1.0f);

  // Only the first two letters of the verb are read, so "FA" is the fade. Fading in over 1 s
  // reaches 0 after two frames and then draws nothing.
  FX_RunCommand(nullptr, "FA", "IN", 1.0f, 0, 0);
  Frame(FX_DrawFade);
  Frame(FX_DrawFade);
  EXPECT_EQ(FX_FadeLevel(), 0.0f);
  EXPECT_TRUE(Frame(FX_DrawFade).empty());
}

TEST_F(ScreenFxTest, ScriptCommandVerbs) {
  FX_RunCommand(nullptr, "FLASHY", "GREEN", 0, 0, 0);  // only "FL" counts
  // GREEN is flash 3, and it starts with its timer at 1.2 s.
  EXPECT_EQ(FX_Flashes()[3].timer, 1.2f);
  FX_RunCommand(nullptr, "FL", "MAUVE", 0, 0, 0);      // unknown names do nothing
  FX_RunCommand(nullptr, "WIDE", "1", 0, 0, 0);
  EXPECT_TRUE(FX_Letterbox());
  FX_RunCommand(nullptr, "WIDE", "0", 0, 0, 0);
  EXPECT_FALSE(FX_Letterbox());
  // An empty name, a one-letter verb and the unknown verb "ZZ" all run without effect.
  FX_RunCommand(nullptr, "F", "", 0, 0, 0);
  FX_RunCommand(nullptr, "ZZ", "X", 0, 0, 0);
  FX_RunCommand(nullptr, "STRAND", "ADD", 1, 2, 0);  // the strand calls run without a scene
  // 0.5 packs as 0x7F, truncated from 127.5.
  EXPECT_EQ(FX_PackColour(1.0f, 0.5f, 0.0f), 0xFFFF7F00u);
}

TEST_F(ScreenFxTest, RippleWithoutStrengthDrawsTheTextureUndistorted) {
  FX_SetRippleRect(0.2f, 0.2f, 0.6f, 0.8f);
  dev.ClearLog();
  // With a strength of 0 the grid is not displaced.
  FX_DrawRippleQuad(1.5f, 0.0f);
  std::vector<ScreenVertex> first, last;
  int cells = 0;
  for (const RecordedCall& c : dev.calls) {
    if (c.name != "DrawPrimitiveUP") continue;
    std::vector<ScreenVertex> v(4);
    std::memcpy(v.data(), c.data.data(), 4 * sizeof(ScreenVertex));
    if (cells == 0) first = v;
    last = v;
    ++cells;
  }
  // There are 400 cells with one draw each. The texture runs from 0.03 to 0.97 across the rect,
  // and the rect runs from x = 0.2*800 = 160 to y = 0.8*600 = 480 in pixels.
  ASSERT_EQ(cells, 400);
  EXPECT_NEAR(first[0].u, 0.03f, 1e-5);
  EXPECT_NEAR(first[0].v, 0.03f, 1e-5);
  EXPECT_NEAR(first[0].x, 0.2f * 800, 1e-2);
  EXPECT_NEAR(last[3].u, 0.97f, 1e-5);
  EXPECT_NEAR(last[3].v, 0.97f, 1e-5);
  EXPECT_NEAR(last[3].y, 0.8f * 600, 1e-2);
}

i32 BatchedVertices(i32 material) {
  i32 n = 0;
  // Sums the used vertices over every chunk of the material's batch.
  for (VertexChunk* c = static_cast<BatchMaterial*>(MTL_Get(material))->head; c; c = c->next) n += c->used;
  return n;
}

TEST_F(ScreenFxTest, LensFlareFromTheCentreOnly) {
  const i32 lens = MTL_Create("MTL_FX_LENS", MTL_SCREENBATCH, 50);
  ASSERT_GT(lens, 0);
  g_CameraPose = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
  CAM_Update();
  const Vec3 centre = {0, 0, 10};
  FX_DrawLensFlare(&centre, 0.4f, 2.5f);
  // A point straight ahead projects to the middle of the screen and yields 16 sprites of 6
  // vertices each.
  EXPECT_EQ(BatchedVertices(lens), 16 * 6);
  MTL_Get(lens)->Discard();
  const Vec3 aside = {100, 0, 10};  // far beyond the reach from the centre
  // With the point far to the side, nothing is batched.
  FX_DrawLensFlare(&aside, 0.4f, 2.5f);
  EXPECT_EQ(BatchedVertices(lens), 0);
}

}  // namespace
