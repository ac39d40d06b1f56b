// Virtual-key codes (the Windows numbers: the game's key tables index by them).
#pragma once
#include "core/types.h"

constexpr i32 VK_LBUTTON = 0x01;
constexpr i32 VK_RBUTTON = 0x02;
constexpr i32 VK_MBUTTON = 0x04;
constexpr i32 VK_BACK = 0x08;
constexpr i32 VK_TAB = 0x09;
constexpr i32 VK_CLEAR = 0x0C;
constexpr i32 VK_RETURN = 0x0D;
constexpr i32 VK_SHIFT = 0x10;
constexpr i32 VK_CONTROL = 0x11;
constexpr i32 VK_MENU = 0x12;
constexpr i32 VK_PAUSE = 0x13;
constexpr i32 VK_CAPITAL = 0x14;
constexpr i32 VK_ESCAPE = 0x1B;
constexpr i32 VK_SPACE = 0x20;
constexpr i32 VK_PRIOR = 0x21;
constexpr i32 VK_NEXT = 0x22;
constexpr i32 VK_END = 0x23;
constexpr i32 VK_HOME = 0x24;
constexpr i32 VK_LEFT = 0x25;
constexpr i32 VK_UP = 0x26;
constexpr i32 VK_RIGHT = 0x27;
constexpr i32 VK_DOWN = 0x28;
constexpr i32 VK_SNAPSHOT = 0x2C;
constexpr i32 VK_INSERT = 0x2D;
constexpr i32 VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr i32 VK_LWIN = 0x5B;
constexpr i32 VK_RWIN = 0x5C;
constexpr i32 VK_APPS = 0x5D;
constexpr i32 VK_NUMPAD0 = 0x60;
constexpr i32 VK_MULTIPLY = 0x6A;
constexpr i32 VK_ADD = 0x6B;
constexpr i32 VK_SUBTRACT = 0x6D;
constexpr i32 VK_DECIMAL = 0x6E;
constexpr i32 VK_DIVIDE = 0x6F;
constexpr i32 VK_F1 = 0x70;
constexpr i32 VK_F2 = 0x71;
constexpr i32 VK_F4 = 0x73;
constexpr i32 VK_F10 = 0x79;
constexpr i32 VK_F12 = 0x7B;
constexpr i32 VK_NUMLOCK = 0x90;
constexpr i32 VK_SCROLL = 0x91;
constexpr i32 VK_OEM_1 = 0xBA;      // ;:
constexpr i32 VK_OEM_PLUS = 0xBB;   // =+
constexpr i32 VK_OEM_COMMA = 0xBC;  // ,<
constexpr i32 VK_OEM_MINUS = 0xBD;  // -_
constexpr i32 VK_OEM_PERIOD = 0xBE; // .>
constexpr i32 VK_OEM_2 = 0xBF;      // /?
constexpr i32 VK_OEM_3 = 0xC0;      // `~
constexpr i32 VK_OEM_4 = 0xDB;      // [{
constexpr i32 VK_OEM_5 = 0xDC;      // \|
constexpr i32 VK_OEM_6 = 0xDD;      // ]}
constexpr i32 VK_OEM_7 = 0xDE;      // '"

// The virtual-key code of a key named as SDL names keys ("Escape", "Return",
// "Z", "Left Ctrl"); 0 when the name is unknown.
i32 PLAT_KeyFromName(const char* name);
