#include "puzzle/pending.h"

// placeholder until the play HUD module lands
void HUD_Reset() {}
