// The play HUD (panels, four buttons, counters, pace icon, Ctrl+Z) and the play frame
// (cursor size, level fade, restart and leave, the pointer's board point), and the
// level's information page. The level fade and the info page live in GRID_Play.
#pragma once
#include "core/types.h"

enum { HUD_HELP = 0, HUD_UNDO = 1, HUD_RESTART = 2, HUD_PAUSE = 3, HUD_BUTTONS = 4 };

struct HudState {
  u8 restartRequested;
  u8 pieceHovered;
  f32 highlight[HUD_BUTTONS];
  f32 glowX, glowY, glowAmount;
  f32 paceAlpha;
  f32 boardMouseX, boardMouseY;
  f32 cursorSize;
  f32 cursorGlowTarget[3];
  u8 infoMissingLogged;
};
extern HudState HUD_State;

void HUD_Reset();
void HUD_Draw();
bool HUD_DrawPiece(f32 uMin, f32 vMin, f32 uMax, f32 vMax, u8 leftAnchored, f32 scale, f32 slide, u8 clickable);
void HUD_UpdateGlow();
void HUD_SetCamera();
void PLAY_Frame();
void GRID_DrawInfoPage();
// View state cleared at every level start.
void HUD_LevelStart();
// True on the expert-goal generator's screen (no lens flare there).
bool HUD_IsGoalsScreen();
