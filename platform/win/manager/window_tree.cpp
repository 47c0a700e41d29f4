// The window table: classes, creation and destruction, the tree of parents,
// owners and z-order, window words, properties and text.
#include "platform/win/manager/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window_ports.h"

namespace {

// Keeps the window classes and windows in the one state from WinGlobals and offers the Win32 calls
// over it. The map state.windows owns a window, byId finds it by handle, and parent, owner and
// child handles tie windows together, the front of a sibling list being the top. CreateWindowEx
// enters a window in the table before its first message, and DestroyWindowTree takes it out after
// its last. Window procedures run in between and can change the table, so a pointer from WinFind
// holds only until its window is destroyed.
std::string Lower(const char* text) {
  std::string result = text == nullptr ? "" : text;
  // The cast keeps bytes above 0x7F from reaching tolower as negative numbers, for which its
  // behaviour is undefined.
  for (char& c : result) c = char(std::tolower(uint8_t(c)));
  return result;
}

bool SameName(const std::string& a, const char* b) { return Lower(a.c_str()) == Lower(b); }

// Returns the bytes copied without the terminator: "window" with a capacity of 5 becomes "wind"
// and gives 4. A null buffer or a capacity of 0 gives 0 and nothing is written.
int32_t TreeCopyText(const std::string& text, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const int32_t n = std::min<int32_t>(int32_t(text.size()), capacity - 1);
  std::memcpy(out, text.data(), size_t(n));
  out[n] = '\0';
  return n;
}

// Gives the live list the window stands in, so callers change the z-order through the reference. A
// non-zero parent must still be in the table, as the lookup is not checked.
std::vector<HWND>& SiblingList(WinState& state, const WinWindow& window) {
  if (window.parent != 0) return WinFind(window.parent)->children;
  return state.topLevels;
}

// Owned pop-ups are direct children of the desktop; for the tree walks of
// DestroyWindow they count as belonging to their owner.
std::vector<HWND> OwnedWindows(WinState& state, HWND owner) {
  // Collected into a list of its own, because destroying an owned window takes it out of
  // topLevels.
  std::vector<HWND> owned;
  for (HWND id : state.topLevels)
    if (WinFind(id)->owner == owner) owned.push_back(id);
  return owned;
}

// Declared ahead because SendDestroy and DestroyWindowTree call each other.
void DestroyWindowTree(HWND id, bool notify);

// The window hears WM_DESTROY before its children do, so its handler still finds them alive.
void SendDestroy(HWND id) {
  SendMessage(id, WM_DESTROY, 0, 0);
  WinWindow* window = WinFind(id);
  if (window == nullptr) return;
  // A copy, since each destroyed child erases itself from the live list.
  const std::vector<HWND> children = window->children;
  for (HWND child : children) DestroyWindowTree(child, true);
}

void DestroyWindowTree(HWND id, bool notify) {
  WinState& state = WinGlobals();
  WinWindow* window = WinFind(id);
  if (window == nullptr || window->destroying) return;
  // Set before any message goes out: a handler that calls DestroyWindow on the same window then
  // returns from here at once instead of starting a second teardown.
  window->destroying = true;
  // Owned windows go while their owner is still in the table, each through the full sequence of
  // its own.
  for (HWND owned : OwnedWindows(state, id)) DestroyWindow(owned);
  if (window->style & WS_VISIBLE) {
    // The desktop is told while the style still says visible; the bit is cleared afterwards.
    WinDesktopDirtyWindow(*window);
    window->style &= ~WS_VISIBLE;
  }
  WinForgetFocus(id);
  if (notify) SendDestroy(id);
  SendMessage(id, WM_NCDESTROY, 0, 0);
  WinForgetTimers(id);
  WinPortsForgetWindow(id);
  // The menu bar goes with its window, before the window table's lock is
  // taken: the menus keep a lock of their own.
  if (WinWindow* found = WinFind(id); found != nullptr && found->menu != 0) {
    // The window lets go of the handle before the menu is destroyed, so it never refers to a menu
    // that is gone.
    const HMENU bar = found->menu;
    found->menu = 0;
    DestroyMenu(bar);
  }
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Looked up afresh, as the messages sent above ran window procedures.
  window = WinFind(id);
  if (window == nullptr) return;
  auto& siblings = SiblingList(state, *window);
  // The id must leave its list before the record goes: OwnedWindows, FindWindow and others use
  // what WinFind returns for a listed id without checking it.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  if (window->update != nullptr) cairo_region_destroy(window->update);
  DrawSurfaceFree(window->surface);
  // The slot is emptied, not removed, since later slots are found by their distance from
  // kWinFirstId. A stale handle then finds null. The erase below frees the window itself.
  state.byId[id - kWinFirstId] = nullptr;
  state.windows.erase(id);
}

}  // namespace

