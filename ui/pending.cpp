#include "ui/pending.h"

// placeholder until the page module lands
PageTextItem* PAG_FindStyle(const char*) { return nullptr; }
// placeholder until the widget module lands
void UI_Panel(i32, f32, f32, f32, f32, f32) {}
