// The pause overlay of the game screen, with the options page inside it, and the two
// dormant overlays (tips page, save notice).
#pragma once
#include "core/types.h"

void STATE_PauseOverlay();
void TIPS_Overlay();
void SAVEGAME_Page(u8* flag);
// The options page is shown inside the pause (tests).
bool PAUSE_OptionsOpen();
void PAUSE_Reset();
