// Jukebox presets: the whole list with its order, sort, position, columns,
// options and look, in a file of type 'KJP ' (also the jukebox preferences
// kept between runs). Versions 3 to 6 are read; version 6 is written.
// A preset is checked whole before anything changes: a damaged one is
// refused and the list stays as it was. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "jukebox/jukebox_list.h"
#include "platform/types.h"

constexpr OSType kJukeboxPresetFileType = FourCC("KJP ");
constexpr int32_t kJukeboxPresetVersion = 6;
constexpr int32_t kJukeboxOldestPresetVersion = 3;
// The preferences file in the settings folder.
constexpr char kJukeboxPreferencesName[] = " Jukebox Preferences 651";

// The list's look, stored in presets: the font and four colours (red,
// green, blue, 0): list text, list background, now-playing text and
// background.
struct JukeboxListLook {
  Str255 fontName;
  int16_t fontSize;
  int16_t fontStyle;  // bit 0 bold, bit 1 italic
  uint8_t colours[4][4];
};
extern JukeboxListLook gJukeboxLook;

// The preset file's header, big-endian in the file. Every field stands at
// its natural alignment, so the record needs no packing.
struct JukeboxPresetHeader {
  int32_t version;            // 0
  int32_t one;                // 4
  uint32_t oldEntriesMarker;  // 8: versions 3 to 5
  int32_t sortColumn;         // 12: -1 with Shuffle on
  uint32_t oldOrderMarker;    // 16: versions 3 to 5
  int32_t position;           // 20
  int32_t columnWidths[kJukeboxColumnCount];  // 24
  uint8_t reserved72[16];
  uint8_t options[2];         // 88: each byte's bits in reversed order
  uint8_t reserved90[2];
  uint8_t colours[4][4];      // 92
  uint8_t reserved108[12];
  int32_t visibleCount;       // 120
  Str255 searchText;          // 124
  Str255 fontName;            // 380
  int16_t fontSize;           // 636
  int16_t fontStyle;          // 638
  uint32_t entriesMarker;     // 640: not 0 when the entries block follows
  uint32_t reserved644;
  uint32_t orderMarker;       // 648: not 0 when the order block follows
  uint32_t reserved652;
};
static_assert(sizeof(JukeboxPresetHeader) == 656);
static_assert(offsetof(JukeboxPresetHeader, options) == 88);
static_assert(offsetof(JukeboxPresetHeader, visibleCount) == 120);
static_assert(offsetof(JukeboxPresetHeader, fontName) == 380);
static_assert(offsetof(JukeboxPresetHeader, entriesMarker) == 640);
// Versions 3 to 5 end their header before the markers.
constexpr size_t kJukeboxOldPresetHeaderSize = offsetof(JukeboxPresetHeader, entriesMarker);

// Turns the header's numbers between native and big-endian order.
void SwapJukeboxPresetHeader(JukeboxPresetHeader* header);

// Writes the list as a version-6 preset (the file is replaced only when
// all of it was written); the search text goes with it. The list is then
// marked unchanged. The status.
OSErr WriteJukeboxPresetFile(const FileSpec* spec, const std::string& searchText);
// Reads a preset of version 3 to 6 into the list. A file that is cut short
// or whose blocks contradict its header is refused (kErrRecordTooShort,
// kErrRecordBadSize), another version too (kErrPresetVersion); then the
// list is unchanged and *message names the file and the fault. An order
// that is not a permutation of the entries is rebuilt and the position
// kept inside the list. With remember, a preset that loaded becomes the
// current preset (gJukeboxPresetFile), which "Save Preset..." writes again.
OSErr LoadJukeboxPreset(const FileSpec* spec, std::string* message, bool remember = false);

// The preferences file's spec.
OSErr JukeboxPreferencesSpec(FileSpec* spec);
// At start-up: loads the preferences file unless the remembered folder is
// to be scanned instead (then that folder, when it is found, waits to be
// scanned when the jukebox is first shown), and marks it to be written at
// quit. A missing
// file is no fault (noErr); a damaged one is refused with *message.
OSErr OpenJukeboxPreferences(std::string* message);
// At quit: writes the list to the preferences file when it was loaded; the
// preferences file is then the current preset.
OSErr SaveJukeboxPreferences();
