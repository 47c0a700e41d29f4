// SDL keys to Win32 virtual-key codes.
#include "platform/win/backend/backend_sdl.h"

#include "platform/win/manager/win_keys.h"

namespace {

// Turns an SDL key, given by both its layout character and its physical position, into one
// virtual-key code. WinSdlVirtualKey tries the position first: three runs of consecutive scancodes
// by arithmetic, then the kByPosition table. What is left is looked up by character, so letters,
// digits and punctuation follow the layout. Both tables are constant, so no state is kept between
// calls.
struct KeyCode {
  SDL_Scancode position;
  int32_t virtualKey;
};

// Keys whose meaning does not depend on the layout.
constexpr KeyCode kByPosition[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},       {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},      {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},         {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},         {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},           {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},       {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},       {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},           {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},               {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},   {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},         {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},   {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_APPLICATION, VK_APPS},    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},         {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT},       {SDL_SCANCODE_LALT, VK_LMENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},           {SDL_SCANCODE_RCTRL, VK_RCONTROL},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},       {SDL_SCANCODE_RALT, VK_RMENU},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

// The punctuation keys of the US layout, by the character they give.
struct PunctuationKey {
  SDL_Keycode key;
  int32_t virtualKey;
};
// Entries name the unshifted character, which is how SDL reports a key whether or not Shift is
// down.
constexpr PunctuationKey kPunctuation[] = {
    {SDLK_SEMICOLON, VK_OEM_1},  {SDLK_EQUALS, VK_OEM_PLUS},       {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},  {SDLK_PERIOD, VK_OEM_PERIOD},     {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},  {SDLK_LEFTBRACKET, VK_OEM_4},     {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

}  // namespace

int32_t WinSdlVirtualKey(SDL_Keycode key, SDL_Scancode position) {
  if (position >= SDL_SCANCODE_F1 && position <= SDL_SCANCODE_F12) return VK_F1 + (position - SDL_SCANCODE_F1);
  // SDL numbers F13 to F24 apart from F1 to F12, while the virtual keys run on without a gap, so
  // F13 gives VK_F1 + 12.
  if (position >= SDL_SCANCODE_F13 && position <= SDL_SCANCODE_F24) return VK_F1 + 12 + (position - SDL_SCANCODE_F13);
  // SDL puts keypad 0 after keypad 9, so it has its own table entry; keypad 5 gives VK_NUMPAD0 + 1
  // + 4.
  if (position >= SDL_SCANCODE_KP_1 && position <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (position - SDL_SCANCODE_KP_1);
  for (const KeyCode& entry : kByPosition)
    if (entry.position == position) return entry.virtualKey;
  // SDL letters are lower-case characters, virtual keys the capitals: SDLK_c gives 'A' + 2, which
  // is 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  for (const PunctuationKey& entry : kPunctuation)
    if (entry.key == key) return entry.virtualKey;
  return 0;
}
