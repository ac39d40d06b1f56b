#include "ui/pending.h"

// placeholder until the page module lands
PageTextItem* PAG_FindStyle(const char*) { return nullptr; }
// placeholder until the widget module lands
void UI_Panel(i32, f32, f32, f32, f32, f32) {}
// placeholder until the widget module lands
void UI_ResetFrameState() {}
void UI_BeginFrame() {}
void UI_InitSounds(const char*, const char*) {}
void TOOLTIP_Draw() {}
// placeholder until the page module lands
void PAG_SetAlpha(f32) {}
void PAG_AdvanceClock() {}
void PAG_LoadStyles() {}
void PAG_LoadTooltips() {}
