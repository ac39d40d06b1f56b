// The game screen and the how-to-play screen.
#include "screens/game.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "core/app.h"
#include "screens/app.h"
#include "core/input.h"
#include "core/timing.h"
#include "puzzle/board.h"
#include "puzzle/complete.h"
#include "puzzle/grid.h"
#include "puzzle/level.h"
#include "puzzle/undo.h"
#include "puzzle/view_board.h"
#include "puzzle/view_cursor.h"
#include "puzzle/view_edit.h"
#include "puzzle/view_howto.h"
#include "puzzle/view_hud.h"
#include "screens/map.h"
#include "screens/pause.h"
#include "screens/profile.h"
#include "screens/state.h"
#include "ui/page.h"
#include "ui/page_draw.h"
#include "ui/widget.h"
#include <cstdio>

GameScreenState g_GameScreen;

namespace {

constexpr i32 kEscape = 0x1B;
constexpr f32 kTipsDelay = 3.0f;
constexpr f32 kMusicHold = 30.0f;

const char* const kLevelTracks[3] = {"MUS_LEVEL01", "MUS_LEVEL02", "MUS_LEVEL03"};
constexpr i32 kAllLevels = 160;

void ShowGame() { STATE_Set(STATE_GAME, false, false); }
void ShowHowToPlay() { STATE_Set(STATE_HOWTOPLAY, false, false); }
bool InGame() { return g_Screen.state == STATE_GAME; }
bool GoalsShown() { return g_Screen.state == STATE_GOALS; }
bool Paused() { return g_Screen.paused != 0; }
void Pause() { g_Screen.paused = 1; }

i32 BestMoves(i32 mode, i32 level) {
  const PlayerProfile* pr = PLR_Current();
  return pr && mode >= 0 && mode < PLR_MODES && level >= 0 && level < PLR_LEVELS ? pr->best[mode][level] : 0;
}

// The profile keeps a completed flag beside the moves: 0 moves is a completion. The
// first time the last level is done the ending story follows instead of the map.
void LevelLeft(i32 mode, i32 level, i32 moves) {
  PlayerProfile* pr = PLR_Current();
  bool first = PLR_RecordCompletion(pr, mode, level, moves);
  if (first && PLR_CompletedCount(pr) >= kAllLevels) {
    g_Screen.storyNumber = 2;
    STATE_Set(STATE_STORY, false, false);
  } else {
    STATE_Set(STATE_MAP, false, false);
  }
}

// Takes this frame's Escape so that no later screen code sees it again.
void TakeEscape() {
  g_Keys.lastKey = 0;
  g_Keys.pressed[kEscape] = 0;
}

void GameEnter() {
  if (g_Screen.resume) {
    g_Screen.resume = 0;  // back from how to play: the level goes on
    return;
  }
  GRID_StartLevel(0);
  g_Screen.tipsName[0] = 0;
  g_GameScreen.tipsTimer = 0;
  g_GameScreen.tipsShown = 0;
  APP_GameStart();
  if (g_Screen.levelMusicTimer <= 0.0f) {
    g_Screen.levelMusicTimer = kMusicHold;
    MUSIC_Play(GAME_LevelTrack(g_Screen.levelTrack), true);
    g_Screen.levelTrack = (g_Screen.levelTrack + 1) % 3;
  }
}

void GameUpdate() {
  const PlayState& play = GRID_Play;
  if (!g_App.hasFocus && !play.complete) g_Screen.paused = 1;
  g_Screen.levelMusicTimer -= g_Time.frameSeconds;
  if (!g_Screen.paused) g_GameScreen.tipsTimer += g_Time.gameSeconds;
  if (!g_GameScreen.tipsShown && g_GameScreen.tipsTimer > kTipsDelay) {
    g_GameScreen.tipsShown = 1;
    const PlayerProfile* profile = PLR_Current();
    if (profile && !profile->HTIPS && g_Screen.tipsName[0]) g_Screen.paused = 1;
  }
  if (g_Screen.paused) UI_SetDisabled(1);
  GRID_Input.held = g_Mouse.leftDown;
  GRID_Input.pressed = g_Mouse.leftPressed;
  GRID_Input.frameSeconds = g_Time.gameSeconds;
  GRID_Input.paused = g_Screen.paused;
  GRID_DrawFloor();
  GRID_Update();
  HUD_UpdateGlow();
  PLAY_Frame();
  // Once faded out the info page stays out of page slot 3, which the completion page
  // shares: loading both in turn every frame would flood the log.
  if (play.infoPageAlpha > 0.0f || (!play.complete && play.levelFade == 0.0f)) GRID_DrawInfoPage();
  APP_GameUpdate();
  APP_GameRender();
  UI_SetDisabled(0);
}

void GameOverlay() {
  if (!g_Screen.paused && g_Keys.lastKey == kEscape && !GRID_Play.complete) {
    TakeEscape();  // the pause overlay would resume on the same key
    g_Screen.paused = 1;
    UI_PlaySelect();
  }
  GRID_DrawAtmosphere();
  EDIT_Update();
  HUD_Draw();
  GRID_UpdateComplete();
  CURSOR_Draw();
  STATE_PauseOverlay();
  TIPS_Overlay();
}

}  // namespace

