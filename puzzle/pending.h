// Placeholders for puzzle functions whose modules have not landed yet.
#pragma once

void HUD_Reset();
