// The SDL2 backend's conversions, without a display: window points to
// desktop points in a window of any size, SDL keys to virtual keys.
#include <gtest/gtest.h>

#include "platform/win/backend/backend_sdl.h"
#include "platform/win/manager/win_keys.h"

namespace {

struct PointCase {
  int32_t windowWidth, windowHeight, x, y;
  int32_t desktopX, desktopY;
};

TEST(SdlMappingTest, WindowPointsMapOntoTheScaledCentredDesktop) {
  const PointCase cases[] = {
      {1280, 800, 0, 0, 0, 0},         {1280, 800, 640, 400, 640, 400},  // as large as the desktop
      {640, 400, 100, 50, 200, 100},                                     // half size
      {2560, 1600, 1001, 601, 500, 300},                                 // twice
      {1280, 1000, 640, 100, 640, 0},   {1280, 1000, 640, 500, 640, 400},  // bands above and below
      {1600, 800, 160, 0, 0, 0},        {1600, 800, 1600, 799, 1279, 799},  // bands at the sides
      {1280, 800, -20, 900, 0, 799},                                       // kept on the desktop
  };
  for (const PointCase& c : cases) {
    const POINT at = WinSdlWindowToDesktop(c.windowWidth, c.windowHeight, c.x, c.y);
    EXPECT_EQ(at.x, c.desktopX) << c.windowWidth << "x" << c.windowHeight << " at " << c.x << ", " << c.y;
    EXPECT_EQ(at.y, c.desktopY) << c.windowWidth << "x" << c.windowHeight << " at " << c.x << ", " << c.y;
  }
  const SDL_Rect place = WinSdlDesktopPlace(1280, 1000);
  EXPECT_EQ(place.x, 0);
  EXPECT_EQ(place.y, 100);
  EXPECT_EQ(place.w, 1280);
  EXPECT_EQ(place.h, 800);
}

struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode position;
  int32_t virtualKey;
};

TEST(SdlMappingTest, SdlKeysMapToVirtualKeys) {
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_a, SDL_SCANCODE_Q, 'A'},  // letters follow the layout (an AZERTY A)
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F12},
      {SDLK_F24, SDL_SCANCODE_F24, VK_F24},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD9},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_LSHIFT},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_RCONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_LMENU},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      {SDLK_MUTE, SDL_SCANCODE_MUTE, 0},  // no code in the layer
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(WinSdlVirtualKey(c.key, c.position), c.virtualKey) << SDL_GetKeyName(c.key);
}

}  // namespace
