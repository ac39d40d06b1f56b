// Placeholders for core calls made by the graphics modules before the core modules that
// own them land (weak, so the real definitions replace them without a clash).
#pragma once
#include "core/app.h"
#include "core/input.h"
#include "core/timing.h"
