// The SDL2 backend: the composited desktop shown in one resizable native
// window (a streaming texture that takes only the areas each composition
// redrew), and the window's events turned into the layer's input. Native
// events are scripted at the current time, so they reach the queues and
// the polled state through the same pump as scripted input. Only the
// thread that started the backend touches SDL; frames composited on other
// threads wait for its next poll.
#include "platform/win/backend/backend_sdl.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/win/backend/backend.h"
#include "platform/win/backend/backend_drop.h"
#include "platform/win/backend/backend_ops.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// How long a waiting queue goes without looking for events: often while the
// user is at work, and at the frame rate once nothing has come for a while,
// so that a program left alone wakes no more than it must.
constexpr uint64_t kPollIntervalUs = 10000;
constexpr uint64_t kIdlePollIntervalUs = 1000000 / 30;
constexpr uint64_t kBusyAfterEventUs = 1000000;
constexpr int32_t kToneHz = 880, kToneRate = 44100;

struct Modifier {
  SDL_Keymod mask;
  int32_t virtualKey;  // the left key, which stands for both
  int32_t left, right;
};
constexpr Modifier kModifiers[] = {
    {KMOD_SHIFT, VK_LSHIFT, VK_LSHIFT, VK_RSHIFT},
    {KMOD_CTRL, VK_LCONTROL, VK_LCONTROL, VK_RCONTROL},
    {KMOD_ALT, VK_LMENU, VK_LMENU, VK_RMENU},
};

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_AudioDeviceID audio = 0;
  uint32_t thread = 0;
  bool presentDue = false;
  uint64_t lastEventUs = 0;  // when the last event came in
  bool modifiersDown[std::size(kModifiers)] = {};
  POINT mouse{};  // where the last mouse event put the cursor, applied or not
  bool dropping = false;
  std::vector<std::string> dropped;
  std::mutex pendingMutex;  // the frames composited on other threads
  cairo_region_t* pending = nullptr;
  DrawSurface* pendingDesktop = nullptr;
};

SdlState& Sdl() {
  static SdlState* state = new SdlState;
  return *state;
}

bool OnSdlThread() { return Sdl().window != nullptr && Sdl().thread == GetCurrentThreadId(); }

void Upload(DrawSurface* desktop, const cairo_region_t* changed) {
  cairo_surface_t* surface = DrawSurfaceCairo(desktop);
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int count = cairo_region_num_rectangles(changed);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t box;
    cairo_region_get_rectangle(changed, i, &box);
    // A window partly off the screen reports changes outside it; only the
    // screen's pixels exist.
    const int left = std::max(box.x, 0), top = std::max(box.y, 0);
    const int right = std::min(box.x + box.width, kWinScreenWidth);
    const int bottom = std::min(box.y + box.height, kWinScreenHeight);
    if (right <= left || bottom <= top) continue;
    box = {left, top, right - left, bottom - top};
    const SDL_Rect area{box.x, box.y, box.width, box.height};
    SDL_UpdateTexture(Sdl().texture, &area, pixels + size_t(box.y) * size_t(stride) + size_t(box.x) * 4, stride);
  }
  if (count > 0) Sdl().presentDue = true;
}

void UploadAll(DrawSurface* desktop) {
  const cairo_rectangle_int_t all{0, 0, kWinScreenWidth, kWinScreenHeight};
  cairo_region_t* region = cairo_region_create_rectangle(&all);
  Upload(desktop, region);
  cairo_region_destroy(region);
}

void Present() {
  SdlState& sdl = Sdl();
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(sdl.renderer, &width, &height);
  const SDL_Rect place = WinSdlDesktopPlace(width, height);
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &place);
  SDL_RenderPresent(sdl.renderer);
  sdl.presentDue = false;
}

POINT DesktopPoint(int32_t x, int32_t y) {
  int width = 0, height = 0;
  SDL_GetWindowSize(Sdl().window, &width, &height);
  return WinSdlWindowToDesktop(width, height, x, y);
}

// Modifier keys pressed or let go while another window had the keyboard
// send no events here: each key event brings the modifiers up to date.
void SyncModifiers(uint16_t state, int32_t virtualKey, uint32_t nowMs) {
  SdlState& sdl = Sdl();
  for (size_t i = 0; i < std::size(kModifiers); ++i) {
    const Modifier& modifier = kModifiers[i];
    if (virtualKey == modifier.left || virtualKey == modifier.right) continue;
    const bool down = (state & modifier.mask) != 0;
    if (down == sdl.modifiersDown[i]) continue;
    sdl.modifiersDown[i] = down;
    WinScriptKey(nowMs, modifier.virtualKey, down, 0);
  }
}

