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
// Writes "Settings.txt" (atomically); false when it could not be written (logged).
bool CFG_WriteSettings();
