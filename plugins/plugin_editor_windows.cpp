/*
 * Keeps the top-level windows that hold plug-in editors, from opening to destruction. A window is
 * recorded only once its editor has opened in it, and the record's position in the list doubles as
 * the opening order. On destruction the window's corner moves to a second list, keyed by instance,
 * which the next opening and the song's save and read draw on. The idle pass serves the windows
 * and destroys those the user closed. Both lists and the change mark are plain globals without a
 * lock, so calls must come from one thread.
 */
#include "plugins/plugin_editor_windows.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/backend/backend.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_screen_hooks.h"

namespace {

// Oldest window first. The records are held by pointer because instance->editorWindow points at
// them: their addresses must stay put when the vector grows or an earlier entry is erased.
std::vector<std::unique_ptr<PluginWindowPlacement>> gPluginWindowPlacements;
// Where an editor whose place lies off the screen comes back, from the
// screen's left edge.
constexpr int32_t kOffScreenLeft = 25;
// Set when a record joins or leaves the list, not when a window is merely hidden or shown.
bool gPluginWindowsChanged = false;

// Where each instance's window last was when it closed, or where a song
// read puts it, with the song's open order until it is opened.
struct EditorPlace {
  // The key, compared by address. The entry must go when the instance does, or a later instance at
  // the same address would inherit its place.
  const PluginInstance* instance;
  int32_t x, y;
  // 0 when nothing waits to be opened.
  uint16_t openOrder = 0;
};
std::vector<EditorPlace> gEditorPlaces;

// Gives end() when no place is kept. A push_back or erase on gEditorPlaces makes the iterator
// stale, so look it up again after either.
std::vector<EditorPlace>::iterator PlaceOf(const PluginInstance* instance) {
  return std::find_if(gEditorPlaces.begin(), gEditorPlaces.end(),
                      [instance](const EditorPlace& place) { return place.instance == instance; });
}

// Must run while the native window still exists. When its place can't be read, an earlier kept
// place stands.
void KeepEditorPlace(const PluginWindowPlacement& placement) {
  int32_t x = 0, y = 0;
  if (!NativeEditorWindowPlace(placement.window, &x, &y)) return;
  // The order goes in as 0: a window that has just closed must not be opened again by
  // OpenDocumentPluginWindows.
  if (const auto at = PlaceOf(placement.instance); at != gEditorPlaces.end()) *at = {placement.instance, x, y, 0};
  else gEditorPlaces.push_back({placement.instance, x, y, 0});
}

std::vector<std::unique_ptr<PluginWindowPlacement>>::iterator PlacementOf(const PluginInstance* instance) {
  return std::find_if(gPluginWindowPlacements.begin(), gPluginWindowPlacements.end(),
                      [instance](const auto& placement) { return placement->instance == instance; });
}

// The editor's own rectangle, or the default one when it reports none.
void TakeEditorRect(PluginWindowPlacement* placement) {
  // Starts as zeros, so an editor that reports nothing fails the test below (0 >= 0) and takes the
  // default size. A rectangle empty in just one direction does too.
  Rect rect{};
  GetEditorRectOrdered(placement->instance, &rect);
  placement->defaultSize = rect.top >= rect.bottom || rect.left >= rect.right;
  // Rect runs top, left, bottom, right: the height comes before the width, giving {0, 0, 600,
  // 800}.
  placement->editorRect = placement->defaultSize != 0 ? Rect{0, 0, kDefaultEditorHeight, kDefaultEditorWidth} : rect;
}

int32_t RectWidth(const Rect& rect) { return rect.right - rect.left; }
int32_t RectHeight(const Rect& rect) { return rect.bottom - rect.top; }

// The order matters: the place is read while there is a window, the editor closes before the
// window it lives in is destroyed, and the erase comes last because it frees the record.
// Afterwards `at` and any pointer to the record are dead.
void DestroyPlacement(std::vector<std::unique_ptr<PluginWindowPlacement>>::iterator at) {
  PluginWindowPlacement* placement = at->get();
  KeepEditorPlace(*placement);
  if (placement->open != 0) ClosePluginEditor(placement->instance);
  placement->open = 0;
  DestroyNativeEditorWindow(&placement->window);
  if (placement->instance->editorWindow == placement) placement->instance->editorWindow = nullptr;
  gPluginWindowPlacements.erase(at);
  gPluginWindowsChanged = true;
}

// One open editor window as an undo step keeps it: its instance and its
// frame (left, top, width, height on the screen).
struct KeptEditorPlacement {
  // An id and not a pointer, so that an entry whose instance has been released simply matches
  // nothing.
  uint32_t instanceId;
  int32_t x, y, width, height;
};
// The records are copied to and from a handle as raw bytes, and the entry count is worked out from
// this size.
static_assert(sizeof(KeptEditorPlacement) == 20, "a kept placement is five 32-bit fields");

}  // namespace

