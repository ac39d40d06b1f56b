// The level map.
#include "screens/map.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "core/archive.h"
#include "core/input.h"
#include "core/text16.h"
#include "core/timing.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "puzzle/board.h"
#include "puzzle/level.h"
#include "screens/codes.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"
#include <cstdio>
#include <cstring>

namespace {

// Slot 14 holds the backdrop, and slots 19 to 22 hold the four modes' level pictures.
constexpr i32 kBackdropSlot = 14;
constexpr i32 kFirstPictureSlot = 19;

const char* const kModeNames[MAP_MODES] = {"Tutorial", "Easy", "Normal", "Tricky"};
// Each mode's letter builds its picture id: mode 2 at level index 4 loads "TEX_N05".
const char kModeLetters[MAP_MODES] = {'T', 'E', 'N', 'H'};

// Sound windows of the advance clock (open intervals).
const f32 kWindows[3][2] = {{0.6f, 0.85f}, {1.1f, 1.35f}, {1.6f, 1.85f}};

// Status icon quarters: locked, not completed, within the goal, above it.
const f32 kIcons[4][4] = {
    {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f},
    {0.5f, 0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.5f},
};

MapAdvance s_advance;

// The level and the completion flags when no profile is current.
i32 s_noLevel[MAP_MODES];
const i32 s_noBest[MAP_MODES][MAP_LEVELS] = {};
const u8 s_noCompleted[MAP_MODES][MAP_LEVELS] = {};

// Moves the mode on to the level the map goes to after a completion.
void Advance(const MapProgress& progress, i32 m) {
  if (m < 0 || m >= MAP_MODES) return;
  progress.level[m] = MAP_NextLevel(progress.level[m], GRID_LevelsPerMode[m], progress.best[m],
                                    progress.completed[m], GRID_ExpertGoals[m]);
}

// The pointers lead into the current profile, so an out-of-range level is reset to 0 in the
// profile itself.
MapProgress Progress() {
  MapProgress p{s_noLevel, s_noBest, s_noCompleted};
  if (PlayerProfile* profile = PLR_Current()) p = MapProgress{profile->level, profile->best, profile->completed};
  // A damaged profile never indexes past its mode.
  for (i32 m = 0; m < MAP_MODES; m++)
    if (p.level[m] < 0 || p.level[m] >= GRID_LevelsPerMode[m]) p.level[m] = 0;
  return p;
}

// A level exists when the archives hold "LEV_" followed by GRID_LevelId's id; a level with no id
// does not exist.
bool LevelExists(i32 mode, i32 index) {
  char id[8], cid[16];
  if (!GRID_LevelId(mode, index, id, sizeof id)) return false;
  std::snprintf(cid, sizeof cid, "LEV_%s", id);
  return LMO_CIDExists(cid);
}

bool InWindow(f32 t) {
  for (const auto& w : kWindows)
    if (t > w[0] && t < w[1]) return true;
  return false;
}

void DrawQuad(f32 x0, f32 y0, f32 x1, f32 y1) {
  QUAD_SetRect(x0, y0, x1, y1);
  QUAD_Draw();
}

}  // namespace

i32 MAP_CountCompleted(const u8 completed[MAP_MODES][MAP_LEVELS]) {
  i32 n = 0;
  for (i32 m = 0; m < MAP_MODES; m++)
    for (i32 l = 0; l < MAP_LEVELS; l++) n += completed[m][l] != 0;
  return n;
}

bool MAP_ModeOpen(i32 mode, i32 completedCount, bool allOpen) {
  static const i32 kNeeded[MAP_MODES] = {0, 0, 11, 31};
  if (mode < 0 || mode >= MAP_MODES) return false;
  return allOpen || completedCount >= kNeeded[mode];
}

// A bad count or start comes back unchanged. The first walk wraps forward to an uncompleted level;
// only if none exists does the second look for one above its goal. With count 4, start 1, all
// completed, best {3,5,4,6} and goals {3,5,5,5}, it skips 2 (4 <= 5) and returns 3.
i32 MAP_NextLevel(i32 start, i32 count, const i32* best, const u8* completed, const i32* goals) {
  if (count <= 0 || start < 0 || start >= count) return start;
  i32 i = start;
  do {
    i = (i + 1) % count;
  } while (i != start && completed[i]);
  if (i != start) return i;
  do {
    i = (i + 1) % count;
  } while (i != start && best[i] <= goals[i]);
  return i;
}

// Shown numbers count from 1, and a bad mode reads as Tutorial: mode 1, index 0 gives "Easy Level
// 1 OF n", with n the mode's level count.
void MAP_TitleText(i32 mode, i32 index, char* out, i32 capacity) {
  if (mode < 0 || mode >= MAP_MODES) mode = 0;
  std::snprintf(out, capacity, "%s Level %d OF %d", kModeNames[mode], index + 1, GRID_LevelsPerMode[mode]);
}