// Allocated on first use and not freed, so that calls made while static objects are being
// destroyed still find the state.
WinState& WinGlobals() {
  static WinState* state = new WinState;
  return *state;
}

// The slot is the handle's distance from kWinFirstId, with handles outside the table giving null.
// The lock covers only the lookup; the pointer returned stays owned by state.windows.
WinWindow* WinFind(HWND window) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (window < kWinFirstId || window - kWinFirstId >= state.byId.size()) return nullptr;
  return state.byId[window - kWinFirstId];
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr)
    return 0;
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Classes are keyed in lower case, so "Edit" and "EDIT" are one class, and registering the
  // second returns 0 and leaves the first as it was.
  const std::string key = Lower(windowClass->lpszClassName);
  if (state.classes.count(key) != 0) return 0;
  auto record = std::make_shared<WinClassRecord>();
  record->info = *windowClass;
  record->name = windowClass->lpszClassName;
  if (windowClass->lpszMenuName != nullptr) record->menuName = windowClass->lpszMenuName;
  // The copied info still points at the caller's strings. It is turned to the record's own copies,
  // so the caller may reuse its buffers after the call.
  record->info.lpszClassName = record->name.c_str();
  record->info.lpszMenuName = windowClass->lpszMenuName == nullptr ? nullptr : record->menuName.c_str();
  state.classes[key] = record;
  return ATOM(0xC000 + state.classes.size());
}

// The instance is ignored: all classes share one set of names. Windows are compared by class
// record, and one window of the class is enough to refuse.
bool UnregisterClass(const char* className, HINSTANCE) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  const std::string key = Lower(className);
  auto found = state.classes.find(key);
  if (found == state.classes.end()) return false;
  for (auto& entry : state.windows)
    if (entry.second->cls == found->second) return false;  // still in use
  state.classes.erase(found);
  return true;
}

// With a null windowClass this only tells whether the class exists. The name pointers handed out
// belong to the class record, so use them only while the class stays registered.
bool GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto found = state.classes.find(Lower(className));
  if (found == state.classes.end()) return false;
  if (windowClass != nullptr) *windowClass = found->second->info;
  return true;
}

// Only the background brush can be changed. It is set in the class record, so it changes for every
// window of the class, not just this one. A result of 0 can mean failure or that there was no
// brush before.
uintptr_t SetClassLongPtr(HWND id, int32_t index, uintptr_t value) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  WinWindow* window = WinFind(id);
  if (window == nullptr || index != GCLP_HBRBACKGROUND) return 0;
  const uintptr_t previous = window->cls->info.hbrBackground;
  window->cls->info.hbrBackground = HBRUSH(value);
  return previous;
}

// Gives the name as spelled at registration, not the lower-case key.
int32_t GetClassName(HWND id, char* name, int32_t capacity) {
  WinWindow* window = WinFind(id);
  return window == nullptr ? 0 : TreeCopyText(window->cls->name, name, capacity);
}

