#include "screens/pending.h"

// placeholder until the profile module lands
const char16_t* PLR_CurrentName() { return nullptr; }
// placeholder until the profile module lands
const char16_t* PLR_FolderPath() { return nullptr; }