void MAP_StatusText(bool locked, bool completed, i32 best, char* out, i32 capacity) {
  if (locked)
    std::snprintf(out, capacity, "Complete Levels To Unlock");
  else if (!completed)
    std::snprintf(out, capacity, "Click The Image To Play");
  else if (best == 1)
    std::snprintf(out, capacity, "Completed In %d Move!", best);
  else
    std::snprintf(out, capacity, "Completed In %d Moves!", best);
}

void MAP_IconRect(bool locked, bool completed, i32 best, i32 goal, f32 uv[4]) {
  // Row 0 means locked, 1 not completed, 2 completed at or under the goal and 3 above it. A locked
  // level shows row 0 whatever its record.
  i32 row = locked ? 0 : !completed ? 1 : best <= goal ? 2 : 3;
  std::memcpy(uv, kIcons[row], sizeof kIcons[row]);
}

i32 MAP_StepLevel(i32 index, i32 delta, i32 count) {
  if (count <= 0) return 0;
  // The second modulo lifts negative remainders: index 0, delta -1, count 5 gives -1 % 5 = -1,
  // then (-1 + 5) % 5 = 4.
  return ((index + delta) % count + count) % count;
}

i32 MAP_AdvanceTick(f32* timer, MapAdvance* state, f32 dt) {
  // A zero timer means no animation. The clock runs at 1.25 times game time. The sound bit fires
  // only on the frame the clock enters a window, and the flash bit on every frame inside one. The
  // advance bit fires once past 1.6, and past 2.1 the timer returns to 0.
  if (*timer == 0.0f) return 0;
  i32 out = 0;
  *timer += dt * 1.25f;
  const bool in = InWindow(*timer);
  if (in && !state->inWindow) out |= MAP_TICK_SOUND;
  if (in) out |= MAP_TICK_FLASH;
  state->inWindow = in;
  if (*timer > 1.6f && !state->done) {
    state->done = 1;
    out |= MAP_TICK_ADVANCE;
  }
  if (*timer > 2.1f) *timer = 0.0f;
  return out;
}

void MAP_DrawBackdrop(const char* cid) {
  LMO_LoadTempTexture(kBackdropSlot, cid);
  if (!TEX_SlotHolds(kBackdropSlot, cid)) return;  // never a previous screen's picture
  RND_SetBlend(0);
  RND_SetTexture(kBackdropSlot, 0);
  QUAD_SetDepth(0.9997f);
  QUAD_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  DrawQuad(0.0f, 0.0f, 1.0f, 1.0f);
}

void MAP_FinishAdvance() {
  PlayState& play = GRID_Play;
  // Acts at most once per animation: done and the zeroed timer keep both this call and the tick's
  // own advance from moving the mode again.
  if (g_Screen.state != STATE_MAP || play.mapAdvanceTimer == 0.0f || s_advance.done) return;
  s_advance.done = 1;
  play.mapAdvanceTimer = 0.0f;
  MAP_AdvanceMode(play.mode);
}

void MAP_AdvanceMode(i32 mode) { Advance(Progress(), mode); }