std::string PluginEditorName(const PluginInstance* instance) {
  // Bounded by the array, as a name that fills it may have no terminator.
  const size_t length = strnlen(instance->name, sizeof instance->name);
  if (length > 0) return std::string(instance->name, length);
  // A list name starts with its length byte: with 5 in name[0], the text is bytes 1 to 5.
  if (ConstStringPtr name = PluginListEntryName(PluginEntryAt(instance->listIndex)); name != nullptr)
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  return "the plug-in";
}

bool PluginEditorWindowsCanOpen() { return WinBackendRunning() != kWinBackendHeadless; }

OSErr OpenEditorInWindow(PluginInstance* instance, PluginWindowPlacement* placement, bool show) {
  if (instance == nullptr || placement == nullptr) return kErrParam;
  const std::string name = PluginEditorName(instance);
  const bool answered = OpenPluginEditor(instance, placement->window.id);
  // An X11 editor makes its window inside ours; a plug-in that made none
  // and said no has no editor to show.
  if (!answered && NativeEditorWindowChildren(placement->window) <= 0) {
    // A plug-in may answer no and still leave the instance marked open; it is closed here so that
    // the mark doesn't outlive the failure.
    if ((instance->editorFlags & kEditorOpen) != 0) ClosePluginEditor(instance);
    char text[160];
    // A long name is cut to fit, terminator included.
    std::snprintf(text, sizeof text, "The editor of \"%s\" did not open.", name.c_str());
    gPluginScreen.Warn(text, PluginWarning::kError);
    return kErrUnimplemented;
  }
  placement->open = 1;
  // Some editors know their size only once open.
  if (placement->defaultSize != 0) {
    // If the rectangle is still empty or the resize is refused, the default size and its mark
    // stay, and the next opening in this window asks again.
    Rect rect{};
    GetEditorRectOrdered(instance, &rect);
    if (rect.top < rect.bottom && rect.left < rect.right &&
        ResizeNativeEditorWindow(&placement->window, RectWidth(rect), RectHeight(rect))) {
      placement->editorRect = rect;
      placement->defaultSize = 0;
    }
  }
  if (show) {
    ShowNativeEditorWindow(&placement->window, true);
    placement->shown = 1;
  }
  return noErr;
}

