// The level map's picture of the loaded board.
#pragma once

// Draws the board as it stands into a 128 x 128 PNG at `out`; 0 on success.
int LEVELTOOL_Picture(const char* out);
