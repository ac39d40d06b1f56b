// Runes: what each rune acts on and what it does when it comes to rest.
#pragma once
#include "core/types.h"

bool GRID_RuneActsOn(i32 runeType, i32 x, i32 y);
void GRID_ProcessRunes();