// Works in three steps: the window is entered in the table under the lock, then its surface is
// made, then its procedure is asked and told with the lock released. Returns 0 when the class is
// unknown, a child has no live parent, or the procedure refuses.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, uint32_t hMenu, HINSTANCE instance,
                    void* param) {
  WinState& state = WinGlobals();
  const bool child = (style & WS_CHILD) != 0;
  // A child cannot exist without its parent, while a top-level window naming a missing one is
  // simply made without an owner.
  if (child && WinFind(parent) == nullptr) return 0;
  WinControlClassesRegister();  // the built-in classes exist from the first window on
  HWND id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    auto found = state.classes.find(Lower(className));
    if (found == state.classes.end()) return 0;
    auto window = std::make_unique<WinWindow>();
    id = state.nextId++;
    window->id = id;
    window->cls = found->second;
    window->proc = found->second->info.lpfnWndProc;
    // Visibility is held back until the end, where ShowWindow applies it, so the window stays
    // hidden while its procedure sets it up.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->instance = instance;
    // The zeroed bytes that GetWindowLongPtr and SetWindowLongPtr reach with indices from 0 up; a
    // negative size counts as none.
    window->extra.assign(size_t(std::max(0, found->second->info.cbWndExtra)), 0);
    if (windowName != nullptr) window->text = windowName;
    if (child) {
      window->parent = parent;
      // For a child the menu argument carries its control id.
      window->childId = hMenu;
    } else if (parent != 0 && WinFind(parent) != nullptr) {
      // The owner is the top-level window above the one given: a dialog opened with a button as
      // parent is owned by the button's window.
      window->owner = GetAncestor(parent, GA_ROOT);
    }
    // Default positions cascade and replace y too: with 3 top-level windows open both become 40 +
    // 3 * 24 = 112, and with 10 open they are back at 40.
    if (x == CW_USEDEFAULT) x = y = 40 + int32_t(state.topLevels.size() % 10) * 24;
    // The comma puts both assignments under the condition, so a default width also replaces the
    // height given.
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    POINT origin{x, y};
    // The rect is kept in screen coordinates, for children as well, so a position relative to the
    // parent is converted first.
    if (child) ClientToScreen(parent, &origin);
    window->rect = {origin.x, origin.y, origin.x + width, origin.y + height};
    window->queue = WinCurrentQueue();
    window->update = cairo_region_create();
    state.byId.resize(size_t(id - kWinFirstId) + 1, nullptr);
    // The raw pointer is taken before the move below empties the unique_ptr; the window itself
    // stays where it is.
    state.byId[id - kWinFirstId] = window.get();
    state.windows[id] = std::move(window);
    auto& siblings = child ? WinFind(parent)->children : state.topLevels;
    // A new window starts on top of its siblings.
    siblings.insert(siblings.begin(), id);
  }
  WinWindow* window = WinFind(id);
  {
    RECT client;
    GetClientRect(id, &client);
    // At least one pixel each way, so a window with an empty client area has a surface too.
    window->surface = DrawSurfaceNew(std::max(1, int32_t(client.right)), std::max(1, int32_t(client.bottom)));
    DrawSurfaceSetOwner(window->surface, id);
  }
  // The fields run height before width and y before x, as Win32 orders them. Defaults are already
  // resolved, a child's position is still relative to its parent, and the style keeps WS_VISIBLE
  // as asked for.
  CREATESTRUCT create{param, instance, hMenu, parent, height, width, y, x, style, windowName,
                      window->cls->name.c_str(), exStyle};
  if (!child) {
    MINMAXINFO limits{};
    SendMessage(id, WM_GETMINMAXINFO, 0, LPARAM(&limits));
  }
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After a refused WM_NCCREATE, WM_CREATE is
  // not sent at all.
  if (!SendMessage(id, WM_NCCREATE, 0, LPARAM(&create)) || SendMessage(id, WM_CREATE, 0, LPARAM(&create)) == -1) {
    DestroyWindowTree(id, false);
    return 0;
  }
  // The procedure may have destroyed its own window while handling WM_CREATE.
  if (!IsWindow(id)) return 0;
  RECT client;
  GetClientRect(id, &client);
  SendMessage(id, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  SendMessage(id, WM_MOVE, 0, MAKELPARAM(0, 0));
  InvalidateRect(id, nullptr, true);
  if (style & WS_VISIBLE) ShowWindow(id, SW_SHOW);
  return id;
}

// Also true for a window already being destroyed, where nothing more is done.
bool DestroyWindow(HWND id) {
  if (WinFind(id) == nullptr) return false;
  DestroyWindowTree(id, true);
  return true;
}

bool IsWindow(HWND id) {
  WinWindow* window = WinFind(id);
  return window != nullptr;
}

// Finds descendants at any depth by climbing the parents. A window is not its own child, and
// owners do not count.
bool IsChild(HWND parent, HWND id) {
  for (WinWindow* window = WinFind(id); window != nullptr && window->parent != 0; window = WinFind(window->parent))
    if (window->parent == parent) return true;
  return false;
}

HWND GetParent(HWND id) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  return window->parent != 0 ? window->parent : window->owner;
}

// GA_PARENT gives 0 for a top-level window. Other kinds climb to the top-level window, and
// GA_ROOTOWNER goes on from there along the owners until one is 0 or gone.
HWND GetAncestor(HWND id, UINT kind) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  if (kind == GA_PARENT) return window->parent;
  while (window->parent != 0) window = WinFind(window->parent);
  if (kind == GA_ROOTOWNER)
    while (window->owner != 0 && WinFind(window->owner) != nullptr) window = WinFind(window->owner);
  return window->id;
}

