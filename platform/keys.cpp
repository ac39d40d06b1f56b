// SDL keys -> virtual-key codes. Letters and digits follow the keyboard layout (as
// virtual keys do); every other key is known by its position.
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include <SDL.h>

namespace {

struct ScanRow {
  SDL_Scancode scan;
  i32 vk;
};

// Searched in order by VkFromScancode; positions may share a code (both Enter keys give VK_RETURN,
// both Shift keys VK_SHIFT), so a code does not name one key.
const ScanRow kScanTable[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},     {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},        {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},       {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},      {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},          {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},   {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},        {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},      {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},          {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},              {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},          {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},      {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_LGUI, VK_LWIN},          {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},   {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},   {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},   {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},   {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},   {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},   {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},  {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},  {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

// Ranges first, then the table; 0 when neither knows the position.
i32 VkFromScancode(i32 scan) {
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 'A' + (scan - SDL_SCANCODE_A);
  // SDL puts 0 after 9 among its scancodes, so 1..9 form a range and 0 is checked on its own.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return '1' + (scan - SDL_SCANCODE_1);
  if (scan == SDL_SCANCODE_0) return '0';
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return VK_F1 + (scan - SDL_SCANCODE_F1);
  // F13..F24 are a separate SDL block; VK_F1 + 12 is 0x7C, so F15 gives 0x7E.
  if (scan >= SDL_SCANCODE_F13 && scan <= SDL_SCANCODE_F24) return VK_F1 + 12 + (scan - SDL_SCANCODE_F13);
  for (const ScanRow& row : kScanTable)
    if (row.scan == scan) return row.vk;
  return 0;
}

}  // namespace

i32 PLAT_KeyFromSdl(i32 sdlKeycode, i32 sdlScancode) {
  // Letters and digits follow the layout's keycode: the key that types 'q' gives 'Q' (0x51)
  // wherever it sits; SDL letter keycodes are lowercase, hence the shift to uppercase.
  if (sdlKeycode >= 'a' && sdlKeycode <= 'z') return 'A' + (sdlKeycode - 'a');
  if (sdlKeycode >= '0' && sdlKeycode <= '9') return sdlKeycode;
  // Every other key, keypad digits included, goes by position.
  return VkFromScancode(sdlScancode);
}

i32 PLAT_KeyFromName(const char* name) {
  if (!name || !name[0]) return 0;
  // Going through the scancode, a named letter means a position, not what the current layout types
  // there.
  SDL_Scancode scan = SDL_GetScancodeFromName(name);
  if (scan == SDL_SCANCODE_UNKNOWN) return 0;
  return VkFromScancode(scan);
}

// Returns the bytes used, always at least 1, so a caller can step past bad input.
i32 PLAT_DecodeUtf8(const char* s, u32* cp) {
  const u8* p = (const u8*)s;
  u32 c = p[0];
  i32 n = 0;
  // min is the smallest value each sequence length may encode; anything below it is an overlong
  // form.
  u32 min = 0;
  if (c < 0x80) { *cp = c; return 1; }
  if ((c & 0xE0) == 0xC0) { n = 1; c &= 0x1F; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { n = 2; c &= 0x0F; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { n = 3; c &= 0x07; min = 0x10000; }
  else { *cp = 0xFFFD; return 1; }
  for (i32 i = 1; i <= n; i++) {
    // A missing continuation byte, the terminating zero included, ends the character there: the
    // bytes before it are consumed and that byte starts the next call, so nothing past the end is
    // read.
    if ((p[i] & 0xC0) != 0x80) { *cp = 0xFFFD; return i; }
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, values above U+10FFFF and surrogates use all their bytes but give U+FFFD: C3
  // A9 gives 0xE9, while C0 80 gives U+FFFD, both with length 2.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  *cp = c;
  return n + 1;
}