OSErr OpenPluginEditorWindow(PluginInstance* instance, int32_t /*synthPort*/) {
  if (instance == nullptr) return kErrParam;
  // Counts as success but doesn't bring a hidden window back; ShowPluginEditor does that.
  if (instance->editorWindow != nullptr) return noErr;
  if (!PluginEditorWindowsCanOpen()) return kErrLayerNotStarted;
  auto placement = std::make_unique<PluginWindowPlacement>();
  placement->instance = instance;
  // Comes before the window is made, which needs the size.
  TakeEditorRect(placement.get());
  const std::string name = PluginEditorName(instance);
  // "Open Edit Window In Floating Window" among the plug-in's options.
  const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
  // An instance without a list entry gets an ordinary window.
  const EditorWindowKind kind = entry != nullptr && (entry->optionFlags & kPluginOptionFloatingEditor) != 0
                                    ? EditorWindowKind::kFloating
                                    : EditorWindowKind::kOrdinary;
  if (!OpenNativeEditorWindow(name.c_str(), RectWidth(placement->editorRect), RectHeight(placement->editorRect),
                              &placement->window, kind))
    return kErrMemFull;
  if (const auto place = PlaceOf(instance); place != gEditorPlaces.end()) {
    // A place above the screen comes down to its top; one off the screen
    // (a song saved on a larger one) comes back near the screen's left
    // edge, halfway down.
    int32_t x = place->x, y = std::max<int32_t>(place->y, 0), width = 0, height = 0;
    // On a 1920 by 1080 screen a kept place of (2500, 100) becomes (25, 540), while (300, -20) has
    // already become (300, 0) and stays there. If the screen size can't be read, the place is used
    // as it is.
    if (NativeEditorScreenSize(placement->window, &width, &height) &&
        (x < 0 || y < 0 || x >= width || y >= height)) {
      x = kOffScreenLeft;
      y = height / 2;
    }
    MoveNativeEditorWindow(&placement->window, x, y);
  }
  const OSErr status = OpenEditorInWindow(instance, placement.get(), false);
  // The record isn't in the list yet, so the window is destroyed directly: DestroyPlacement would
  // need a list entry. The record itself goes with its unique_ptr.
  if (status != noErr) {
    DestroyNativeEditorWindow(&placement->window);
    return status;
  }
  // Taken before the move below, which empties `placement` but leaves the record at the same
  // address.
  instance->editorWindow = placement.get();
  gPluginWindowPlacements.push_back(std::move(placement));
  gPluginWindowsChanged = true;
  return noErr;
}

OSErr ShowPluginEditor(PluginInstance* instance) {
  // Having no editor is not an error, so a caller that stops at the first failure carries on past
  // such an instance.
  if (instance == nullptr || (instance->editorFlags & kEditorExists) == 0) return noErr;
  if (const auto at = PlacementOf(instance); at != gPluginWindowPlacements.end()) {
    // A window kept when its editor closed opens the editor in it again.
    if ((*at)->open == 0) return OpenEditorInWindow(instance, at->get(), true);
    ShowNativeEditorWindow(&(*at)->window, true);
    (*at)->shown = 1;
    return noErr;
  }
  return OpenPluginEditorWindow(instance, 0);
}

void HidePluginEditorWindow(PluginInstance* instance) {
  if (const auto at = PlacementOf(instance); at != gPluginWindowPlacements.end()) {
    ShowNativeEditorWindow(&(*at)->window, false);
    (*at)->shown = 0;
  }
}

bool SizePluginEditorWindow(const PluginInstance* instance, int32_t width, int32_t height) {
  const auto at = PlacementOf(instance);
  if (at == gPluginWindowPlacements.end()) return false;
  PluginWindowPlacement* placement = at->get();
  if (!ResizeNativeEditorWindow(&placement->window, width, height)) return false;
  // Height before width again, as Rect orders them. With the default mark cleared, a later opening
  // in this window won't resize it to the editor's rectangle.
  placement->editorRect = {0, 0, int16_t(height), int16_t(width)};
  placement->defaultSize = 0;
  return true;
}

// With keep, the record stays in the list with open at 0, which is what makes ShowPluginEditor
// open the editor in the same window. The list is unchanged, so the change mark isn't set.
void ClosePluginWindowRecord(PluginInstance* instance, bool keep) {
  const auto at = PlacementOf(instance);
  if (at == gPluginWindowPlacements.end()) return;
  if (!keep) return DestroyPlacement(at);
  PluginWindowPlacement* placement = at->get();
  if (placement->open != 0) ClosePluginEditor(instance);
  placement->open = 0;
  ShowNativeEditorWindow(&placement->window, false);
  placement->shown = 0;
}

void ClosePluginEditorWindow(PluginInstance* instance) { ClosePluginWindowRecord(instance, false); }

