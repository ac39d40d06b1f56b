// Scripted runs (a test aid): when ZEMBRICKS_SCRIPT names a file, its frame-numbered
// input events stand in for the real mouse and keyboard, every frame lasts exactly
// 1/60 s and the window counts as active and focused.
// A line "N verb ..." happens at the N-th frame of the run (the splash and loading
// screens count); "+N verb ..." at the N-th frame of the main loop.
#pragma once
#include "core/types.h"

bool PLAT_ScriptActive();
// The current frame of a scripted run (1 during the first pump); 0 when not scripted.
i32 PLAT_ScriptFrame();
// True once a "live" line has been reached.
bool PLAT_ScriptLive();
// The PNG file the back buffer should be written to when this frame is presented;
// null when no screenshot is due. The device's present calls it once a frame.
const char* PLAT_ScriptScreenshotPath();
// The file due this frame ("pointer PATH") for the pointer as the game reads it, once:
// the window writes it when the frame's events are in. Null when none is due.
const char* PLAT_ScriptTakePointerReport();

// Loads a script from text (tests) or from a file; false (with a line on stderr)
// when the text has a line that cannot be read. Replaces any script loaded before.
bool PLAT_ScriptLoadText(const char* text);
// A script file is read only when it is a plain file of at most PLAT_SCRIPT_MAX_BYTES:
// anything else is refused (said on stderr) and the run goes on without a script.
constexpr unsigned PLAT_SCRIPT_MAX_BYTES = 1024 * 1024;
enum PLAT_ScriptLoad { PLAT_SCRIPT_LOADED, PLAT_SCRIPT_FAILED, PLAT_SCRIPT_REFUSED };
PLAT_ScriptLoad PLAT_ScriptLoadFile(const char* path);
// The main loop calls it once before its first frame: "+N" lines count from here.
void PLAT_ScriptMainLoopBegins();
// Ends scripted mode (tests).
void PLAT_ScriptStop();