void GAME_InstallPuzzleHooks() {
  GridScreenHooks hooks = {};
  hooks.showGame = ShowGame;
  hooks.showHowToPlay = ShowHowToPlay;
  hooks.levelLeft = LevelLeft;
  hooks.inGame = InGame;
  hooks.goalsShown = GoalsShown;
  hooks.paused = Paused;
  hooks.pause = Pause;
  hooks.bestMoves = BestMoves;
  GRID_SetScreenHooks(hooks);
}

void GAME_KeepCompletedLevel() {
  PlayState& p = GRID_Play;
  // A level that was left is already recorded (the screen is no longer the game's); test
  // play and the editor record nothing.
  if (g_Screen.state != STATE_GAME || !p.complete || p.testPlay || p.editorFlag) return;
  p.complete = p.leave = 0;
  PlayerProfile* pr = PLR_Current();
  const i32 m = p.mode;
  if (!pr || m < 0 || m >= PLR_MODES) return;
  // The last move is counted once the board has settled, a few frames after the
  // completion: a game ended sooner counts it now.
  if (UNDO_State.settleArmed) {
    UNDO_State.settleTimer = 0.0f;
    UNDO_Update();
  }
  PLR_RecordCompletion(pr, m, p.levelIndex, UNDO_MovesTaken());
  // The map would move the mode on once shown; it is never shown now.
  MAP_AdvanceMode(m);
}

const char* GAME_LevelTrack(i32 track) { return kLevelTracks[(track % 3 + 3) % 3]; }

void STATE_Game(i32 phase, f32) {
  switch (phase) {
    case PHASE_ENTER: GameEnter(); break;
    case PHASE_UPDATE: GameUpdate(); break;
    case PHASE_OVERLAY: GameOverlay(); break;
    default: break;  // the state machine saves the profile on leaving
  }
}

void STATE_HowToPlay(i32 phase, f32) {
  if (phase == PHASE_ENTER) {
    g_GameScreen.howToPage = 0;
    HOWTO_Reset();
    SND_Play(SND_FindSample("SND_HOWTOPLAY"), false, -1.0f, 1.0f, 0.0f);
    return;
  }
  if (phase != PHASE_UPDATE) return;
  MAP_DrawBackdrop("TEX_INS");
  const bool second = g_GameScreen.howToPage == 1;
  if (!second) {
    PAG_Load("PAG_HOWTOPLAY1", 0, true);
  } else {
    PAG_Load("PAG_HOWTOPLAY2", 0, true);
    HOWTO_Reset();  // the first page's demonstration starts afresh on return
    for (i32 i = 1; i <= 4; i++) {
      char name[8];
      std::snprintf(name, sizeof name, "pic%d", i);
      if (PagePictureItem* p = PAG_FindPicture(name, 0)) p->hidden = 1;
    }
  }
  const i32 clicked = PAG_Run(0);
  if (!second) {
    HOWTO_Animate();
  } else {
    for (i32 i = 1; i <= 4; i++) {
      char name[8];
      std::snprintf(name, sizeof name, "pic%d", i);
      if (const PagePictureItem* p = PAG_FindPicture(name, 0)) HOWTO_DrawRune(p->x, p->y, i - 1);
    }
  }
  if (clicked == 2) g_GameScreen.howToPage = 0;
  if (clicked == 3) g_GameScreen.howToPage = 1;
  const bool escape = g_Keys.lastKey == kEscape;
  if (clicked == 1 || escape) {
    if (escape) UI_PlaySelect();
    TakeEscape();
    g_Screen.resume = 1;
    STATE_Back(false);
  }
}
