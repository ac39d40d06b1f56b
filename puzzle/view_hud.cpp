/*
 * Draws the play HUD over the board and runs the per-frame play step that wraps the level.
 * HUD_Draw cuts two panels and four buttons out of one 512-unit texture atlas through
 * HUD_DrawPiece. It fades each button's highlight and glow, and a click goes to Press only when
 * Answers allows it. PLAY_Frame moves GRID_Play.levelFade: down while playing, up to 1 on a
 * restart or a leave, where the level is restarted or the leave is reported. HUD_State is shared
 * between these calls: pieceHovered is cleared once per HUD_Draw, and glowX/glowY/glowAmount are
 * set by the caller just before each HUD_DrawPiece, which uses them and clears glowAmount.
 */
#include "puzzle/view_hud.h"

#include <cmath>
#include <cstdio>

#include "audio/sound.h"
#include "core/archive.h"
#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/random.h"
#include "core/timing.h"
#include "graphics/camera.h"
#include "graphics/font.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "puzzle/board.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/undo.h"
#include "puzzle/view_board.h"
#include "puzzle/view_bolt.h"
#include "puzzle/view_cursor.h"
#include "puzzle/view_edit.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

HudState HUD_State;

namespace {
// Texture slots for the panel atlas and the glare sprite; HUD_DrawPiece switches to the glare slot
// for a glow and back to the panel slot after it.
constexpr i32 SLOT_PANEL = 39, SLOT_GLARE = 2;

// One button's rectangle and glow centre, in 512-unit atlas coordinates; left picks anchoring to
// the screen's left edge rather than its right.
struct HudButton {
  f32 uMin, vMin, uMax, vMax;
  u8 left;
  f32 glowX, glowY;
};
// Rows follow the HUD_HELP..HUD_PAUSE order, so the loop index is the button id that Answers and
// Press switch on.
const HudButton kButtons[HUD_BUTTONS] = {
    {155, 345, 348, 384, 1, 240, 361},  // help
    {197, 473, 276, 512, 0, 240, 361},  // undo
    {294, 473, 414, 512, 0, 354, 361},  // restart
    {452, 426, 502, 512, 0, 474, 339},  // pause
};

// The frame's game-time step; every fade in this file scales by it.
f32 GameSeconds() { return g_Time.gameSeconds; }

// Restores alpha blend, the panel texture and a tint taken from the board's ground colour: a
// channel of 0 gives 0.2 and 1 gives 0.7. It is called again after anything that changes the draw
// state.
void PanelState() {
  const BoardState& b = GRID_Board;
  RND_SetBlend(BLEND_ALPHA);
  RND_SetTexture(SLOT_PANEL, 0);
  QUAD_SetColour(b.groundR * 0.5f + 0.2f, b.groundG * 0.5f + 0.2f, b.groundB * 0.5f + 0.2f, 1);
}

// A missing paused hook counts as not paused.
bool Paused() {
  const GridScreenHooks& s = GRID_ScreenHooks();
  return s.paused && s.paused();
}

bool Playing() {
  return !Paused() && !GRID_Play.complete;
}

// Undo from the button or Ctrl+Z: the flash and sound answer the press at once; the
// undo itself waits until the board has settled.
void Undo() {
  FX_StartFlash(8);
  FX_StartFlash(2);
  UNDO_Undo();
  UI_PlaySelect();
}

// Undo and restart need an undo depth of at least 2. Restart and pause are refused while the level
// is being left, and the default case covers HUD_PAUSE.
bool Answers(i32 button) {
  i32 depth = UNDO_State.depth;
  switch (button) {
    case HUD_HELP: return Playing();
    case HUD_UNDO: return Playing() && depth >= 2;
    case HUD_RESTART: return Playing() && depth >= 2 && !GRID_Play.leave;
    default: return Playing() && !GRID_Play.leave;
  }
}

// Setting the highlight to 0.5 makes it dip on a click and then fade back while hovered. In test
// play a restart reloads the level at once. Otherwise it only sets restartRequested, and
// PLAY_Frame restarts the level when the fade reaches 1.
void Press(i32 button, f32& h) {
  h = 0.5f;
  switch (button) {
    case HUD_HELP:
      if (GRID_ScreenHooks().showHowToPlay) GRID_ScreenHooks().showHowToPlay();
      UI_PlaySelect();
      break;
    case HUD_UNDO: Undo(); break;
    case HUD_RESTART:
      UI_PlaySelect();
      if (GRID_Play.testPlay) {
        GRID_LoadLevel("TestPlay");
        GRID_StartLevel(1);
      } else {
        SND_Play(SND_FindSample("SND_RESTART"), false, -1.0f, 1.0f, 0);
        HUD_State.restartRequested = 1;
      }
      break;
    default:
      if (GRID_ScreenHooks().pause) GRID_ScreenHooks().pause();
      UI_PlaySelect();
      break;
  }
}

// Every print puts blend, colour and font back to their defaults, so each counter sets
// its ink. The counters' own face falls back to the game font when it is missing.
void CounterInk() {
  TXT_SetFont(TXT_COUNTER_FONT);
  TXT_SetBlend(BLEND_SUB);
  TXT_SetColour(0.3f, 0.3f, 0.3f);
}

// A move count below 1 prints as 0. A best of 0, or no bestMoves hook, prints "N/A". Both boxes
// move down with slide, so the counters travel with the panel. The blend and panel state are
// restored at the end because the next button draw expects them.
void PrintCounters(f32 slide) {
  char text[16];
  i32 taken = UNDO_MovesTaken();
  if (taken < 1) std::snprintf(text, sizeof text, "0");
  else std::snprintf(text, sizeof text, "%d", taken);
  TXT_SetBox(0.06f, slide + 0.938f, 1.0f, slide + 1.0f);
  CounterInk();
  TXT_Print8(text, 1.0f, 0.35f, 0.42f, 'l');
  const GridScreenHooks& screens = GRID_ScreenHooks();
  i32 best = screens.bestMoves ? screens.bestMoves(GRID_Play.mode, GRID_Play.levelIndex) : 0;
  TXT_SetBox(0.06f, slide + 0.976f, 1.0f, slide + 1.0f);
  CounterInk();
  if (best == 0) {
    TXT_Print8("N/A", 1.0f, 0.32f, 0.42f, 'l');
  } else {
    std::snprintf(text, sizeof text, "%d", best);
    TXT_Print8(text, 1.0f, 0.35f, 0.42f, 'l');
  }
  TXT_SetBlend(BLEND_ALPHA);
  PanelState();
}

// The icon fades out in about 0.3 s once moves pass expertGoal and fades back in over 0.5 s
// otherwise. Its size follows the alpha: at 1 the half extents are 0.11 by about 0.073, and the
// 4/3 factor corrects for the screen's aspect.
void DrawPace(f32 slide) {
  HudState& h = HUD_State;
  f32 gs = GameSeconds();
  if (UNDO_MovesTaken() > GRID_Play.expertGoal) h.paceAlpha = std::fmax(0.0f, h.paceAlpha - gs * 3.3333f);
  else h.paceAlpha = std::fmin(1.0f, h.paceAlpha + 2 * gs);
  if (h.paceAlpha == 0) return;
  PanelState();
  RND_SetTexture(TEX_Find("TEX_SCARABCURSOR"), 0);
  f32 hw = 2 * h.paceAlpha * 0.055f, hh = h.paceAlpha * 0.055f * 4 / 3;
  QUAD_SetRect(0.161f - hw, slide + 0.932f - hh, 0.161f + hw, slide + 0.932f + hh);
  QUAD_SetUV(0.5f, 0.75f, 1, 1);
  QUAD_Draw();
}
}  // namespace

