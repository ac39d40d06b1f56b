#include "scene/pending.h"

// placeholder until the level image module lands
void LVL_Load(u8*) {}
// placeholder until the puppet module lands
i32 PAN_Register(char*, u8*) { return 0; }
// placeholder until the puppet module lands
i32 PUP_ContentStub(char*, u8*) { return 0; }
