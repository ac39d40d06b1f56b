#include "audio/pending.h"

// placeholder until the sample bank module lands
i32 SND_Load(char*, u8*, u32) { return 0; }
