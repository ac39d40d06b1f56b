// The screen-state machine, game start-up and the per-frame screen pass.
#include "screens/state.h"
#include "audio/sound.h"
#include "screens/app.h"
#include "core/archive.h"
#include "core/error.h"
#include "core/input.h"
#include "core/log.h"
#include "core/maths.h"
#include "core/timing.h"
#include "graphics/material.h"
#include "graphics/font.h"
#include "graphics/particles.h"
#include "graphics/screenfx.h"
#include "graphics/texture.h"
#include "puzzle/view_board.h"
#include "puzzle/view_sink.h"
#include "puzzle/board.h"
#include "screens/codes.h"
#include "screens/game.h"
#include "screens/goals.h"
#include "screens/mainmenu.h"
#include "screens/map.h"
#include "screens/mp3screen.h"
#include "screens/options.h"
#include "screens/profile_pages.h"
#include "screens/profile.h"
#include "screens/splash.h"
#include "screens/story.h"
#include "ui/page.h"
#include "ui/widget.h"
#include <cstdio>
#include <cstring>

// The one screen record that STATE_Set, STATE_Back, STATE_Run, FRAME_Render and every screen
// handler read and write; its state stays 0 until GAME_Load makes the first STATE_Set.
ScreenState g_Screen;

namespace {

// Indexed directly by state id, so slot 0 is unused and the array holds one more entry than the
// history; a null entry makes STATE_Run skip that state in every phase.
StateHandler s_handlers[STATE_HISTORY_SIZE + 1] = {
    nullptr,            // 0: before start-up ends
    STATE_MainMenu,     // 1
    STATE_Options,      // 2
    nullptr,            // 3: the profile pages, called apart (phase 1 only)
    STATE_HowToPlay,    // 4
    nullptr,            // 5: no screen
    STATE_Game,         // 6
    STATE_Mp3Options,   // 7
    MAP_Page,           // 8
    STATE_Story,        // 9
    STATE_GoalsGenerator,  // 10
};
// Set only through STATE_SetHandler for state 3; when present, STATE_Run calls it instead of
// PLR_ProfilePages, and the pages are then never left by a choice.
StateHandler s_profilePagesOverride = nullptr;

// GAME_Load switches to this state last; it becomes STATE_PROFILES when no profile is loaded or
// none is found.
StateId s_firstState = STATE_MAINMENU;
// Raised by each immediate STATE_Set, so an outer STATE_Set can tell whether the enter phase it
// ran switched again.
u32 s_switchSerial = 0;  // counts immediate switches

// When the history is full, the oldest entry is dropped: entries 1..9 move down to 0..8 and the
// new state goes into slot 9, so the depth stays at 10.
void PushHistory(StateId next) {
  if (g_Screen.historyDepth >= STATE_HISTORY_SIZE) {
    memmove(g_Screen.history, g_Screen.history + 1, sizeof(i32) * (STATE_HISTORY_SIZE - 1));
    g_Screen.history[STATE_HISTORY_SIZE - 1] = next;
    g_Screen.historyDepth = STATE_HISTORY_SIZE;
  } else {
    g_Screen.history[g_Screen.historyDepth++] = next;
  }
}

// Loads four copies of a red effect, one per colour, and swaps their red material for that
// colour's own; for example, prefix PFX_GONE_ with BLUE loads PFX_GONE_BLUE and gives it
// MTL_PFX_BLUE.
void LoadRecolouredEffects(const char* source, const char* prefix) {
  static const char* const kColours[] = {"GREEN", "BLUE", "YELLOW", "PURPLE"};
  for (const char* colour : kColours) {
    char name[32], material[32];
    snprintf(name, sizeof name, "%s%s", prefix, colour);
    snprintf(material, sizeof material, "MTL_PFX_%s", colour);
    i32 slot = PFX_LoadCID(source, name);
    PFX_SwapMaterial(slot, MTL_Find("MTL_PFX_RED"), MTL_Find(material));
  }
  Vec3 up{0.0f, 1.0f, 0.0f};
  // The gravity direction is set to +y once, after all four copies have loaded.
  PFX_SetGravityDir(&up);
}

}  // namespace

StateHandler STATE_SetHandler(StateId id, StateHandler handler) {
  // State 3 has a null slot in the table because STATE_Run handles it separately, so its handler
  // is kept on its own.
  if (id == STATE_PROFILES) {
    StateHandler old = s_profilePagesOverride;
    s_profilePagesOverride = handler;
    return old;
  }
  // Ids outside 1..10 change nothing and return nullptr.
  if (id < 1 || id > STATE_HISTORY_SIZE) return nullptr;
  StateHandler old = s_handlers[id];
  s_handlers[id] = handler;
  return old;
}

void STATE_Run(i32 phase) {
  i32 state = g_Screen.state;
  // The profile pages run only in the update phase; enter, overlay and leave do nothing for state
  // 3.
  if (state == STATE_PROFILES) {
    if (phase != PHASE_UPDATE) return;
    bool chosen = false;
    if (s_profilePagesOverride) {
      s_profilePagesOverride(phase, g_Screen.fade);
      chosen = false;
    } else {
      chosen = PLR_ProfilePages();
    }
    if (chosen) STATE_Set(STATE_MAINMENU, false, false);
    return;
  }
  // This also covers state 0, before start-up ends, when no screen runs.
  if (state < 1 || state > STATE_HISTORY_SIZE || !s_handlers[state]) return;
  s_handlers[state](phase, g_Screen.fade);
}

