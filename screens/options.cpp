// The options screen and page: display mode, volumes, mute and the two switches.
#include "screens/options.h"
#include "audio/sound.h"
#include "core/config.h"
#include "core/input.h"
#include "graphics/device.h"
#include "platform/keys.h"
#include "screens/mainmenu.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"

namespace {

struct PendingMode {
  u8 set;
  i32 windowed, width, height;
};
PendingMode s_pending;

// What the player chose on the page since it was opened. It is kept apart from the
// mode in use, which the device may have fitted to a smaller desktop.
struct ChosenMode {
  u8 windowedSet, sizeSet;
  i32 windowed, width, height;
};
ChosenMode s_chosen;

void AskMode(i32 windowed, i32 width, i32 height) {
  if (!s_pending.set) s_pending = {1, g_Display.windowed, g_Display.width, g_Display.height};
  if (windowed >= 0) {
    s_pending.windowed = windowed;
    s_chosen.windowedSet = 1;
    s_chosen.windowed = windowed;
  }
  if (width > 0) {
    s_pending.width = width;
    s_pending.height = height;
    s_chosen.sizeSet = 1;
    s_chosen.width = width;
    s_chosen.height = height;
  }
}

}  // namespace

OptionsCopies OPTIONS_Current() {
  OptionsCopies c = {};
  i32 windowed = s_pending.set ? s_pending.windowed : g_Display.windowed;
  i32 width = s_pending.set ? s_pending.width : g_Display.width;
  c.fullScreen = windowed ? 0 : 1;
  c.highRes = width == 1024 ? 1 : 0;
  if (PlayerProfile* p = PLR_Current()) {
    c.effectsVolume = p->effectsVolume;
    c.musicVolume = p->musicVolume;
    c.mute = p->mute;
    c.hideTips = p->HTIPS;
    c.hideUi = p->HUI;
  }
  return c;
}

void OPTIONS_Apply(const OptionsCopies& before, const OptionsCopies& after) {
  // Only what the player changed acts: opening the page changes nothing.
  if (after.fullScreen != before.fullScreen) AskMode(after.fullScreen ? 0 : 1, 0, 0);
  if (after.highRes != before.highRes) {
    if (after.highRes) AskMode(-1, 1024, 768);
    else AskMode(-1, 800, 600);
  }
  PlayerProfile* p = PLR_Current();
  if (!p) return;
  if (after.musicVolume != before.musicVolume) {
    p->musicVolume = after.musicVolume;
    SND_SetMusicVolume(p->musicVolume);
  }
  if (after.effectsVolume != before.effectsVolume) {
    p->effectsVolume = after.effectsVolume;
    SND_SetEffectsVolume(p->effectsVolume);
  }
  if (after.mute != before.mute) {
    p->mute = after.mute ? 1 : 0;
    SND_SetMute(p->mute != 0);
  }
  if (after.hideTips != before.hideTips) p->HTIPS = after.hideTips ? 1 : 0;
  if (after.hideUi != before.hideUi) p->HUI = after.hideUi ? 1 : 0;
}

void OPTIONS_ReloadSettings() {
  s_chosen = {};
  const DisplaySettings inUse = g_Display;
  CFG_ReadSettings();
  // The display mode stays the device's own: a saved size the desktop cannot show was
  // fitted when the device took it, and must not come back behind the device's back.
  if (DEV_Device()) {
    g_Display.windowed = inUse.windowed;
    g_Display.width = inUse.width;
    g_Display.height = inUse.height;
  }
}

void OPTIONS_SaveSettings() {
  CFG_SaveChoice(s_chosen.windowedSet ? s_chosen.windowed : -1, s_chosen.sizeSet ? s_chosen.width : 0,
                 s_chosen.height);
}

void OPTIONS_ChooseWindowed(i32 windowed) {
  s_chosen.windowedSet = 1;
  s_chosen.windowed = windowed;
  CFG_SaveChoice(windowed, 0, 0);  // only the windowed flag was chosen
}

bool OPTIONS_ModePending() { return s_pending.set != 0; }

void OPTIONS_ApplyDeferred() {
  if (!s_pending.set) return;
  s_pending.set = 0;
  if (s_pending.windowed == g_Display.windowed && s_pending.width == g_Display.width &&
      s_pending.height == g_Display.height)
    return;
  g_Display.windowed = s_pending.windowed;
  g_Display.width = s_pending.width;
  g_Display.height = s_pending.height;
  DEV_ModeChange(true);
  // Saved at once, so that a close with the page still open keeps the choice.
  OPTIONS_SaveSettings();
}

bool OPTIONS_Page() {
  PAG_Load("PAG_OPTIONS", 0, true);
  static OptionsCopies copies;
  const OptionsCopies before = OPTIONS_Current();
  copies = before;
  PAG_BindInt(1, &copies.fullScreen);
  PAG_BindInt(2, &copies.highRes);
  PAG_BindFloat(3, &copies.effectsVolume);
  PAG_BindFloat(4, &copies.musicVolume);
  PAG_BindInt(5, &copies.mute);
  PAG_BindInt(6, &copies.hideTips);
  PAG_BindInt(7, &copies.hideUi);
  bool closed = false;
  if (g_Keys.pressed[VK_ESCAPE]) {
    UI_PlaySelect();
    g_Keys.lastKey = 0;
    g_Keys.pressed[VK_ESCAPE] = 0;
    closed = true;
  }
  switch (PAG_Run(0)) {
    case 1: closed = true; break;
    case 2: STATE_Set(STATE_MP3, false, false); break;  // the options page stays open
    default: break;
  }
  OPTIONS_Apply(before, copies);
  return closed;
}

void STATE_Options(i32 phase, f32) {
  switch (phase) {
    case PHASE_ENTER: OPTIONS_ReloadSettings(); break;
    case PHASE_UPDATE:
      TITLE_DrawBackdrop();
      if (OPTIONS_Page()) STATE_Back(false);
      break;
    case PHASE_LEAVE: OPTIONS_SaveSettings(); break;
    default: break;
  }
}
