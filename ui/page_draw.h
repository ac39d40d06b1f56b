// Drawing and running a page of the page store each frame.
#pragma once
#include "core/types.h"

i32 PAG_Run(i32 slot);
void PAG_BindInt(i32 n, i32* p);
void PAG_BindFloat(i32 n, f32* p);
void PAG_DrawPictures(i32 layer);
void PAG_DrawTexts();

// The clicked id of the last PAG_Run (0 none).
i32 PAG_LastClicked();
// The maker's web page that a button with id -5 opens ("?ref=game" is appended).
void PAG_SetMakerPage(const char* address);
const char* PAG_MakerPage();
