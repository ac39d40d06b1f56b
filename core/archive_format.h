// Layout of the resource archive files (*.lmo), shared by the game and lmopack.
// Little-endian: a 20-byte header stored XORed with the header key, a directory of
// 296-byte entries, then the contents.
#pragma once
#include "core/types.h"

constexpr u32 LMO_HEADER_SIZE = 20;
constexpr u32 LMO_ENTRY_SIZE = 296;
constexpr u32 LMO_CID_SIZE = 32;  // ids are at most 31 characters plus NUL

// Header fields.
constexpr u32 LMO_HEADER_COUNT_AT = 4;    // i32 number of entries
constexpr u32 LMO_HEADER_DIRSIZE_AT = 8;  // i32 bytes of header and directory
// Entry fields.
constexpr u32 LMO_ENTRY_LOADED_AT = 252;
constexpr u32 LMO_ENTRY_CID_AT = 256;
constexpr u32 LMO_ENTRY_OFFSET_AT = 288;
constexpr u32 LMO_ENTRY_SIZEFIELD_AT = 292;

// Format constant (not a secret): XORed over the header, byte i with key[i % 8].
constexpr u8 LMO_HEADER_KEY[8] = {0x5A, 0x3C, 0x91, 0x0E, 0xB7, 0x62, 0xD4, 0x28};

// The game id every archive carries in its "TXT_GAMEID" entry.
constexpr const char LMO_GAME_ID[] = "ZEMB";
constexpr const char LMO_GAMEID_CID[] = "TXT_GAMEID";