// Refuses the window itself or one of its descendants as the new parent, which would close the
// tree into a ring. A result of 0 can also mean the window was top-level before.
HWND SetParent(HWND id, HWND newParent) {
  WinState& state = WinGlobals();
  WinWindow* window = WinFind(id);
  if (window == nullptr || (newParent != 0 && (WinFind(newParent) == nullptr || newParent == id)) ||
      IsChild(id, newParent))
    return 0;
  const HWND old = window->parent;
  RECT rect;
  GetWindowRect(id, &rect);
  POINT origin{rect.left, rect.top};
  // Taken before the links change: a window at 300,200 on the screen, moved into a parent whose
  // client area starts at 100,50, is placed at 200,150.
  if (newParent != 0) ScreenToClient(newParent, &origin);
  WinDesktopDirtyWindow(*window);
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // SiblingList goes by window->parent, so the old list must be fetched before that field
    // changes and the new one after.
    auto& siblings = SiblingList(state, *window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    window->parent = newParent;
    if (newParent != 0) {
      window->style = (window->style & ~WS_POPUP) | WS_CHILD;
      // A window has a parent or an owner, not both.
      window->owner = 0;
    } else {
      window->style &= ~WS_CHILD;
    }
    auto& now = SiblingList(state, *window);
    now.insert(now.begin(), id);
  }
  // The window keeps its place on the screen.
  SetWindowPos(id, 0, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WinDesktopDirtyWindow(*window);
  return old;
}

// The desktop is handle 0, the same value a top-level window has as its parent.
HWND GetDesktopWindow() { return 0; }

HWND GetTopWindow(HWND id) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (id == 0) return state.topLevels.empty() ? 0 : state.topLevels.front();
  WinWindow* window = WinFind(id);
  return window == nullptr || window->children.empty() ? 0 : window->children.front();
}

HWND GetWindow(HWND id, UINT relation) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  if (relation == GW_OWNER) return window->owner;
  if (relation == GW_CHILD) return window->children.empty() ? 0 : window->children.front();
  // Takes the topmost window owned directly by this one that is both visible and enabled.
  if (relation == GW_ENABLEDPOPUP) {
    for (HWND other : state.topLevels) {
      WinWindow* popup = WinFind(other);
      if (popup->owner == id && (popup->style & WS_VISIBLE) && !(popup->style & WS_DISABLED)) return other;
    }
    return 0;
  }
  const auto& siblings = SiblingList(state, *window);
  // A window in the table is also in its sibling list, so the search finds it and the list is not
  // empty. GW_HWNDNEXT goes towards the bottom of the z-order.
  const auto at = std::find(siblings.begin(), siblings.end(), id);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return at + 1 == siblings.end() ? 0 : *(at + 1);
    case GW_HWNDPREV: return at == siblings.begin() ? 0 : *(at - 1);
    default: return 0;
  }
}

// Searches top-level windows from the top down. A null argument matches anything; the class name
// ignores case, the title must match exactly.
HWND FindWindow(const char* className, const char* windowName) {
  WinState& state = WinGlobals();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (HWND id : state.topLevels) {
    const WinWindow* window = WinFind(id);
    if (className != nullptr && !SameName(window->cls->name, className)) continue;
    if (windowName != nullptr && window->text != windowName) continue;
    return id;
  }
  return 0;
}

bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
  WinWindow* window = WinFind(parent);
  if (window == nullptr || proc == nullptr) return false;
  // Every descendant, each before its own children; the list is taken first
  // so that the procedure may create or destroy windows.
  std::vector<HWND> all;
  // A stack, filled in reverse so that the topmost child is popped first: with children 1 and 2,
  // where 1 holds 3, the order is 1, 3, 2.
  std::vector<HWND> pending(window->children.rbegin(), window->children.rend());
  while (!pending.empty()) {
    const HWND id = pending.back();
    pending.pop_back();
    all.push_back(id);
    const WinWindow* child = WinFind(id);
    pending.insert(pending.end(), child->children.rbegin(), child->children.rend());
  }
  // Windows destroyed by an earlier call are passed over. A false from the procedure ends the
  // walk, yet the result is still true.
  for (HWND id : all)
    if (IsWindow(id) && !proc(id, data)) break;
  return true;
}

