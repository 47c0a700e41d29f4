// What the colour schemes ask of the preferences behind the scheme
// (ui/preference_settings.cpp) and of the subsystems that come later: the
// window layouts and the windows redrawn after a scheme change. The later
// owners fill these records at start-up; until then the defaults answer (see
// ui/standin_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"

// A Windows icon of the scheme: the icon, three fields the icon's
// information fills (together the rectangle of its pixels: top, left,
// bottom, right), its four-character tag and its size in pixels.
#pragma pack(push, 2)
struct WindowsIconRecord {
  Handle icon;
  int16_t infoWord;
  int32_t infoLong;
  int16_t infoWord2;
  OSType tag;
  int16_t size;
};
#pragma pack(pop)
static_assert(sizeof(WindowsIconRecord) == 18);

// A colour of the preferences: red, green and blue bytes and a byte that
// carries no colour; all four 0 while the user has set none.
struct ColourSetting {
  uint8_t red, green, blue, spare;
};

// What applying a scheme asks of the windows of later layers: the sizes
// they show before, the caches they drop, and the parts of them that follow
// the style record after.
struct SchemeLayoutHooks {
  // The rows the Tracks and Sections windows show (0 when closed).
  int16_t (*CountVisibleTrackRows)();
  int16_t (*CountVisibleSectionRows)();
  // The graphic editor's cached lane drawing objects released.
  void (*ReleaseLaneDrawingCaches)();
  // The Transport window's cached drawing let go (its counters' font and
  // brush), to be made from the new scheme when it is next drawn.
  void (*ClearTransportCache)();
  // The Transport's backdrop, its picture with every control on and the
  // control column rendered from the style just applied, and the column
  // laid out.
  void (*LayoutToolBar)();
  // Fills the fields past the short record's end with the graphic editor's
  // defaults; grown tells that the colour table had to be grown.
  void (*FillStyleExtensionDefaults)(uint8_t* style, bool grown);
  // The Jukebox's list refreshed and repainted.
  void (*RefreshJukeboxList)();
  // After the program's font changed: the effects window fitted to its
  // rack, the output strips laid out and the graphic editor's tool window
  // placed.
  void (*FitWindowsToFont)();
  // The plug-in list's background from the scheme's colour table.
  void (*SetPluginListBackground)();
  // The editors' text row sizes from the list font.
  void (*UpdateEditorTextSizes)();
  // Makes and sizes the Tracks window's status controls and updates the
  // status line.
  void (*UpdateStatusArea)();
  // Refreshes the menus and marks every window for a refresh.
  void (*RefreshMenusAndWindows)();
};
extern SchemeLayoutHooks gSchemeLayout;

// The windows that a scheme change redraws.
enum class SchemeWindow : uint8_t {
  kTransport,
  kGraphicEditor,
  kTracks,
  kEventEditor,
  kSections,
  kNotePad,
  kMixer,
  kMarkers,
  kRemoteControl,
  kEffects,
  kGenerator,
  kJukebox,
  kPlugIns,
  kSectionEventEditor,
};

struct SchemeWindowHooks {
  // Makes the window's port current and clips drawing to its port
  // rectangle (nothing when the window does not exist).
  void (*ClipWindowToPort)(SchemeWindow window);
  // Asks for the window's content to be redrawn (the Note Pad: its text).
  void (*InvalidateWindowContent)(SchemeWindow window);
  // Redraws the window at once together with its scroll bar.
  void (*RedrawWindowWithScrollBar)(SchemeWindow window);
};
extern SchemeWindowHooks gSchemeWindows;
