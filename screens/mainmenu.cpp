// The main menu (state 1), the title backdrop, the dimmer and the pointer.
#include "screens/mainmenu.h"
#include "audio/music.h"
#include "core/app.h"
#include "core/archive.h"
#include "core/input.h"
#include "core/text16.h"
#include "graphics/language.h"
#include "graphics/quad.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "puzzle/board.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"


namespace {

// This is the same temporary slot the map's backdrop uses, so each backdrop loads its own picture
// into it.
constexpr i32 kBackdropSlot = 14;

// Stretches the whole texture over the whole screen in a flat grey. The backdrop draws at depth
// 0.9997 and the dimmer at 0.0003.
void FullScreenQuad(i32 texture, i32 blend, f32 depth, f32 grey) {
  QUAD_SetRect(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
  QUAD_SetDepth(depth);
  QUAD_SetColour(grey, grey, grey, 1.0f);
  RND_SetBlend(blend);
  RND_SetTexture(texture, 0);
  QUAD_Draw();
}

// Loads the menu page; the greeting is filled in whenever the page is fresh.
void LoadPage(bool always) {
  // Without always, the greeting is filled in only when PAG_Load reports a fresh page. Entering
  // the menu passes true, so the greeting is rebuilt on each entry.
  if (!PAG_Load("PAG_MAINMENU", 0, true) && !always) return;
  PlayerProfile* profile = PLR_Current();
  if (PageTextItem* item = PAG_FindText("name", 0))
    STR16_Copy(item->text, PAG_TEXT_LENGTH, MAINMENU_Greeting(profile ? profile->name : u""));
}

}  // namespace

void SCREEN_DrawBackdrop(const char* texture) {
  LMO_LoadTempTexture(kBackdropSlot, texture);
  FullScreenQuad(kBackdropSlot, 0, 0.9997f, 0.5f);
}

void TITLE_DrawBackdrop() { SCREEN_DrawBackdrop("TEX_TITLE"); }

void STATE_DrawDimmer() { FullScreenQuad(TEX_Find("TEX_FX_WHITE"), 3, 0.0003f, 0.2f); }

// The pointer uses h = 0.028 except in the unpaused game, where it shows only in the editor, at
// 0.04. For 0.028 the quad is 0.056 wide and about 0.075 high, using the top-left quarter of
// TEX_POINTER.
void POINTER_Draw(bool force2D) {
  f32 h = 0.04f * 0.7f;
  if (!force2D && g_Screen.state == STATE_GAME && !g_Screen.paused) {
    // The 3-D cursor stands in for the pointer while the game runs.
    if (!GRID_Play.editorFlag) return;
    h = 0.04f;
  }
  const f32 x = g_Mouse.x, y = g_Mouse.y;
  QUAD_SetRect(x, y, x + 2.0f * h, y + 2.0f * h * 1.3333f);
  QUAD_SetUV(0.0f, 0.0f, 0.5f, 0.5f);
  QUAD_SetDepth(0.0001f);
  f32 grey = 0.5f;
  // While the left button is held, the pointer shrinks to 90% about its corner at (x, y) and
  // darkens.
  if (g_Mouse.leftDown) {
    QUAD_Scale(0.9f, x, y);
    grey = 0.4f;
  }
  QUAD_SetColour(grey, grey, grey, 1.0f);
  RND_SetBlend(-1);
  RND_SetTexture(TEX_Find("TEX_POINTER"), 0);
  QUAD_Draw();
}

// The result sits in one static buffer that the next call overwrites. Each "%s" takes the name,
// cut so the text stays within PAG_TEXT_LENGTH - 1 characters; "Welcome %s" with "Ann" gives
// "Welcome Ann".
const char16_t* MAINMENU_Greeting(const char16_t* name) {
  static char16_t text[PAG_TEXT_LENGTH];
  // The language text holds "%s" where the name goes.
  const char16_t* format = TXT_Get(u"T_MMWELCOME");
  if (!format || STR16_Equal(format, u"T_MMWELCOME")) format = u"Welcome %s";
  u32 n = 0;
  for (const char16_t* p = format; *p && n + 1 < PAG_TEXT_LENGTH; ++p) {
    if (p[0] == u'%' && p[1] == u's') {
      for (const char16_t* q = name ? name : u""; *q && n + 1 < PAG_TEXT_LENGTH; ++q) text[n++] = *q;
      ++p;
    } else {
      text[n++] = *p;
    }
  }
  text[n] = 0;
  return text;
}

void STATE_MainMenu(i32 phase, f32) {
  if (phase == PHASE_ENTER) {
    g_Screen.levelMusicTimer = 0.0f;
    MUSIC_Play("MUS_MAINMENU", true);
    g_Screen.resume = 0;
    LoadPage(true);
    GRID_NewLevel();
    return;
  }
  if (phase != PHASE_UPDATE) return;
  TITLE_DrawBackdrop();
  LoadPage(false);
  switch (PAG_Run(0)) {
    case 1: g_App.quit = 1; break;
    case 2:
      // Play goes to the map once any level is completed, and otherwise to story number 1.
      if (PLR_CompletedCount(PLR_Current()) > 0) {
        STATE_Set(STATE_MAP, false, false);
      } else {
        g_Screen.storyNumber = 1;
        STATE_Set(STATE_STORY, false, false);
      }
      break;
    case 4: STATE_Set(STATE_OPTIONS, false, false); break;
    case 5: STATE_Set(STATE_PROFILES, false, false); break;
    case 10: STATE_Set(STATE_HOWTOPLAY, false, false); break;
    case 12: STATE_Set(STATE_MP3, false, false); break;
    default: break;
  }
}
