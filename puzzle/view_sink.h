// The running game's puzzle event sink: every puzzle event reaches its real call
// (sound, loop channel, particle effect, flash, music, texture, completion page).
#pragma once
#include "core/types.h"

struct PuzzleEvent;

i32 PEV_GameSink(const PuzzleEvent& ev, void* user);
// Installs PEV_GameSink (start-up).
void PEV_InstallGameSink();
