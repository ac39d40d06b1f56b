// The pause overlay over the game, and the dormant tips and save-notice overlays.
#include "screens/pause.h"
#include "core/input.h"
#include "platform/keys.h"
#include "screens/mainmenu.h"
#include "screens/options.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

// Set while the options page stands in for the pause page inside the overlay. It is cleared when
// that page reports closing, and by PAUSE_Reset.
u8 s_optionsInPause = 0;
u8 s_saveNotice = 0;  // nothing sets it: the save notice never shows

// Consumes an Escape press. It plays the select sound and clears both the key's pressed flag and
// lastKey, so nothing later in the same frame sees the Escape again. Returns false when Escape was
// not pressed.
bool TakeEscape() {
  if (!g_Keys.pressed[VK_ESCAPE]) return false;
  UI_PlaySelect();
  g_Keys.lastKey = 0;
  g_Keys.pressed[VK_ESCAPE] = 0;
  return true;
}

}  // namespace

bool PAUSE_OptionsOpen() { return s_optionsInPause != 0; }
void PAUSE_Reset() { s_optionsInPause = s_saveNotice = 0; }

void STATE_PauseOverlay() {
  // Does nothing while a tips page is named, so the tips overlay has the screen to itself.
  // Otherwise the options page comes first, then the save notice, then the pause page.
  if (!g_Screen.paused || g_Screen.tipsName[0]) return;
  STATE_DrawDimmer();
  if (s_optionsInPause) {
    if (OPTIONS_Page()) {
      UI_ResetFrameState();
      s_optionsInPause = 0;
      // The settings file is written only when the options page is left, after the frame's UI
      // state has been reset.
      OPTIONS_SaveSettings();
    }
    return;
  }
  if (s_saveNotice) {
    SAVEGAME_Page(&s_saveNotice);
    return;
  }
  // Escape resumes the game, yet the pause page still loads and runs for this one frame.
  if (TakeEscape()) g_Screen.paused = 0;
  PAG_Load("PAG_PAUSE", 0, true);
  switch (PAG_Run(0)) {
    case 1:
      // The page is opened from the settings as saved, and from the next frame the options page
      // replaces the pause page.
      OPTIONS_ReloadSettings();
      s_optionsInPause = 1;
      UI_ResetFrameState();
      break;
    case 3:
      g_Screen.paused = 0;
      STATE_Set(STATE_MAINMENU, false, false);
      break;
    case 4: g_Screen.paused = 0; break;
    case 5:
      STATE_Set(STATE_HOWTOPLAY, false, false);
      UI_ResetFrameState();
      break;
    case 10: STATE_Set(STATE_MP3, false, false); break;
    case 12:
      g_Screen.paused = 0;
      STATE_Set(STATE_MAP, false, false);
      break;
    default: break;
  }
  if (!g_Screen.paused) {
    // The click or key that resumed does not reach the board.
    g_Mouse.leftPressed = g_Mouse.leftDown = 0;
  }
}

void TIPS_Overlay() {
  if (!g_Screen.tipsName[0]) return;
  STATE_DrawDimmer();
  PlayerProfile* p = PLR_Current();
  // Static, so the address bound with PAG_BindInt stays valid after the call. It is refilled from
  // the profile on each frame, so a change on the page lasts only through the write-back after
  // PAG_Run.
  static i32 hideTips;
  hideTips = p ? p->HTIPS : 0;
  const i32 before = hideTips;
  PAG_Load(g_Screen.tipsName, 4, true);
  PAG_BindInt(1, &hideTips);
  if (PAG_Run(4) == 1) {
    g_Screen.tipsName[0] = 0;
    g_Screen.paused = 0;
  }
  if (p && hideTips != before) p->HTIPS = hideTips ? 1 : 0;
}

void SAVEGAME_Page(u8* flag) {
  if (!flag || !*flag) return;
  PAG_Load("PAG_SAVEGAME", 3, true);
  i32 id = PAG_Run(3);
  if (id == 1 || id == 2) {
    g_Screen.paused = 0;
    STATE_Set(STATE_MAINMENU, false, false);
    *flag = 0;
  }
  // Escape dismisses the notice without leaving the game.
  if (TakeEscape()) *flag = 0;
}