bool HUD_IsGoalsScreen() {
  const GridScreenHooks& s = GRID_ScreenHooks();
  return s.goalsShown && s.goalsShown();
}

void HUD_SetCamera() { GRID_SetBoardCamera(); }

// A levelFade of 1 starts with the panels slid down by 0.2, and PLAY_Frame eases them in. The
// goals screen starts at 0 so nothing slides there.
void HUD_Reset() {
  HudState& h = HUD_State;
  GRID_Play.levelFade = HUD_IsGoalsScreen() ? 0.0f : 1.0f;
  h.restartRequested = 0;
  CURSOR_Reset();
  MOUSE_SetPos(0.5f, 0.5f);
  h.paceAlpha = 0;
}

void HUD_LevelStart() {
  HUD_State.paceAlpha = 0;
  EDIT_ClearPick();
}

// Example, the restart button at s = 0.45: w = 120/512 × 0.45 ≈ 0.105, and x0 = 1 − (1 − 414/512)
// × 0.45 − w ≈ 0.808, so its right edge keeps its atlas distance from the screen edge. The hit
// test scales the quad 1.7× about its centre and then undoes the scale. The result is true only
// for a clickable piece that is the first this frame to claim the mouse.
bool HUD_DrawPiece(f32 uMin, f32 vMin, f32 uMax, f32 vMax, u8 left, f32 scale, f32 slide, u8 clickable) {
  HudState& h = HUD_State;
  f32 s = scale * 0.45f * (left ? 0.9f : 1.0f);
  f32 w = (uMax - uMin) / 512 * s, ht = (vMax - vMin) / 512 * s * 4 / 3;
  f32 x0 = left ? uMin / 512 * s : 1 - (1 - uMax / 512) * s - w;
  QUAD_SetRect(x0, 1 - ht, x0 + w, 1);
  QUAD_SetUV(uMin / 512, vMin / 512, uMax / 512, vMax / 512);
  QUAD_Move(0, slide);
  QUAD_Draw();
  bool hit = false;
  if (clickable) {
    f32 cx = x0 + w / 2, cy = 1 - ht / 2 + slide;
    QUAD_Scale(1.7f, cx, cy);
    // Overlapping enlarged areas: the piece drawn first keeps the mouse.
    hit = QUAD_IsMouseOver() && !h.pieceHovered;
    if (hit) h.pieceHovered = 1;
    QUAD_Scale(1 / 1.7f, cx, cy);
  }
  if (h.glowAmount != 0) {
    f32 gx = left ? h.glowX / 512 * s : 1 - (1 - h.glowX / 512) * s;
    f32 gy = 1 - (384 - h.glowY) / 512 * s * 4 / 3;
    RND_SetTexture(SLOT_GLARE, 0);
    RND_SetBlend(BLEND_ADD);
    QUAD_SetCentre(gx, gy, h.glowAmount * 0.2f);
    QUAD_SetUV(0, 0, 0.5f, 0.5f);
    QUAD_SetColour(0.7f, 0.7f, 0.3f, 1);
    QUAD_RotateAbout(3 * GameSeconds(), gx, gy);
    QUAD_Move(0, slide);
    QUAD_Draw();
    RND_SetTexture(SLOT_PANEL, 0);
    RND_SetBlend(BLEND_ALPHA);
    h.glowAmount = 0;
  }
  return hit;
}