void NoteModifier(int32_t virtualKey, bool down) {
  for (size_t i = 0; i < std::size(kModifiers); ++i)
    if (virtualKey == kModifiers[i].left || virtualKey == kModifiers[i].right) Sdl().modifiersDown[i] = down;
}

// The code points of UTF-8 text; a broken sequence ends it.
std::vector<uint32_t> CodePoints(const char* text) {
  std::vector<uint32_t> points;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0;) {
    const unsigned char lead = *at;
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) break;
    uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    ++at;
    for (int i = 0; i < extra; ++i, ++at) {
      if ((*at & 0xC0) != 0x80) return points;
      point = (point << 6) | (*at & 0x3F);
    }
    points.push_back(point);
  }
  return points;
}

void MoveTo(int32_t x, int32_t y, uint32_t nowMs) {
  const POINT at = DesktopPoint(x, y);
  Sdl().mouse = at;
  WinScriptMouseMove(nowMs, at.x, at.y);
}

// A drag from another program holds the pointer, so no motion comes while
// it lasts: the drop lands where the pointer is now, if that is over the
// window, else where the last mouse event left it.
POINT DropPoint() {
  SdlState& sdl = Sdl();
  int pointerX = 0, pointerY = 0, windowX = 0, windowY = 0, width = 0, height = 0;
  SDL_GetGlobalMouseState(&pointerX, &pointerY);
  SDL_GetWindowPosition(sdl.window, &windowX, &windowY);
  SDL_GetWindowSize(sdl.window, &width, &height);
  const int32_t x = pointerX - windowX, y = pointerY - windowY;
  if (x < 0 || y < 0 || x >= width || y >= height) return sdl.mouse;
  return WinSdlWindowToDesktop(width, height, x, y);
}

void Button(const SDL_MouseButtonEvent& event, uint32_t nowMs) {
  WinButton button;
  switch (event.button) {
    case SDL_BUTTON_LEFT: button = WinButton::kLeft; break;
    case SDL_BUTTON_RIGHT: button = WinButton::kRight; break;
    case SDL_BUTTON_MIDDLE: button = WinButton::kMiddle; break;
    default: return;
  }
  MoveTo(event.x, event.y, nowMs);
  WinScriptButton(nowMs, button, event.type == SDL_MOUSEBUTTONDOWN);
}

void SdlWheel(const SDL_MouseWheelEvent& event, uint32_t nowMs) {
  const int32_t sign = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  if (event.y != 0) WinScriptWheel(nowMs, sign * event.y * WHEEL_DELTA, false);
  if (event.x != 0) WinScriptWheel(nowMs, sign * event.x * WHEEL_DELTA, true);
}

// A key press carries the text it typed (the event after it), so that
// TranslateMessage gives the layout's character rather than the US one.
void SdlKey(const SDL_KeyboardEvent& event, const SDL_Event* next, bool* usedNext, uint32_t nowMs) {
  const int32_t virtualKey = WinSdlVirtualKey(event.keysym.sym, event.keysym.scancode);
  if (virtualKey == 0) return;
  const bool down = event.type == SDL_KEYDOWN;
  SyncModifiers(event.keysym.mod, virtualKey, nowMs);
  NoteModifier(virtualKey, down);
  std::vector<uint32_t> typed;
  if (down && next != nullptr && next->type == SDL_TEXTINPUT) {
    typed = CodePoints(next->text.text);
    *usedNext = true;
  }
  WinScriptKey(nowMs, virtualKey, down, typed.empty() ? 0 : typed.front());
  for (size_t i = 1; i < typed.size(); ++i) WinScriptCharacter(nowMs, typed[i]);
}

bool PostDisplayChange(HWND window, LPARAM size) {
  PostMessage(window, WM_DISPLAYCHANGE, 32, size);
  return true;
}

// Closing the native window asks the program's main window to close.
void CloseRequested() {
  HWND window = GetActiveWindow();
  window = window != 0 ? GetAncestor(window, GA_ROOTOWNER) : GetWindow(GetTopWindow(0), GW_HWNDLAST);
  if (window != 0) PostMessage(window, WM_CLOSE, 0, 0);
}

void DropFile(char* file) {
  SdlState& sdl = Sdl();
  sdl.dropped.emplace_back(file);
  SDL_free(file);
  if (sdl.dropping) return;
  WinDropFiles(sdl.dropped, DropPoint());
  sdl.dropped.clear();
}

