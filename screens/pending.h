// Placeholders for calls made before their modules land.
#pragma once
#include "core/types.h"