// Nothing is drawn in the editor. The two fixed panels come first and are not clickable. Each
// button's colour and glow come from its highlight, the hover sound plays only when the highlight
// starts from 0, and the counters are printed right after the help button.
void HUD_Draw() {
  HudState& h = HUD_State;
  if (GRID_Play.editorFlag) return;
  h.pieceHovered = 0;
  f32 slide = GRID_Play.levelFade * 0.2f;
  QUAD_Reset();
  QUAD_SetDepth(0.0003f);
  PanelState();
  HUD_DrawPiece(0, 22, 394, 128, 1, 1, slide, 0);
  HUD_DrawPiece(177, 145, 512, 256, 0, 1, slide, 0);
  for (i32 i = 0; i < HUD_BUTTONS; i++) {
    const HudButton& b = kButtons[i];
    f32& hl = h.highlight[i];
    PanelState();
    QUAD_SetColour(hl / 2, hl / 2, hl / 2, hl);
    h.glowX = b.glowX;
    h.glowY = b.glowY;
    h.glowAmount = hl / 2;
    bool over = HUD_DrawPiece(b.uMin, b.vMin, b.uMax, b.vMax, b.left, 1, slide, 1);
    if (over && Answers(i)) {
      if (hl == 0) UI_PlayHover();
      UTIL_FadeUp(&hl, 0.1f);
      if (g_Mouse.leftPressed) Press(i, hl);
    } else {
      UTIL_FadeDown(&hl, 0.4f);
    }
    if (i == HUD_HELP) PrintCounters(slide);
  }
  // Ctrl+Z also checks leave itself, besides what Answers(HUD_UNDO) requires.
  if ((g_Keys.modifiers & KEYMOD_CTRL) && g_Keys.lastKey == 0x5A && Answers(HUD_UNDO) && !GRID_Play.leave) Undo();
  DrawPace(slide);
}

