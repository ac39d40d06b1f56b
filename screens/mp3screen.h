// The MP3 options screen (state 7): the player's switches and a folder browser.
#pragma once
#include "core/types.h"

void STATE_Mp3Options(i32 phase, f32 fade);
// The folder the browser shows (empty: the drive list) and whether it is shown (tests).
const char16_t* MP3SCREEN_BrowsePath();
bool MP3SCREEN_Browsing();
// Acts on a chosen list entry by its icon, as a double click does (tests).
void MP3SCREEN_Choose(const char16_t* name, const char* icon);
// Opens the browser on the player's folder, as the browse button does.
void MP3SCREEN_StartBrowsing();
// "Use this folder": false while the path is empty.
bool MP3SCREEN_UseFolder();
