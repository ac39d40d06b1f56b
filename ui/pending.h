// Placeholders for interface-toolkit calls whose modules have not landed yet.
// Whoever builds a module deletes its lines here and in pending.cpp.
#pragma once
#include "core/types.h"

// placeholder until the widget module lands
void UI_ResetFrameState();
void UI_BeginFrame();
void UI_InitSounds(const char* hoverCid, const char* selectCid);
void TOOLTIP_Draw();
// placeholder until the page module lands
void PAG_SetAlpha(f32 a);
void PAG_AdvanceClock();
void PAG_LoadStyles();
void PAG_LoadTooltips();
