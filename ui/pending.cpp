// Placeholders that do nothing, standing in for modules not built yet.
#include "ui/pending.h"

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
