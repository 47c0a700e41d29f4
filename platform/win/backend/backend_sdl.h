// The SDL2 backend's conversions, and its window for tests that read back
// what it shows.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/win/manager/win_types.h"

// The native window while the SDL2 backend runs, else null.
SDL_Window* WinSdlWindow();

// The desktop keeps its aspect in a window of any size: it is scaled to
// fit and centred. The desktop point under a window point, kept on the
// desktop.
SDL_Rect WinSdlDesktopPlace(int32_t windowWidth, int32_t windowHeight);
POINT WinSdlWindowToDesktop(int32_t windowWidth, int32_t windowHeight, int32_t x, int32_t y);

// The Win32 virtual-key code of an SDL key, 0 for a key the layer has no
// code for. Letters and digits follow the keyboard layout, as their
// virtual keys do; keys without a layout meaning go by their position.
int32_t WinSdlVirtualKey(SDL_Keycode key, SDL_Scancode position);
