// "Config.txt" (install folder, read only) and "Settings.txt" (data folder).
#pragma once
#include "core/types.h"

struct DisplaySettings {
  i32 windowed;  // 0 full screen, 1 windowed
  i32 width;
  i32 height;
  i32 xOffset;
  i32 yOffset;
};
extern DisplaySettings g_Display;

// Switches of "Config.txt" that other modules read.
struct ConfigSwitches {
  u8 testForHoles;
  u8 mute;
  u8 logMem;
};
extern ConfigSwitches g_Config;

void CFG_ReadConfig();
bool CFG_ReadSettings();
// The three values "Settings.txt" holds, over what *d held (a key missing keeps it);
// false when there is no file.
bool CFG_ReadSettingsInto(DisplaySettings* d);
void CFG_SaveSettings();
// Saves other values than those in use (the ones the player chose).
void CFG_SaveSettingsOf(const DisplaySettings& d);
// Saves what the player chose (windowed -1 and width 0 for not chosen) over what
// "Settings.txt" holds, so a saved value left alone stays even where this desktop
// cannot show it; the mode in use stands in only for what the file lacks.
void CFG_SaveChoice(i32 windowed, i32 width, i32 height);
// Writes "Settings.txt" (atomically); false when it could not be written (logged).
bool CFG_WriteSettings();
