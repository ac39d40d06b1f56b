// The options screen (state 2) and its page body, which the pause overlay shows too.
#pragma once
#include "core/types.h"

// The working copies bound to the options page's value slots 1..7.
struct OptionsCopies {
  i32 fullScreen;   // 1: full screen
  i32 highRes;      // 1: 1024 x 768
  f32 effectsVolume;
  f32 musicVolume;
  i32 mute;
  i32 hideTips;
  i32 hideUi;
};

void STATE_Options(i32 phase, f32 fade);
// Runs "PAG_OPTIONS" for one frame; true when the player closes it.
bool OPTIONS_Page();
// The copies as the game stands now.
OptionsCopies OPTIONS_Current();
// Acts on what changed between before and after: volumes and switches at once, a
// display change is kept for OPTIONS_ApplyDeferred.
void OPTIONS_Apply(const OptionsCopies& before, const OptionsCopies& after);
// After the frame is presented: the display change asked for on the page, if any.
void OPTIONS_ApplyDeferred();
bool OPTIONS_ModePending();
// Reads "Settings.txt" again on opening the page; the display mode in use stays the
// device's own. The page starts with nothing chosen.
void OPTIONS_ReloadSettings();
// Writes "Settings.txt" on leaving the page: the display settings the player changed
// on it as chosen, the others as the file held them.
void OPTIONS_SaveSettings();
// The desktop switched the mode (a maximise, the window manager's full screen): it
// counts as the player's choice on the page, and is saved at once.
void OPTIONS_ChooseWindowed(i32 windowed);
