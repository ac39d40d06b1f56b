// Placeholders for calls made before their modules land.
#pragma once
#include "core/types.h"

// placeholder until the level editor panel lands
void EDIT_Update();
