// Placeholders for interface calls made by lower modules before the interface modules land.
#pragma once
#include "core/types.h"

struct PageTextItem;
// placeholder until the page module lands
PageTextItem* PAG_FindStyle(const char* name);
// placeholder until the widget module lands
void UI_Panel(i32 style, f32 x0, f32 y0, f32 x1, f32 y1, f32 alpha);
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
