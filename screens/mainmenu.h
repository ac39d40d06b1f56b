// The main menu and the drawing that several screens share: the title backdrop, the
// dimmer under overlays and the 2-D mouse pointer.
#pragma once
#include "core/types.h"

void STATE_MainMenu(i32 phase, f32 fade);
// A full-screen backdrop picture, loaded into the temporary texture slot 14.
void SCREEN_DrawBackdrop(const char* texture);
void TITLE_DrawBackdrop();
void STATE_DrawDimmer();
void POINTER_Draw(bool force2D);
// "Welcome <name>" as the main menu shows it (tests).
const char16_t* MAINMENU_Greeting(const char16_t* name);
