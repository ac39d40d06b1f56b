#include "screens/pending.h"

// placeholder until the level editor panel lands
void EDIT_Update() {}