bool EnumWindows(WNDENUMPROC proc, LPARAM data) {
  std::vector<HWND> all;
  {
    WinState& state = WinGlobals();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // Copied under the lock and walked without it, so the procedure may create and destroy
    // windows.
    all = state.topLevels;
  }
  for (HWND id : all)
    if (IsWindow(id) && !proc(id, data)) break;
  return true;
}

LONG_PTR GetWindowLongPtr(HWND id, int32_t index) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return LONG_PTR(window->proc);
    case GWLP_HINSTANCE: return LONG_PTR(window->instance);
    case GWLP_HWNDPARENT: return LONG_PTR(window->parent != 0 ? window->parent : window->owner);
    case GWLP_ID: return LONG_PTR(window->childId);
    case GWL_STYLE: return LONG_PTR(window->style);
    case GWL_EXSTYLE: return LONG_PTR(window->exStyle);
    case GWLP_USERDATA: return LONG_PTR(window->userData);
    default: break;
  }
  // With 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last that fits. The copy below
  // allows offsets that are not aligned.
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > window->extra.size()) return 0;
  LONG_PTR value;
  std::memcpy(&value, window->extra.data() + index, sizeof value);
  return value;
}

LONG_PTR SetWindowLongPtr(HWND id, int32_t index, LONG_PTR value) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  const LONG_PTR old = GetWindowLongPtr(id, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (value == 0) return 0;
      window->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE: window->instance = HINSTANCE(value); return old;
    case GWLP_HWNDPARENT:
      // Sets only the owner of a top-level window; a child's parent changes through SetParent.
      if (window->parent == 0) window->owner = HWND(value);
      return old;
    case GWLP_ID: window->childId = uint32_t(value); return old;
    case GWL_STYLE: {
      // Visibility changes only through ShowWindow; the frame may change.
      const uint32_t visible = window->style & WS_VISIBLE;
      window->style = (uint32_t(value) & ~WS_VISIBLE) | visible;
      WinDesktopDirtyWindow(*window);
      return old;
    }
    case GWL_EXSTYLE: window->exStyle = uint32_t(value); return old;
    case GWLP_USERDATA: window->userData = uintptr_t(value); return old;
    default: break;
  }
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > window->extra.size()) return 0;
  std::memcpy(window->extra.data() + index, &value, sizeof value);
  return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc == nullptr ? 0 : proc(window, message, wParam, lParam);
}

// Names ignore case and a known one is overwritten, so a name has one entry at most.
bool SetProp(HWND id, const char* name, uintptr_t value) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || name == nullptr) return false;
  for (auto& prop : window->props)
    if (SameName(prop.first, name)) {
      prop.second = value;
      return true;
    }
  window->props.emplace_back(name, value);
  return true;
}

// A property stored as 0 cannot be told from a missing one.
uintptr_t GetProp(HWND id, const char* name) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || name == nullptr) return 0;
  for (const auto& prop : window->props)
    if (SameName(prop.first, name)) return prop.second;
  return 0;
}

uintptr_t RemoveProp(HWND id, const char* name) {
  WinWindow* window = WinFind(id);
  if (window == nullptr || name == nullptr) return 0;
  for (auto at = window->props.begin(); at != window->props.end(); ++at)
    if (SameName(at->first, name)) {
      const uintptr_t value = at->second;
      window->props.erase(at);
      return value;
    }
  return 0;
}

// Asked by message, so a window procedure can answer with text of its own; WinDefaultText gives
// the stored text. The capacity includes the terminator.
int32_t GetWindowText(HWND id, char* text, int32_t capacity) {
  return int32_t(SendMessage(id, WM_GETTEXT, WPARAM(capacity), LPARAM(text)));
}

int32_t GetWindowTextLength(HWND id) { return int32_t(SendMessage(id, WM_GETTEXTLENGTH, 0, 0)); }

bool SetWindowText(HWND id, const char* text) { return SendMessage(id, WM_SETTEXT, 0, LPARAM(text)) != 0; }

// The default handling of the text messages, called by DefWindowProc.
LRESULT WinDefaultText(HWND id, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* window = WinFind(id);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_GETTEXT: return TreeCopyText(window->text, reinterpret_cast<char*>(lParam), int32_t(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(window->text.size());
    // Anything but the two messages above is taken as setting the text, so only text messages may
    // be passed in.
    default:
      window->text = lParam == 0 ? "" : reinterpret_cast<const char*>(lParam);
      // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a
      // window with just a border has no title to redraw.
      if ((window->style & WS_CAPTION) == WS_CAPTION) WinDesktopDirtyWindow(*window);
      return 1;
  }
}
