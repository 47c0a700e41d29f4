// The calls that drive a plug-in's own editor: opening and closing it, its
// rectangle, idle time, drawing, mouse and keys, and closing the plug-in.
// All run on the user-interface thread; what differs between the formats
// is in the instance's format record.
#include <cstdint>
#include <utility>

#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_format.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_screen_hooks.h"
#include "plugins/vst2_host.h"

bool gPluginMouseEditRunning = false;

namespace {

// The program's key codes and the VST 2 virtual keys they stand for; the
// first match wins. Navigation keys arrive as the program's character codes
// (1 Home, 4 End, 11 Page Up, 12 Page Down, 28 to 31 arrows), the others as
// the system's key codes.
struct KeyTranslation {
  int32_t first, last;  // key codes
  int32_t virtualKey;   // of `first`; the range counts up from it
};
constexpr KeyTranslation kKeyTable[] = {
    {8, 8, 1},   {9, 9, 2},     {12, 12, 16},  {13, 13, 4},   {19, 19, 5},   {27, 27, 6},   {32, 32, 7},
    {4, 4, 9},   {1, 1, 10},    {28, 28, 11},  {30, 30, 12},  {29, 29, 13},  {31, 31, 14},  {11, 11, 15},
    {41, 41, 17}, {42, 42, 18}, {43, 43, 19},  {44, 44, 20},  {45, 45, 21},  {46, 46, 22},  {47, 47, 23},
    {96, 111, 24}, {112, 123, 40}, {144, 144, 52}, {145, 145, 53}, {16, 16, 54}, {17, 17, 55}, {18, 18, 56},
};
constexpr int32_t kModifierShift = 1, kModifierAlternate = 2, kModifierControl = 8;

int32_t TranslateVirtualKey(int32_t key) {
  for (const KeyTranslation& entry : kKeyTable)
    if (key >= entry.first && key <= entry.last) return entry.virtualKey + (key - entry.first);
  return 0;
}

int32_t CurrentModifiers() {
  int32_t modifiers = 0;
  if (KeyStateDown(VK_SHIFT)) modifiers |= kModifierShift;
  if (KeyStateDown(VK_CONTROL)) modifiers |= kModifierControl;
  if (KeyStateDown(VK_MENU)) modifiers |= kModifierAlternate;
  return modifiers;
}

bool EditorIsOpen(const PluginInstance* instance) { return (instance->editorFlags & kEditorOpen) != 0; }

// A state stored before the editor existed reaches the plug-in once its
// editor opens, as some plug-ins ignore a state set earlier.
void LoadPendingState(PluginInstance* instance) {
  if (instance->pendingState == 0) return;
  int32_t size = 0;
  const void* bytes = TbHandleDerefSized(instance->pendingState, &size);
  if (bytes != nullptr && size > 0) SetPluginState(instance, bytes, size, true);
  RefreshPluginParameterCount(instance);
  TbHandleDispose(instance->pendingState);
  instance->pendingState = 0;
}

}  // namespace

bool OpenPluginEditor(PluginInstance* instance, uint64_t parentWindow) {
  if (instance == nullptr) return false;
  // A CLAP plug-in's gui is put inside the window (its X11 kind); its size
  // is then the one it reports.
  if (instance->format == &kClapFormat) {
    Rect bounds{};
    if (OpenClapGui(instance, &bounds, reinterpret_cast<void*>(uintptr_t(parentWindow))) == nullptr) return false;
    instance->editorFlags |= kEditorOpen;
    LoadPendingState(instance);
    return true;
  }
  if (instance->effect == nullptr || instance->format != &kVst2Format) return false;
  const intptr_t answer =
      CallPluginDispatcher(instance, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parentWindow)), 0.0f);
  instance->editorFlags |= kEditorOpen;
  LoadPendingState(instance);
  return answer != 0;
}

void ClosePluginEditor(void* opaque) {
  auto* instance = static_cast<PluginInstance*>(opaque);
  if (instance == nullptr || !EditorIsOpen(instance)) return;
  TbPort* const port = TbPortCurrentGet();
  instance->editorFlags &= uint8_t(~kEditorOpen);
  instance->format->closeEditor(instance);
  TbPortCurrentSet(port);
}

void DestroyEditorWindow(PluginInstance* instance) {
  if (instance == nullptr || instance->editorWindow == nullptr) return;
  gPluginScreen.DestroyEditorWindow(instance->editorWindow);
  ClosePluginEditorWindow(instance);
  instance->editorWindow = nullptr;
}

void GetEditorRect(PluginInstance* instance, Rect* rect) {
  if (rect == nullptr) return;
  *rect = {};
  if (instance != nullptr) instance->format->getEditorRect(instance, rect);
}

void GetEditorRectOrdered(PluginInstance* instance, Rect* rect) {
  GetEditorRect(instance, rect);
  if (rect != nullptr && rect->bottom < rect->top) std::swap(rect->top, rect->bottom);
}

// Plug-ins carry no resource files here, and an editor draws into its own
// X11 window, which is no drawing port of ours: there is nothing to select.
void SelectEditorPort(PluginInstance*) {}

void EditorIdle(PluginInstance* instance) {
  if (instance == nullptr || (instance->hostFlags & kHostReentryGuard) != 0) return;
  instance->hostFlags |= kHostReentryGuard;
  if (EditorIsOpen(instance)) {
    CallPluginDispatcher(instance, effEditIdle, 0, 0, nullptr, 0.0f);
    RefreshPluginParameterCount(instance);
  }
  if ((instance->editorFlags & kEditorWantsIdle) != 0 &&
      CallPluginDispatcher(instance, effIdle, 0, 0, nullptr, 0.0f) != 1)
    instance->editorFlags &= uint8_t(~kEditorWantsIdle);
  instance->hostFlags &= uint8_t(~kHostReentryGuard);
}

void EditorDraw(PluginInstance* instance) {
  if (instance == nullptr || !EditorIsOpen(instance)) return;
  static ERect scratch;
  SelectEditorPort(instance);
  CallPluginDispatcher(instance, effEditDraw, 0, 0, &scratch, 0.0f);
}

void EditorMouse(PluginInstance* instance, int32_t x, int32_t y) {
  if (instance == nullptr || !EditorIsOpen(instance)) return;
  gWindows.ResetParameterEditRecording();
  SelectEditorPort(instance);
  gPluginMouseEditRunning = true;
  CallPluginDispatcher(instance, effEditMouse, x, y, nullptr, 0.0f);
  gPluginMouseEditRunning = false;
  gWindows.FlushParameterEditRecording();
}

OSErr EditorKey(PluginInstance* instance, int32_t key) {
  if (instance == nullptr) return kErrNotHandled;
  const int32_t character = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
  const int32_t virtualKey = TranslateVirtualKey(key);
  const float modifiers = float(CurrentModifiers());
  SelectEditorPort(instance);
  if (CallPluginDispatcher(instance, effEditKeyDown, character, virtualKey, nullptr, modifiers) == 1) return noErr;
  if (CallPluginDispatcher(instance, effEditKey, 0, character, nullptr, 0.0f) == 1) return noErr;
  return kErrNotHandled;
}

void EditorTop(PluginInstance* instance) {
  if (instance == nullptr) return;
  SelectEditorPort(instance);
  CallPluginDispatcher(instance, effEditTop, 0, 0, nullptr, 0.0f);
}

void ClosePlugin(PluginInstance* instance) { CallPluginDispatcher(instance, effClose, 0, 0, nullptr, 0.0f); }
