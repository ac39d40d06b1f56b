// Placeholders that do nothing, standing in for modules not built yet.
#include "puzzle/pending.h"

// placeholder until the board module lands
void GRID_Init() {}
