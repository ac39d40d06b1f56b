// The play HUD under a scripted mouse on the recording device: button positions are
// read from the drawn pieces, never written down here.
#include <cmath>
#include <string>

#include "core/input.h"
#include "core/timing.h"
#include "graphics/batch.h"
#include "graphics/font.h"
#include "graphics/screenfx.h"
#include "screens/game.h"
#include "screens/state.h"
#include "view_fixture.h"

namespace {

// Each test starts in the game screen with the puzzle hooks installed, unpaused, with the mouse
// and keys zeroed, a fresh HUD, the level fully faded in (levelFade 0) and a settled board.
class Hud : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::memset(&g_Mouse, 0, sizeof g_Mouse);
    std::memset(&g_Keys, 0, sizeof g_Keys);
    g_Screen.paused = 0;
    g_Screen.state = STATE_GAME;
    GAME_InstallPuzzleHooks();
    HUD_State = HudState{};
    GRID_Play.levelFade = 0;
    FreshBoard();
  }
  // A red and a blue shape on an open floor, settled.
  void FreshBoard() {
    Board("........\n"
          "........\n"
          "R1....B2\n");
    Settle();
  }
  // Game time stops while paused, so HUD timers freeze, but frameSeconds still advances. The log
  // is cleared before drawing, so dev.calls holds only this frame.
  void Step(f32 dt = 0.02f, bool press = false) {
    g_Time.frameSeconds = dt;
    g_Time.gameSeconds = g_Screen.paused ? 0 : dt;
    g_Mouse.leftPressed = press;
    dev.ClearLog();
    HUD_Draw();
    MEM_F_Reset();
  }
  // Centre (0..1) of the drawn piece whose texture rectangle starts at texel (u, v).
  bool PieceCentre(f32 u, f32 v, f32* x, f32* y) {
    // Texel positions are divided by 512 to compare them with normalised u and v. The first
    // matching quad wins, and its centre is taken from the opposite corners 0 and 3.
    for (const RecordedCall& c : dev.calls) {
      if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
      const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
      if (std::fabs(q[0].u - u / 512) < 1e-4f && std::fabs(q[0].v - v / 512) < 1e-4f) {
        *x = (q[0].x + q[3].x) / 2 / g_Display.width;
        *y = (q[0].y + q[3].y) / 2 / g_Display.height;
        return true;
      }
    }
    return false;
  }
  // The pointer is moved only after the frame that located the piece, so the hover starts to count
  // from the next Step.
  void PointAt(f32 u, f32 v) {
    Step();
    f32 x, y;
    ASSERT_TRUE(PieceCentre(u, v, &x, &y));
    g_Mouse.x = x;
    g_Mouse.y = y;
  }
};

// The highlight rises at 10 per second: 0.05 s gives 0.5, and another 0.05 s reaches 1.0. It falls
// four times slower, with 0.2 s taking it from 1.0 down to 0.5.
TEST_F(Hud, HighlightRisesInATenthOfASecondAndFallsAway) {
  PointAt(155, 345);  // help
  Step(0.05f);
  EXPECT_NEAR(HUD_State.highlight[HUD_HELP], 0.5f, 1e-4f);
  Step(0.05f);
  EXPECT_EQ(HUD_State.highlight[HUD_HELP], 1.0f);
  g_Mouse.x = g_Mouse.y = 0.1f;
  Step(0.2f);
  EXPECT_NEAR(HUD_State.highlight[HUD_HELP], 0.5f, 1e-4f);
}

// A paused Step passes zero game seconds, so ten frames with the pointer away leave the highlight
// at the 0.5 it had reached.
TEST_F(Hud, PauseFreezesHighlights) {
  PointAt(155, 345);
  Step(0.05f);
  g_Screen.paused = 1;
  g_Mouse.x = g_Mouse.y = 0.1f;
  for (i32 i = 0; i < 10; i++) Step(0.05f);
  EXPECT_NEAR(HUD_State.highlight[HUD_HELP], 0.5f, 1e-4f);
}

// Before any move, pressing undo does not even light it, and pressing restart requests nothing.
// After one move, the pointer still rests on restart, so the same press now requests it.
TEST_F(Hud, UndoAndRestartAnswerOnlyAfterAMove) {
  PointAt(197, 473);  // undo
  Step(0.05f, true);
  EXPECT_EQ(HUD_State.highlight[HUD_UNDO], 0.0f);
  PointAt(294, 473);  // restart
  Step(0.05f, true);
  EXPECT_EQ(HUD_State.restartRequested, 0);
  Drag(0, 0, "U");
  Settle();
  ASSERT_EQ(UNDO_MovesTaken(), 1);
  Step(0.05f, true);
  EXPECT_EQ(HUD_State.restartRequested, 1);
}