void MAP_Page(i32 phase, f32) {
  if (phase == PHASE_ENTER) {
    s_advance = MapAdvance{};
    g_Screen.levelMusicTimer = 0;
    MUSIC_Play("MUS_MAINMENU", true);
    return;
  }
  if (phase != PHASE_UPDATE) return;

  PlayState& play = GRID_Play;
  MapProgress progress = Progress();
  MAP_DrawBackdrop("TEX_MAP");

  const bool animating = play.mapAdvanceTimer != 0.0f;
  i32 tick = 0;
  if (animating) {
    // Clearing the shared mouse state also keeps PAG_Run from seeing a click. The hover test below
    // is skipped as well, so play.mode stays on the completed mode.
    g_Mouse.leftDown = g_Mouse.leftPressed = 0;  // no clicks while the map moves on
    tick = MAP_AdvanceTick(&play.mapAdvanceTimer, &s_advance, g_Time.gameSeconds);
    if (tick & MAP_TICK_SOUND) SND_Play(SND_FindSample("SND_MAPPING"), false, -1.0f, 0.6f, 0.0f);
    if (tick & MAP_TICK_ADVANCE) Advance(progress, play.mode);
  }

  PAG_Load("PAG_MAP", 1, true);
  const i32 completedCount = MAP_CountCompleted(progress.completed);
  const bool allOpen = g_MapOpenAllModes != 0;

  bool open[MAP_MODES];
  i32 hovered = -1;
  PagePictureItem* pictures[MAP_MODES] = {};
  for (i32 m = 0; m < MAP_MODES; m++) {
    const i32 level = progress.level[m];
    // A level the archives do not hold is never started.
    open[m] = MAP_ModeOpen(m, completedCount, allOpen) && LevelExists(m, level);
    char name[8], text[64];
    std::snprintf(name, sizeof name, "pic%d", m);
    PagePictureItem* pic = PAG_FindPicture(name, 1);
    pictures[m] = pic;
    if (pic) {
      // Each picture item is hidden from the page and given half sizes of 0.1; the second loop
      // draws it instead.
      pic->hidden = 1;
      pic->halfW = pic->halfH = 0.1f;
    }
    std::snprintf(name, sizeof name, "tit%d", m);
    MAP_TitleText(m, level, text, sizeof text);
    if (PageTextItem* t = PAG_FindText(name, 1)) STR16_FromUtf8(t->text, PAG_TEXT_LENGTH, text);
    std::snprintf(name, sizeof name, "text%d", m);
    MAP_StatusText(!open[m], progress.completed[m][level] != 0, progress.best[m][level], text, sizeof text);
    if (PageTextItem* t = PAG_FindText(name, 1)) STR16_FromUtf8(t->text, PAG_TEXT_LENGTH, text);
    // Hovering alone makes that mode and its level the current play, which a click below then
    // starts.
    if (!animating && pic && g_Mouse.x > pic->x - pic->halfW && g_Mouse.x < pic->x + pic->halfW &&
        g_Mouse.y > pic->y - pic->halfH && g_Mouse.y < pic->y + pic->halfH) {
      hovered = m;
      play.mode = m;
      play.levelIndex = level;
    }
  }

  const i32 clicked = PAG_Run(1);
  // Buttons 2 to 9 pair up per mode, the even one stepping back and the odd one forward: 7 gives
  // mode 2, step +1. The pictures show the step this frame, but the titles show it next frame.
  if (clicked >= 2 && clicked <= 9) {
    const i32 m = (clicked - 2) / 2;
    const i32 delta = (clicked % 2 == 0) ? -1 : 1;
    progress.level[m] = MAP_StepLevel(progress.level[m], delta, GRID_LevelsPerMode[m]);
  }

  for (i32 m = 0; m < MAP_MODES; m++) {
    const PagePictureItem* pic = pictures[m];
    if (!pic) continue;
    const i32 level = progress.level[m];
    const i32 slot = kFirstPictureSlot + m;
    char cid[24];
    std::snprintf(cid, sizeof cid, "TEX_%c%02d", kModeLetters[m], level + 1);
    LMO_LoadTempTexture(slot, cid);
    const f32 x0 = pic->x - pic->halfW, y0 = pic->y - pic->halfH;
    const f32 x1 = pic->x + pic->halfW, y1 = pic->y + pic->halfH;
    RND_SetBlend(0);
    // A black quad fills the picture's rectangle, and the picture is drawn over it scaled to 95%
    // about its centre, leaving a frame.
    RND_SetTexture(1, 0);
    QUAD_SetDepth(0.0003f);
    QUAD_SetColour(0.0f, 0.0f, 0.0f, 1.0f);
    QUAD_SetUV(0.0f, 0.0f, 1.0f, 0.9f);
    DrawQuad(x0, y0, x1, y1);
    if (TEX_SlotHolds(slot, cid)) {  // a missing picture draws nothing, never the previous one
      f32 grey = 0.5f;
      if (m == play.mode && (tick & MAP_TICK_FLASH))
        grey = 1.0f;
      else if (m == hovered && open[m])
        grey = 0.8f;
      RND_SetTexture(slot, 0);
      QUAD_SetColour(grey, grey, grey, 1.0f);
      QUAD_SetRect(x0, y0, x1, y1);
      QUAD_Scale(0.95f, pic->x, pic->y);
      QUAD_Draw();
    }
    f32 uv[4];
    MAP_IconRect(!open[m], progress.completed[m][level] != 0, progress.best[m][level], GRID_ExpertGoals[m][level], uv);
    RND_SetBlend(-1);
    RND_SetTexture(TEX_Find("TEX_MAPICONS"), 0);
    QUAD_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    QUAD_SetUV(uv[0], uv[1], uv[2], uv[3]);
    // With half sizes of 0.1, the icon spans from 0.08 left of the right edge to that edge, and
    // from the centre to y1.
    DrawQuad(x1 - pic->halfH + 0.02f, pic->y, x1, y1);
  }

  if (hovered >= 0 && g_Mouse.leftPressed && open[hovered]) {
    play.editorFlag = 0;
    GRID_EnterLevel();
    UI_PlaySelect();
    return;
  }
  if (clicked == 1) STATE_Set(STATE_MAINMENU, false, false);
}