void ServicePluginEditorWindows() {
  // A plug-in's idle call may close or open an editor: the list is walked
  // by index and read again each step.
  for (size_t i = 0; i < gPluginWindowPlacements.size();) {
    PluginWindowPlacement* placement = gPluginWindowPlacements[i].get();
    if (ServiceNativeEditorWindow(&placement->window)) {
      // The erase slides the next window into position i, so i must not advance.
      DestroyPlacement(gPluginWindowPlacements.begin() + std::ptrdiff_t(i));
      continue;
    }
    // `placement` must not be used after this call, which may have destroyed it.
    EditorIdle(placement->instance);
    ++i;
  }
}

int32_t PluginEditorWindowCount() { return int32_t(gPluginWindowPlacements.size()); }

// A window opened by the function during the walk joins the end of the list and is visited too.
bool ForEachPluginWindow(bool (*function)(PluginWindowPlacement* placement, void* data), void* data) {
  // The function may close a window: the list is read again each step.
  for (size_t i = 0; i < gPluginWindowPlacements.size(); ++i)
    if (function(gPluginWindowPlacements[i].get(), data)) return true;
  return false;
}

void SaveOrRestorePluginWindows(std::vector<PluginWindowState>* states) {
  if (states == nullptr) return;
  // The list's emptiness alone picks between recording and putting back, so a caller must pass the
  // recorded list on unchanged.
  if (states->empty()) {
    ForEachPluginWindow(
        [](PluginWindowPlacement* placement, void* list) {
          // The lambda captures nothing so that it can convert to the plain function pointer; the
          // list travels through the data argument. Answering false keeps the walk going to the
          // last window.
          PluginWindowState state{placement->instance, placement->shown != 0};
          AccessPluginMidiOutput(placement->instance, &state.port, &state.kind, &state.extra, false);
          static_cast<std::vector<PluginWindowState>*>(list)->push_back(state);
          return false;
        },
        states);
    return;
  }
  for (PluginWindowState& state : *states) {
    const auto at = PlacementOf(state.instance);
    if (at == gPluginWindowPlacements.end()) continue;
    // The recorded pointer is const; the placement's own gives the writable one the calls below
    // take.
    PluginInstance* instance = (*at)->instance;
    // The same call as when recording, with the last argument true to put the values back.
    AccessPluginMidiOutput(instance, &state.port, &state.kind, &state.extra, true);
    if (state.visible == ((*at)->shown != 0)) continue;
    if (state.visible) ShowPluginEditor(instance);
    else HidePluginEditorWindow(instance);
  }
}

// To be called when the instance is released: the kept entry holds a bare pointer, which
// OpenDocumentPluginWindows would otherwise pass on.
void ForgetPluginEditorPlace(const PluginInstance* instance) {
  if (const auto at = PlaceOf(instance); at != gEditorPlaces.end()) gEditorPlaces.erase(at);
}

bool TakePluginWindowsChanged() {
  const bool changed = gPluginWindowsChanged;
  gPluginWindowsChanged = false;
  return changed;
}

const PluginWindowPlacement* PluginEditorWindowAt(int32_t index) {
  if (index < 0 || index >= PluginEditorWindowCount()) return nullptr;
  return gPluginWindowPlacements[size_t(index)].get();
}

// The result is good only until that window is destroyed.
const PluginWindowPlacement* FindPluginEditorWindow(const PluginInstance* instance) {
  const auto at = PlacementOf(instance);
  return at != gPluginWindowPlacements.end() ? at->get() : nullptr;
}