void DropDone() {
  SdlState& sdl = Sdl();
  sdl.dropping = false;
  if (!sdl.dropped.empty()) WinDropFiles(sdl.dropped, DropPoint());
  sdl.dropped.clear();
}

void HandleEvent(const SDL_Event& event, const SDL_Event* next, bool* usedNext) {
  const uint32_t now = TimeMilliseconds();
  switch (event.type) {
    case SDL_MOUSEMOTION: MoveTo(event.motion.x, event.motion.y, now); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Button(event.button, now); break;
    case SDL_MOUSEWHEEL: SdlWheel(event.wheel, now); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: SdlKey(event.key, next, usedNext, now); break;
    case SDL_TEXTINPUT:
      for (uint32_t point : CodePoints(event.text.text)) WinScriptCharacter(now, point);
      break;
    case SDL_DROPBEGIN:
      Sdl().dropping = true;
      Sdl().dropped.clear();
      break;
    case SDL_DROPFILE: DropFile(event.drop.file); break;
    case SDL_DROPTEXT: SDL_free(event.drop.file); break;
    case SDL_DROPCOMPLETE: DropDone(); break;
    case SDL_DISPLAYEVENT:
      EnumWindows(PostDisplayChange, MAKELPARAM(kWinScreenWidth, kWinScreenHeight));
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
        EnumWindows(PostDisplayChange, MAKELPARAM(kWinScreenWidth, kWinScreenHeight));
      else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Sdl().presentDue = true;
      break;
    case SDL_QUIT: CloseRequested(); break;
    default: break;
  }
}

// SDL falls back to a driver that shows nothing when the display it was
// given cannot be reached; such a driver counts as no display, unless the
// user named it.
bool ShowsNothing() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return true;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked == nullptr || std::strcmp(asked, driver) != 0;
}

bool Start() {
  SdlState& sdl = Sdl();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (ShowsNothing()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  sdl.window = SDL_CreateWindow("Kestel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWinScreenWidth,
                                kWinScreenHeight, SDL_WINDOW_RESIZABLE);
  if (sdl.window != nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer != nullptr)
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kWinScreenWidth, kWinScreenHeight);
  if (sdl.texture == nullptr) {
    if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);
  sdl.thread = GetCurrentThreadId();
  std::fill(std::begin(sdl.modifiersDown), std::end(sdl.modifiersDown), false);
  sdl.mouse = WinCursorNow();
  SDL_StartTextInput();
  UploadAll(WinDesktopCompose());
  Present();
  return true;
}