void STATE_Set(StateId next, bool deferred, bool skipEnter) {
  // A deferred switch only records its target and starts the fade-out; FRAME_Render makes the real
  // switch once the fade drops below 0.
  if (deferred) {
    g_Screen.pendingState = next;
    g_Screen.transition = 2;
    return;
  }
  g_Screen.transition = 0;
  // The new screen starts fully shown; a switch made from FRAME_Render's fade-out is set back to 0
  // there, so it can fade in.
  g_Screen.fade = 1.0f;
  STATE_Run(PHASE_LEAVE);
  // Saving happens before the state changes, and only when the game screen is the one being left.
  if (g_Screen.state == STATE_GAME) APP_SaveAll();
  g_Screen.state = next;
  UI_ResetFrameState();
  u32 serial = ++s_switchSerial;
  if (!skipEnter) STATE_Run(PHASE_ENTER);
  // An enter phase that switched again (a screen refusing to open) has already pushed
  // where it went; pushing this state after it would put the history out of order.
  if (serial == s_switchSerial) PushHistory(next);
  // Turned off after the enter phase, so lighting or fog enabled by an enter phase does not last
  // past the switch.
  MTL_AllowLighting(false);
  MTL_AllowFog(false);
}

void STATE_Back(bool skipEnter) {
  if (g_Screen.historyDepth < 2) return;
  // The top of the history is the current screen, and the entry below it is the previous one.
  // Depth drops by two because STATE_Set pushes the target again: [1,8,9] becomes [1] and then
  // [1,8].
  StateId previous = g_Screen.history[g_Screen.historyDepth - 2];
  g_Screen.historyDepth -= 2;
  STATE_Set(previous, false, skipEnter);
}

void FRAME_Render() {
  // Game time stops only while the game screen is paused; every other screen runs at scale 1.
  g_Time.timeScale = (g_Screen.state == STATE_GAME && g_Screen.paused) ? 0.0f : 1.0f;

  if (g_Screen.transition == 2) {
    // At 2 per second, a fade from 1 falls below 0 in about half a second. The switch then sets
    // fade to 1 and transition to 0, and both are overridden here so the new screen fades in over
    // another half second.
    g_Screen.fade -= 2.0f * g_Time.gameSeconds;
    if (g_Screen.fade < 0.0f) {
      STATE_Set(g_Screen.pendingState, false, false);
      g_Screen.transition = 1;
      g_Screen.fade = 0.0f;
    }
    // No click reaches the screen that is leaving.
    g_Mouse.leftDown = g_Mouse.leftPressed = 0;
    g_Mouse.rightDown = g_Mouse.rightPressed = 0;
  } else if (g_Screen.transition == 1) {
    g_Screen.fade += 2.0f * g_Time.gameSeconds;
    if (g_Screen.fade > 1.0f) {
      g_Screen.fade = 1.0f;
      g_Screen.transition = 0;
    }
  }

  // The update phase draws before the materials are rendered, and the overlay phase draws after
  // them, beneath the flashes and overlays.
  UI_BeginFrame();
  PAG_SetAlpha(g_Screen.fade);
  STATE_Run(PHASE_UPDATE);
  MTL_RenderAll(false);
  STATE_Run(PHASE_OVERLAY);
  FX_DrawFlashes();
  FX_DrawOverlays();
  PAG_AdvanceClock();
  // The goals screen gets no tooltip, no pointer and no code check.
  if (g_Screen.state != STATE_GOALS) {
    TOOLTIP_Draw();
    POINTER_Draw(false);
    CODES_Update();
  }
}

void GAME_NameFixedTextures() {
  static const char* const kFixedTextures[] = {"TEX_SCARAB01",   "TEX_CUBEFRAME", "TEX_CUBESHADOW",
                                               "TEX_RUNEICONS",  "TEX_RUNESTONES", "TEX_UI_PANEL",
                                               "TEX_SCARABCURSOR"};
  // The array's seven names fill texture slots 34 to 40, in order.
  for (i32 i = 0; i < 7; i++) {
    char name[32];
    snprintf(name, sizeof name, "%s", kFixedTextures[i]);
    TEX_SetName(34 + i, name);
  }
}

// Returns false at the first step that fails: finding the archives, a splash stopped by a close
// request, or the preload. Profiles load before the splash, so the first state is decided before
// any screen runs.
bool GAME_Load() {
  g_Screen.tipsName[0] = 0;
  CODES_Load();

  GAME_NameFixedTextures();

  PLR_LoadAll("Players");
  if (!PLR_HaveProfiles() || !PLR_Find(nullptr)) {
    PLR_RequestWelcome();
    s_firstState = STATE_PROFILES;
  }

  if (!LMO_FindArchives("ZEMB")) return false;
  if (!SPLASH_Run()) return false;
  // Marks where the splash ends and the loading screen begins.
  LOG_Print("GAME_Load : Loading the content");
  if (!LMO_PreloadAll()) return false;

  APP_LogSupport();
  GRID_Init();
  PEV_InstallGameSink();
  GAME_InstallPuzzleHooks();
  GRID_SetDrawing(true);
  TXT_Init();
  UI_InstallTextHooks();
  UI_InitSounds("SND_UIHOVER", "SND_UISELECT");
  PAG_LoadStyles();
  PAG_LoadTooltips();

  LoadRecolouredEffects("PFX_GONE_RED", "PFX_GONE_");
  LoadRecolouredEffects("PFX_COMP_RED", "PFX_COMP_");

  g_Screen.levelTrack = 0;

  GRID_Play.slideLoop = SND_AddLoop(SND_FindSample("SND_SLIDING"), 0.1f, 0.2f, 0.9f, true);
  GRID_Play.plasmaLoop = SND_AddLoop(SND_FindSample("SND_MOVEPLASMA"), 0.5f, 1.0f, 0.8f, true);

  // Input is forgotten just before the first screen is entered, so keys and clicks made during
  // loading do not reach it.
  SPLASH_ForgetInput();
  STATE_Set(s_firstState, false, false);
  return true;
}
