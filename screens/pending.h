// Calls into screen modules that are not built yet.
#pragma once
#include "core/types.h"

// placeholder until the profile module lands: the current profile's name, null when none
const char16_t* PLR_CurrentName();
// placeholder until the profile module lands: the profile folder ("Players" in the data folder)
const char16_t* PLR_FolderPath();
