// Placeholders that do nothing, standing in for modules not built yet.
#include "puzzle/pending.h"

// placeholder until the play HUD module lands
void HUD_Reset() {}
// placeholders until the board drawing, HUD, play frame, cursor, editor and how-to
// modules land
void GRID_DrawFloor() {}
void GRID_DrawAtmosphere() {}
void HUD_UpdateGlow() {}
void HUD_Draw() {}
void PLAY_Frame() {}
void GRID_DrawInfoPage() {}
void CURSOR_Draw() {}
void EDIT_Update() {}
void HOWTO_Reset() {}
void HOWTO_Animate() {}
void HOWTO_DrawRune(f32, f32, i32) {}
