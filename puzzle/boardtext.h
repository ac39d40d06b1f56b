// The ASCII board form used by tests and the level tool: two characters a cell, top
// row first; ".." floor, "##" wall; a shape is its type letter and a one-character id
// on each of its cells (R G B Y P gems, M Metal, + Add, - Remove, * Bomb, r g b y p
// colour runes); a last line "limits <id>=<n> ..." gives move limits. A board of more
// than 62 shapes is written three characters a cell ("...", "###", letter and a
// two-character id); the reader tells the two apart by the row length.
#pragma once
#include <string>

#include "core/types.h"

// Reads the ASCII form into the board (placing shapes without random looks). On a
// fault returns false and describes it in `error`.
bool BTXT_Read(const char* text, std::string* error);
// Writes the board in the ASCII form; shapes get ids in pool order.
std::string BTXT_Write();
// The type letter of a cube type, '?' for none.
char BTXT_Letter(i32 type);
// True when the text looks like the ASCII form rather than the level syntax.
bool BTXT_IsAscii(const char* text);
