// What the colour resources ask of the colour schemes and of the windows,
// which come later: the applied style record and the preferences behind the
// scheme, and the windows redrawn after a scheme change. The owners fill
// these records at start-up; until then the defaults answer (see
// ui/standin_colour_schemes.cpp and ui/standin_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"

// A Windows icon of the scheme: the icon, three fields the icon's
// information fills, its four-character tag and its size in pixels.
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

struct ColourSchemeHooks {
  // The signed 16-bit field at the byte offset of the applied style record
  // (0 when none is applied).
  int16_t (*GetStyleWord)(uint16_t offset);
  // The byte at the offset (0 when none is applied).
  uint8_t (*GetStyleByte)(uint16_t offset);
  // Stores the two editor colours kept in the preferences.
  void (*SetEditorColors)(const TbRGBColor* first, const TbRGBColor* second);
  // Fills the fields of the record that the icon's information gives.
  void (*GetIconInfoRecord)(WindowsIconRecord* record);
  // The windows' background colour of the preferences, which a scheme can
  // set from its colour table.
  ColourSetting (*GetWindowBackColorSetting)();
};
extern ColourSchemeHooks gColourScheme;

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
