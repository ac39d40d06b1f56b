// Placeholders that do nothing, standing in for modules not built yet.
#include "puzzle/pending.h"

// placeholder until the play HUD module lands
void HUD_Reset() {}