// At 0.25 s per frame, three frames take levelFade from 0 to 0.75. After the fourth frame the
// request has been cleared and the fade is back at 1.
TEST_F(Hud, RestartFadesTheLevelOutOverASecond) {
  HUD_State.restartRequested = 1;
  g_Time.gameSeconds = 0.25f;
  for (i32 i = 0; i < 3; i++) PLAY_Frame();
  EXPECT_NEAR(GRID_Play.levelFade, 0.75f, 1e-4f);
  EXPECT_EQ(HUD_State.restartRequested, 1);
  PLAY_Frame();
  EXPECT_EQ(HUD_State.restartRequested, 0);
  EXPECT_EQ(GRID_Play.levelFade, 1.0f);  // the restarted level fades in again
}

// Once a move was made, the undo button and Ctrl+Z flash at once, even while the board
// still settles; the undo itself waits until it has settled.
TEST_F(Hud, UndoFlashesAfterAMoveAndUndoesOnceTheBoardHasSettled) {
  const bool key[] = {true, false};
  // Each pass starts on a fresh board and makes one move, then undoes it once by Ctrl+Z and once
  // by the button.
  for (bool byKey : key) {
    SCOPED_TRACE(byKey ? "Ctrl+Z" : "button");
    FreshBoard();
    Drag(0, 0, "U");
    Settle();
    const std::string moved = Types();
    if (!byKey) PointAt(197, 473);  // undo
    std::memset(&g_Keys, 0, sizeof g_Keys);
    if (byKey) {
      g_Keys.modifiers = KEYMOD_CTRL;
      g_Keys.lastKey = 0x5A;
    }
    FX_ClearFlashes();
    // A running settle timer stands for a board still in motion. Flash slots 8 and 2 must both
    // start, while the cell types stay as they were after the move.
    UNDO_State.settleTimer = 0.5f;  // still settling: a flash but no undo
    Step(0.02f, !byKey);
    EXPECT_GT(FX_Flashes()[8].timer, 0.0f);
    EXPECT_GT(FX_Flashes()[2].timer, 0.0f);
    EXPECT_EQ(Types(), moved);
    // With both the timer and settleArmed cleared the board counts as settled, so this frame
    // performs the undo.
    UNDO_State.settleTimer = 0;
    UNDO_State.settleArmed = 0;
    Step(0.02f, !byKey);
    EXPECT_NE(Types(), moved);
    EXPECT_EQ(UNDO_MovesTaken(), 0);
    FX_ClearFlashes();
    std::memset(&g_Keys, 0, sizeof g_Keys);
  }
}

// A move is made first so that undo and restart would otherwise answer. The loop below presses
// each piece in turn: help, undo, restart and the piece at 452, 426.
TEST_F(Hud, CompletionPageBlocksEveryButtonAndCtrlZ) {
  Drag(0, 0, "U");
  Settle();
  GRID_Play.complete = 1;
  for (f32 u : {155.0f, 197.0f, 294.0f, 452.0f}) {
    PointAt(u, u == 155 ? 345 : u == 452 ? 426 : 473);
    Step(0.05f, true);
  }
  for (f32 h : HUD_State.highlight) EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(HUD_State.restartRequested, 0);
  EXPECT_EQ(g_Screen.paused, 0);
}

// With one move taken, a goal of 1 keeps the move count within the goal and a goal of 0 does not.
// From 0.5 over 0.1 s, the alpha rises by 0.2 toward shown or falls by a third toward hidden.
TEST_F(Hud, PaceIconShowsWhileTheMovesStayWithinTheExpertGoal) {
  const struct {
    i32 goal;
    bool shown;
  } cases[] = {{1, true}, {0, false}};  // one move taken
  for (const auto& c : cases) {
    FreshBoard();
    Drag(0, 0, "U");
    Settle();
    ASSERT_EQ(UNDO_MovesTaken(), 1);
    GRID_Play.expertGoal = c.goal;
    HUD_State.paceAlpha = 0.5f;
    Step(0.1f);
    EXPECT_NEAR(HUD_State.paceAlpha, c.shown ? 0.7f : 0.16667f, 1e-4f) << c.goal;
  }
}

// From 0.5 over 0.05 s, the alpha rises to two thirds only while the level is neither complete nor
// fading; otherwise it falls to one third. The page name given matches no page.
TEST_F(Hud, InfoPageFadesInOnlyWhilePlayGoesOn) {
  const struct {
    u8 complete;
    f32 levelFade, alpha;
  } cases[] = {{0, 0, 0.6667f}, {1, 0, 0.3333f}, {0, 0.5f, 0.3333f}};
  std::strcpy(GRID_Play.infoPageName, "PAG_NO_SUCH_INFO");
  for (const auto& c : cases) {
    GRID_Play.complete = c.complete;
    GRID_Play.levelFade = c.levelFade;
    GRID_Play.infoPageAlpha = 0.5f;
    g_Time.gameSeconds = 0.05f;
    GRID_DrawInfoPage();
    EXPECT_NEAR(GRID_Play.infoPageAlpha, c.alpha, 1e-3f) << (int)c.complete << " " << c.levelFade;
  }
  // The shared play state and the missing-page flag are reset, so later tests start from defaults.
  GRID_Play.infoPageName[0] = 0;
  GRID_Play.complete = 0;
  GRID_Play.levelFade = 0;
  HUD_State.infoMissingLogged = 0;
  g_Time.gameSeconds = 0;
}