bool GetStoredEditorPlace(const PluginInstance* instance, StoredEditorPlace* place) {
  *place = {};
  // A window that exists wins over a kept place, which may be from an earlier closing.
  const auto open = PlacementOf(instance);
  const auto kept = PlaceOf(instance);
  int32_t x = 0, y = 0;
  if (open != gPluginWindowPlacements.end()) {
    if (!NativeEditorWindowPlace((*open)->window, &x, &y)) return false;
    // The window opened last is the frontmost: 1.
    place->openOrder = uint16_t(gPluginWindowPlacements.end() - open);
    place->width = int16_t(RectWidth((*open)->editorRect));
    place->height = int16_t(RectHeight((*open)->editorRect));
  } else if (kept != gEditorPlaces.end()) {
    // A kept place has no size, so width and height stay 0.
    x = kept->x;
    y = kept->y;
    place->openOrder = kept->openOrder;
  } else {
    return false;
  }
  // Screen coordinates are 32-bit and the stored ones 16-bit: 40000 is stored as 32767 instead of
  // wrapping to a negative place.
  place->x = int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX));
  place->y = int16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX));
  return true;
}

// The stored width and height are dropped: on opening, the window takes its size from the editor.
void SetStoredEditorPlace(const PluginInstance* instance, const StoredEditorPlace& place) {
  const EditorPlace kept{instance, place.x, place.y, place.openOrder};
  if (const auto at = PlaceOf(instance); at != gEditorPlaces.end()) *at = kept;
  else gEditorPlaces.push_back(kept);
}

void OpenDocumentPluginWindows() {
  // Returns before the marks are cleared below, so GetStoredEditorPlace still reports the orders
  // that were read.
  if (!PluginEditorWindowsCanOpen()) return;
  // A copy, so that opening editors can change gEditorPlaces without upsetting the loop.
  std::vector<EditorPlace> pending;
  for (EditorPlace& place : gEditorPlaces)
    if (place.openOrder != 0) pending.push_back(place);
  // Cleared before anything opens, so a second call finds nothing to open, even after a failure.
  for (EditorPlace& place : gEditorPlaces) place.openOrder = 0;
  // The frontmost (1) opens last.
  std::sort(pending.begin(), pending.end(),
            [](const EditorPlace& a, const EditorPlace& b) { return a.openOrder > b.openOrder; });
  for (const EditorPlace& place : pending) {
    // An error is told once, and the rest stay closed.
    if (ShowPluginEditor(const_cast<PluginInstance*>(place.instance)) != noErr) break;
  }
}

// The slot's value picks the direction: 0 records, anything else puts back. Putting back leaves
// the handle with the caller, neither freed nor cleared.
void CapturePluginWindowPlacements(Handle* slot) {
  if (slot == nullptr) return;
  if (*slot == 0) {
    std::vector<KeptEditorPlacement> kept;
    for (const auto& placement : gPluginWindowPlacements) {
      KeptEditorPlacement entry{placement->instance->instanceId, 0, 0, placement->window.width,
                                placement->window.height};
      // A window whose place can't be read is left out, so it won't be sent to (0, 0) later.
      if (NativeEditorWindowPlace(placement->window, &entry.x, &entry.y))
        kept.push_back(entry);
    }
    // Nothing to keep leaves the slot empty; without memory the windows
    // simply stay where they are.
    if (!kept.empty()) TbHandleFromBytes(kept.data(), slot, int32_t(kept.size() * sizeof(KeptEditorPlacement)));
    return;
  }
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(*slot, &size));
  // Whole records only: 45 bytes give 2, and the last 5 are ignored. A handle that yields no bytes
  // gives 0.
  const int32_t count = bytes != nullptr ? size / int32_t(sizeof(KeptEditorPlacement)) : 0;
  std::vector<KeptEditorPlacement> kept(static_cast<size_t>(count));
  // Copied out because the handle's bytes carry no promise of the record's alignment.
  if (count > 0) std::memcpy(kept.data(), bytes, kept.size() * sizeof(KeptEditorPlacement));
  // A window gone since, or an instance released since, has nothing to put
  // back; the editor keeps the size its plug-in gives it.
  for (const KeptEditorPlacement& entry : kept) {
    for (const auto& placement : gPluginWindowPlacements) {
      if (placement->instance->instanceId == entry.instanceId)
        MoveNativeEditorWindow(&placement->window, entry.x, entry.y);
    }
  }
}
