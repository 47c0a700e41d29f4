// A top-level X11 window that a plug-in's own editor opens into: the
// plug-in receives the window's id and makes its editor a child of it. Each
// window keeps its own connection to the X server, so that closing it
// leaves nothing of it behind. User-interface thread only.
#pragma once
#include <cstdint>

struct NativeEditorWindow {
  void* display = nullptr;  // the connection (an Xlib Display); null when no window exists
  uint64_t id = 0;          // the X window handed to the plug-in
  uint64_t closeAtom = 0;   // the window manager's close request
  int32_t width = 0, height = 0;
};

// How the window stands among the others: an ordinary window, or a
// floating one (a utility window kept above the others, as a tool palette).
enum class EditorWindowKind { kOrdinary, kFloating };
// Makes and maps the window with the client size asked for; false, with the
// record left empty, when no X server answers or the size is not positive.
bool OpenNativeEditorWindow(const char* title, int32_t width, int32_t height, NativeEditorWindow* window,
                            EditorWindowKind kind = EditorWindowKind::kOrdinary);
// Gives the window a new client size (kept fixed for the user); false when
// there is no window or the size is not positive.
bool ResizeNativeEditorWindow(NativeEditorWindow* window, int32_t width, int32_t height);
// Where the window's top-left corner is on the screen; false when there is
// no window.
bool NativeEditorWindowPlace(const NativeEditorWindow& window, int32_t* x, int32_t* y);
// Puts the window's top-left corner there.
void MoveNativeEditorWindow(NativeEditorWindow* window, int32_t x, int32_t y);
// The size of the screen the window is on; false when there is no window.
bool NativeEditorScreenSize(const NativeEditorWindow& window, int32_t* width, int32_t* height);
// Shows (maps) or hides (unmaps) the window; the editor in it stays.
void ShowNativeEditorWindow(NativeEditorWindow* window, bool show);
// Takes the window's pending events; true when the user asked to close it.
bool ServiceNativeEditorWindow(NativeEditorWindow* window);
// The windows directly inside it (a plug-in's editor makes one); -1 when
// there is no window.
int32_t NativeEditorWindowChildren(const NativeEditorWindow& window);
// Destroys the window and closes its connection; the record is emptied.
void DestroyNativeEditorWindow(NativeEditorWindow* window);