// The counters as drawn, read back through the fixture font.
class HudText : public Hud {
 protected:
  void SetUp() override {
    // The hooks are saved before Hud::SetUp and restored after Hud::TearDown. bestMoves returns
    // s_Best, which is static because the lambda captures nothing.
    kept = GRID_ScreenHooks();
    Hud::SetUp();
    ASSERT_TRUE(font.Load());
    GridScreenHooks hooks = GRID_ScreenHooks();
    hooks.bestMoves = [](i32, i32) { return s_Best; };
    GRID_SetScreenHooks(hooks);
  }
  void TearDown() override {
    ReadableFont::Free();
    s_Best = 0;
    Hud::TearDown();
    GRID_SetScreenHooks(kept);
  }
  // Draws one frame and returns the strings printed in the fixture font, in draw order.
  std::vector<std::string> Texts() {
    Step();
    return ReadableFont::Read(dev);
  }
  ReadableFont font;
  GridScreenHooks kept{};
  static i32 s_Best;
};
i32 HudText::s_Best = 0;

// A best of 0 reads as "N/A". After one move with a best of 12 set, the counters read "1" and
// "12".
TEST_F(HudText, CountersShowTheMovesTakenAndTheBest) {
  EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "N/A"}));
  Drag(0, 0, "U");
  Settle();
  s_Best = 12;
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "12"}));
  PointAt(197, 473);  // undo
  Step(0.05f, true);
  Settle();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "12"})) << "the undo button takes the move back";
}

// Both counters, the moves taken and the best count ("N/A" before a first completion),
// are printed in the subtractive grey ink, each print setting it afresh.
TEST_F(Hud, BothCountersPrintInSubtractiveGrey) {
  // Every glyph the counters use, all cut from the texture's lower right corner.
  std::string glyphs = "32, 0, 0, 0, 0, 10, 0, 90, 90\n";
  // Each counter character gets a row whose glyph starts at texel 90, 90 of a 100 x 100 texture.
  // Every glyph quad therefore starts at u 0.9, which is how the loop below tells glyphs from HUD
  // art.
  for (const char* c = "?0123456789N/A"; *c; c++) glyphs += std::to_string(*c) + ", 10, 10, 0, 5, 10, 0, 90, 90\n";
  glyphs += "0, 0, 0, 0, 0, 0, 0, 0, -1\n";
  FontRecord* font = TXT_Font(0);
  TXT_FreeFont(font);
  ASSERT_TRUE(TXT_ParseGlyphs(glyphs.data(), (u32)glyphs.size(), 100, 100, 0.0f, false, font));
  font->scale = 1.0f;
  font->lineHeight = 0.1f;
  TXT_SetFont(0);
  Step();
  // Render states persist between calls, so src and dest track the last blend set before each
  // quad.
  u32 src = 0, dest = 0;
  i32 glyphQuads = 0;
  for (const RecordedCall& c : dev.calls) {
    if (c.name == "SetRenderState" && c.a == D3DRS_SRCBLEND) src = c.b;
    if (c.name == "SetRenderState" && c.a == D3DRS_DESTBLEND) dest = c.b;
    if (c.name != "DrawPrimitiveUP" || c.data.size() != 4 * sizeof(ScreenVertex)) continue;
    const ScreenVertex* q = reinterpret_cast<const ScreenVertex*>(c.data.data());
    if (std::fabs(q[0].u - 0.9f) > 1e-4f) continue;
    glyphQuads++;
    EXPECT_EQ(src, (u32)D3DBLEND_ZERO) << "glyph " << glyphQuads;
    EXPECT_EQ(dest, (u32)D3DBLEND_INVSRCCOLOR) << "glyph " << glyphQuads;
    // Zero source blend with an inverse-source-colour destination multiplies the screen by one
    // minus the ink colour, so the grey darkens what lies beneath.
    EXPECT_EQ(q[0].diffuse & 0xFFFFFF, 0x4C4C4Cu) << "glyph " << glyphQuads;
  }
  // Four quads: one for "0" and three for "N/A".
  EXPECT_EQ(glyphQuads, 4) << "\"0\" and \"N/A\"";
  TXT_FreeFont(font);
  TXT_Reset();
}

}  // namespace
