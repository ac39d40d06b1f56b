// Placeholders for puzzle calls whose modules have not landed yet. Whoever builds
// a module deletes its lines here and in pending.cpp.
#pragma once
#include "core/types.h"

// placeholder until the play HUD module lands
void HUD_Reset();
