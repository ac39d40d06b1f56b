// Placeholders for screen functions whose modules have not landed yet.
#include "screens/pending.h"

#include "screens/state.h"

// placeholder until the screen-state module lands
void STATE_Set(StateId, bool, bool) {}