void HUD_UpdateGlow() {
  f32* t = HUD_State.cursorGlowTarget;
  GRID_DrawDragBeam(&t[0], &t[1], &t[2]);
}

// Cursor size grows with board width: a width of 8 gives (0.8 + 0.15) × 0.2 = 0.19. When the fade
// reaches 1 after a leave, the view is reset, the map timer starts and levelLeft gets the move
// count. It then returns before the pointer is projected. In test play a leave does not fade out.
void PLAY_Frame() {
  HudState& h = HUD_State;
  PlayState& p = GRID_Play;
  f32 gs = GameSeconds();
  h.cursorSize = (GRID_Board.width * 0.1f + 0.15f) * 0.2f;
  if (p.editorFlag) p.complete = p.leave = 0;
  if (!h.restartRequested && (!p.leave || p.testPlay)) {
    p.levelFade = std::fmax(0.0f, p.levelFade - gs);
  } else {
    p.levelFade += gs;
    if (p.levelFade >= 1.0f) {
      p.levelFade = 1.0f;
      if (h.restartRequested) {
        h.restartRequested = 0;
        HUD_Reset();
        GRID_ClearEffects();
        GRID_StartLevel(0);
      } else {
        p.leave = 0;
        HUD_Reset();
        GRID_ClearEffects();
        p.mapAdvanceTimer = 0.01f;
        FX_DrawWhiteQuad(1.0f, 0.0003f);
        const GridScreenHooks& screens = GRID_ScreenHooks();
        if (screens.levelLeft) screens.levelLeft(p.mode, p.levelIndex, UNDO_MovesTaken());
        return;
      }
    }
  }
  // The mouse pixel is unprojected at the screen depth of the world origin, which gives the
  // pointer's point on the board for both the HUD and the grid input.
  CAM_SetMatrices();
  Vec3 origin = {0, 0, 0}, o, m, w;
  CAM_Project(&origin, &o);
  m = {(f32)g_Display.width * g_Mouse.x, (f32)g_Display.height * g_Mouse.y, o.z};
  CAM_Unproject(&m, &w);
  h.boardMouseX = w.x;
  h.boardMouseY = w.y;
  GRID_Input.pointX = w.x;
  GRID_Input.pointY = w.y;
}

// Nothing happens without a page name or in the editor. The page fades in over about 0.3 s only
// while the level is unfinished and the level fade has ended, and fades out otherwise. The page
// runs in page slot 3.
void GRID_DrawInfoPage() {
  PlayState& p = GRID_Play;
  if (!p.infoPageName[0] || p.editorFlag) return;
  f32 gs = GameSeconds();
  if (!p.complete && p.levelFade == 0) p.infoPageAlpha = std::fmin(1.0f, p.infoPageAlpha + gs * 3.3333f);
  else p.infoPageAlpha = std::fmax(0.0f, p.infoPageAlpha - gs * 3.3333f);
  // A missing page is logged once and skipped (loading it would be fatal).
  if (!LMO_CIDExists(p.infoPageName)) {
    if (!HUD_State.infoMissingLogged) LOG_Print("Info page %s not found", p.infoPageName);
    HUD_State.infoMissingLogged = 1;
    return;
  }
  PAG_Load(p.infoPageName, 3, true);
  PAG_SetAlpha(p.infoPageAlpha);
  PAG_Run(3);
}
