// A CLAP plug-in's gui in an editor window and the timers it asks for.
// The gui speaks X11 only: a window id of the display the program draws
// on, which a headless run does not have, so no gui opens there. Timers
// are the window layer's timers on the frame window; they fire from the
// user-interface thread's message loop, headless or not.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/win/manager/message.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/plugin_instance.h"

namespace {

constexpr char kSuggestedTitle[] = "using clap-host suggested title";

// Which instance each running timer serves: the window layer gives a
// timer without a window an id of its own, so the id alone does not say.
struct RunningTimer {
  HWND window;
  uintptr_t id;
  PluginInstance* instance;
};
constexpr int32_t kMaxTimers = 256;
RunningTimer gTimers[kMaxTimers];

RunningTimer* FindTimer(HWND window, uintptr_t id) {
  for (RunningTimer& timer : gTimers)
    if (timer.instance != nullptr && timer.window == window && timer.id == id) return &timer;
  return nullptr;
}

RunningTimer* FindInstanceTimer(const PluginInstance* instance) {
  for (RunningTimer& timer : gTimers)
    if (timer.instance == instance) return &timer;
  return nullptr;
}

void ClapTimerProc(HWND window, UINT, uintptr_t id, uint32_t) {
  RunningTimer* timer = FindTimer(window, id);
  if (timer == nullptr) return;
  PluginInstance* instance = timer->instance;
  const auto* support = static_cast<const clap_plugin_timer_support*>(instance->extTimerSupport);
  if (support != nullptr && instance->clapPlugin != nullptr)
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { support->on_timer(instance->clapPlugin, kClapTimerId); });
}

const clap_plugin_timer_support* TimerSupport(PluginInstance* instance) {
  QueryClapPluginExtensions(instance);
  return static_cast<const clap_plugin_timer_support*>(instance->extTimerSupport);
}

}  // namespace

// The plug-in's timer_id is an answer, never read: plug-ins leave it unset.
bool RegisterClapTimer(const clap_host* host, uint32_t periodMs, uint32_t* timerId) {
  PluginInstance* instance = ResolveClapHost(host);
  if (instance == nullptr || TimerSupport(instance) == nullptr) return false;
  if (timerId != nullptr) *timerId = kClapTimerId;
  if (instance->windowTimer != 0) return false;
  RunningTimer* slot = FindInstanceTimer(nullptr);
  if (slot == nullptr) return false;
  const HWND frame = gProgram.GetFrameWindow != nullptr ? gProgram.GetFrameWindow() : 0;
  const uintptr_t id = SetTimer(frame, reinterpret_cast<uintptr_t>(instance), periodMs, ClapTimerProc);
  if (id == 0) return false;
  *slot = {frame, id, instance};
  instance->windowTimer = id;
  return true;
}

bool UnregisterClapTimer(const clap_host* host, uint32_t) {
  PluginInstance* instance = ResolveClapHost(host);
  if (instance == nullptr || TimerSupport(instance) == nullptr) return false;
  RunningTimer* timer = FindInstanceTimer(instance);
  if (timer == nullptr) return true;
  const bool killed = KillTimer(timer->window, timer->id);
  *timer = {};
  instance->windowTimer = 0;
  return killed;
}

void ForgetClapTimer(PluginInstance* instance) {
  if (RunningTimer* timer = FindInstanceTimer(instance)) {
    KillTimer(timer->window, timer->id);
    *timer = {};
  }
  instance->windowTimer = 0;
}

namespace {

// The gui's opening, all of it inside the plug-in.
void* OpenCreatedGui(PluginInstance* instance, const clap_plugin_gui* gui, Rect* bounds, void* window) {
  const clap_plugin* plugin = instance->clapPlugin;
  bool floating = false;
  if (!gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false)) {
    if (!gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true)) return nullptr;
    floating = true;
  }
  if (!gui->create(plugin, CLAP_WINDOW_API_X11, floating)) return nullptr;
  instance->clapRequests[kClapRequestGuiCreated] = 1;
  clap_window native{};
  native.api = CLAP_WINDOW_API_X11;
  native.x11 = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
  if (floating) {
    gui->set_transient(plugin, &native);
    gui->suggest_title(plugin, kSuggestedTitle);
    return window;
  }
  uint32_t width = 0, height = 0;
  if (!gui->get_size(plugin, &width, &height)) {
    CloseClapGui(instance);
    return nullptr;
  }
  if (gui->set_parent(plugin, &native)) {
    if (bounds != nullptr) {
      bounds->right = int16_t(bounds->left + int32_t(std::min<uint32_t>(width, INT16_MAX)));
      bounds->bottom = int16_t(bounds->top + int32_t(std::min<uint32_t>(height, INT16_MAX)));
    }
    gui->show(plugin);
  }
  return window;
}

}  // namespace

void* OpenClapGui(PluginInstance* instance, Rect* bounds, void* window) {
  QueryClapPluginExtensions(instance);
  const auto* gui = static_cast<const clap_plugin_gui*>(instance->extGui);
  if (gui == nullptr || instance->clapPlugin == nullptr || window == nullptr) return nullptr;
  void* opened = nullptr;
  CallIntoPlugin(instance, PluginCallLock::kFree, [&] { opened = OpenCreatedGui(instance, gui, bounds, window); });
  return opened;
}

void CloseClapGui(PluginInstance* instance) {
  const auto* gui = static_cast<const clap_plugin_gui*>(instance->extGui);
  if (instance->clapRequests[kClapRequestGuiCreated] == 0) return;
  instance->clapRequests[kClapRequestGuiCreated] = 0;
  if (gui != nullptr && instance->clapPlugin != nullptr)
    CallIntoPlugin(instance, PluginCallLock::kFree, [&] { gui->destroy(instance->clapPlugin); });
}
