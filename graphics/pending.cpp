#include "graphics/pending.h"

// placeholder until the particle module lands
i32 PFX_Load(char*, u8*, u32) { return 0; }
