// Tooltips of the widgets; their state lives in the widget state.
#pragma once
#include "core/types.h"

// Stages a text for the next widget; "t:" and a key name a tooltip of the page store.
void TOOLTIP_Set(const char16_t* text);
// Run by a hovered text button or check box: times the rest of the mouse.
void TOOLTIP_Timer();
// Once a frame, after the screen.
void TOOLTIP_Draw();