void Stop() {
  SdlState& sdl = Sdl();
  SDL_StopTextInput();
  if (sdl.audio != 0) {
    SDL_CloseAudioDevice(sdl.audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SDL_DestroyTexture(sdl.texture);
  SDL_DestroyRenderer(sdl.renderer);
  SDL_DestroyWindow(sdl.window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.audio = 0;
  sdl.texture = nullptr;
  sdl.renderer = nullptr;
  sdl.window = nullptr;
  sdl.dropping = false;
  sdl.dropped.clear();
  std::lock_guard<std::mutex> lock(sdl.pendingMutex);
  if (sdl.pending != nullptr) cairo_region_destroy(sdl.pending);
  sdl.pending = nullptr;
  sdl.pendingDesktop = nullptr;
}

void UploadPending() {
  SdlState& sdl = Sdl();
  std::lock_guard<std::mutex> lock(sdl.pendingMutex);
  if (sdl.pending == nullptr) return;
  // The desktop's pixels change only under the layer's lock.
  std::lock_guard<std::recursive_mutex> desktop(WinGlobals().mutex);
  Upload(sdl.pendingDesktop, sdl.pending);
  cairo_region_destroy(sdl.pending);
  sdl.pending = nullptr;
}

void Poll() {
  if (!OnSdlThread()) return;
  UploadPending();
  std::vector<SDL_Event> events;
  SDL_Event event;
  while (SDL_PollEvent(&event)) events.push_back(event);
  if (!events.empty()) Sdl().lastEventUs = TimeMicroseconds();
  for (size_t i = 0; i < events.size(); ++i) {
    bool usedNext = false;
    HandleEvent(events[i], i + 1 < events.size() ? &events[i + 1] : nullptr, &usedNext);
    if (usedNext) ++i;
  }
  WinDesktopCompose();
  if (Sdl().presentDue) Present();
}

uint64_t NextPollUs() {
  if (!OnSdlThread()) return UINT64_MAX;
  const uint64_t now = TimeMicroseconds();
  return now + (now - Sdl().lastEventUs < kBusyAfterEventUs ? kPollIntervalUs : kIdlePollIntervalUs);
}

void Frame(DrawSurface* desktop, const cairo_region_t* changed) {
  if (OnSdlThread()) {
    Upload(desktop, changed);
    Present();
    return;
  }
  SdlState& sdl = Sdl();
  std::lock_guard<std::mutex> lock(sdl.pendingMutex);
  if (sdl.pending == nullptr) sdl.pending = cairo_region_create();
  cairo_region_union(sdl.pending, changed);
  sdl.pendingDesktop = desktop;
}

// A square wave at a quiet level, queued whole: the device plays it while
// the program goes on.
bool Beep(uint32_t milliseconds) {
  SdlState& sdl = Sdl();
  if (!OnSdlThread()) return false;
  if (sdl.audio == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kToneRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (sdl.audio == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(sdl.audio, 0);
  }
  const size_t count = size_t(kToneRate) * milliseconds / 1000;
  std::vector<int16_t> samples(count);
  const size_t halfPeriod = kToneRate / kToneHz / 2;
  for (size_t i = 0; i < count; ++i) samples[i] = (i / halfPeriod) % 2 == 0 ? 4000 : -4000;
  return SDL_QueueAudio(sdl.audio, samples.data(), uint32_t(samples.size() * sizeof(int16_t))) == 0;
}

void ClipboardPut(const std::string& text) {
  if (OnSdlThread()) SDL_SetClipboardText(text.c_str());
}

bool ClipboardGet(std::string* text) {
  if (!OnSdlThread() || !SDL_HasClipboardText()) return false;
  char* system = SDL_GetClipboardText();
  if (system == nullptr) return false;
  *text = system;
  SDL_free(system);
  return true;
}

// A drop as another program makes it: the pointer over the place, then the
// drop's events, which the next poll takes.
bool DropFiles(const std::vector<std::string>& paths, POINT screen) {
  SdlState& sdl = Sdl();
  if (!OnSdlThread() || sdl.window == nullptr || paths.empty()) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  const SDL_Rect place = WinSdlDesktopPlace(width, height);
  // The window point that maps back onto the desktop point.
  const int32_t x = place.x + int32_t((int64_t(screen.x) * place.w + kWinScreenWidth - 1) / kWinScreenWidth);
  const int32_t y = place.y + int32_t((int64_t(screen.y) * place.h + kWinScreenHeight - 1) / kWinScreenHeight);
  SDL_WarpMouseInWindow(sdl.window, x, y);
  SDL_Event event{};
  event.drop.windowID = SDL_GetWindowID(sdl.window);
  event.type = SDL_DROPBEGIN;
  if (SDL_PushEvent(&event) != 1) return false;
  for (const std::string& path : paths) {
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    if (SDL_PushEvent(&event) != 1) SDL_free(event.drop.file);
  }
  event.type = SDL_DROPCOMPLETE;
  event.drop.file = nullptr;
  return SDL_PushEvent(&event) == 1;
}

constexpr WinBackendOps kSdlOps{Start, Stop, Poll, NextPollUs, Frame, Beep, ClipboardPut, ClipboardGet, DropFiles};

}  // namespace

const WinBackendOps* WinSdlBackendOps() { return &kSdlOps; }

SDL_Window* WinSdlWindow() { return Sdl().window; }

SDL_Rect WinSdlDesktopPlace(int32_t windowWidth, int32_t windowHeight) {
  // Width-bound when the window is relatively taller than the desktop.
  if (int64_t(windowWidth) * kWinScreenHeight <= int64_t(windowHeight) * kWinScreenWidth) {
    const int32_t height = int32_t(int64_t(windowWidth) * kWinScreenHeight / kWinScreenWidth);
    return SDL_Rect{0, (windowHeight - height) / 2, windowWidth, height};
  }
  const int32_t width = int32_t(int64_t(windowHeight) * kWinScreenWidth / kWinScreenHeight);
  return SDL_Rect{(windowWidth - width) / 2, 0, width, windowHeight};
}

POINT WinSdlWindowToDesktop(int32_t windowWidth, int32_t windowHeight, int32_t x, int32_t y) {
  const SDL_Rect place = WinSdlDesktopPlace(windowWidth, windowHeight);
  if (place.w <= 0 || place.h <= 0) return POINT{0, 0};
  const int32_t desktopX = int32_t(int64_t(x - place.x) * kWinScreenWidth / place.w);
  const int32_t desktopY = int32_t(int64_t(y - place.y) * kWinScreenHeight / place.h);
  return POINT{std::clamp(desktopX, 0, kWinScreenWidth - 1), std::clamp(desktopY, 0, kWinScreenHeight - 1)};
}
