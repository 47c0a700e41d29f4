/*
 * Fills the shared pattern and icon tables from the resource ids in the applied style record, so
 * that record must be in place before anything is loaded. The tables own what they hold: the
 * dispose functions release it and empty the slots, and loading icons starts with such a release.
 * The window background colour is worked out afresh at each use, and applying it to ports also
 * drops the scheme patterns. Redrawing goes through the window hooks, which decide what happens to
 * each window.
 */
#include "ui/colour_resources.h"

#include "ui/bitmaps.h"

#include "platform/draw/shapes.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_records.h"

TbPixPattern* gSchemePatterns[kSchemePatternCount] = {};
TbColorIcon* gSchemeIcons[kSchemeIconCount] = {};
WindowsIconRecord gSchemeWinIcons[kSchemeWinIconCount] = {};

namespace {

// The style record's fields (byte offsets).
constexpr uint16_t kStyleFirstPatterns = 14;  // patterns 0 to 8
constexpr uint16_t kStyleLastPatterns = 610;  // patterns 9 to 12
constexpr uint16_t kStyleTrackIcons = 8;      // three colour icons, three Windows icons
constexpr uint16_t kStyleLampIcons = 62;      // clip-off and clip-on lamps
constexpr uint16_t kStyleIcon36 = 36;
constexpr uint16_t kStyleIcon320 = 320;
constexpr uint16_t kStyleIcon584 = 584;

constexpr ResType kWindowsIconType = FourCC("KICO");
// The scheme colour that stands for the windows' background.
constexpr int32_t kSchemeWindowBackColor = 79;
constexpr OSType kFirstTrackIconTag = FourCC("TRK0");

// The pattern ids lie in two separate runs of 16-bit words: pattern 8 is at 14 + 16 = 30, pattern
// 9 at 610 and pattern 12 at 616.
uint16_t PatternField(int i) {
  return i < 9 ? uint16_t(kStyleFirstPatterns + 2 * i) : uint16_t(kStyleLastPatterns + 2 * (i - 9));
}

// Id 0 means the style has no such icon and leaves the slot as it was, which is empty after
// DisposeSchemeIcons.
void LoadIcon(int slot, int16_t id) {
  if (id != 0) gSchemeIcons[slot] = TbColorIconGet(id);
}

// The preferences' colour; while it is unset the scheme's, and white
// without a scheme.
TbRGBColor WindowBackColor() {
  const ColourSetting setting = gWindowBackColorSetting;
  TbRGBColor color;
  // The spare byte counts too, so black with a nonzero spare is a colour the user has set, while
  // four zero bytes mean unset.
  if (setting.red != 0 || setting.green != 0 || setting.blue != 0 || setting.spare != 0) {
    const Rgb8 rgb{setting.red, setting.green, setting.blue};
    Rgb8ToRgb16(&rgb, &color);
  } else if (!SchemeColorAt(gSchemeColorTable, kSchemeWindowBackColor, &color)) {
    color = gWhiteColor;
  }
  return color;
}

// The icon directory must hold at least one image to be an icon.
bool IsWindowsIcon(Handle resource) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
  IconDirectory directory;
  return bytes != nullptr && ParseIconDirectory(bytes, size_t(size), &directory) == noErr &&
         directory.type == kIconDirectoryIcons && !directory.entries.empty();
}

}  // namespace

// The record is overwritten without releasing an icon it may hold, so the caller must release that
// first, as DisposeSchemeIcons does. On failure the tag and size stay set and the icon is 0.
OSErr LoadWindowsIconRecord(WindowsIconRecord* record, int16_t id, int16_t size, OSType tag) {
  *record = WindowsIconRecord{};
  record->tag = tag;
  record->size = size;
  Handle icon = TbResourceGet(kWindowsIconType, id);
  // A resource of the right type that does not parse as an icon directory is released here, since
  // the record will not keep it, and then counts as missing.
  if (icon != 0 && !IsWindowsIcon(icon)) {
    TbResourceRelease(icon);
    icon = 0;
  }
  if (icon == 0) return kErrUnimplemented;
  record->icon = icon;
  return noErr;
}

void LoadSchemePatterns(bool skipTwo) {
  for (int i = 0; i < kSchemePatternCount; ++i) {
    if (skipTwo && (i == 5 || i == 6)) continue;
    TbPixPatternDispose(gSchemePatterns[i]);
    gSchemePatterns[i] = TbPixPatternGet(GetStyleWord(PatternField(i)));
    // The slot that failed is left null, its former pattern already disposed of.
    if (gSchemePatterns[i] == nullptr) break;
  }
}

void DisposeSchemePatterns() {
  for (TbPixPattern*& pattern : gSchemePatterns) {
    TbPixPatternDispose(pattern);
    // Cleared so that a second call, or a later load into the slot, does not dispose of the same
    // pattern again.
    pattern = nullptr;
  }
}

void DisposeSchemeIcons() {
  for (TbColorIcon*& icon : gSchemeIcons) {
    TbColorIconDispose(icon);
    icon = nullptr;
  }
  for (WindowsIconRecord& record : gSchemeWinIcons) {
    if (record.icon != 0) TbResourceRelease(record.icon);
    record = WindowsIconRecord{};
  }
}

void LoadSchemeIcons(int16_t iconSize) {
  DisposeSchemeIcons();
  LoadIcon(0, GetStyleWord(kStyleIcon584));
  LoadIcon(1, GetStyleWord(kStyleKeyboardIcon));
  // One id serves both lamps: the clip-off icon has it and the clip-on icon the next one.
  if (const int16_t lamps = GetStyleWord(kStyleLampIcons); lamps != 0) {
    LoadIcon(2, lamps);
    LoadIcon(3, int16_t(lamps + 1));
  }
  LoadIcon(4, GetStyleWord(kStyleIcon320));
  LoadIcon(5, GetStyleWord(kStyleIcon36));
  const int16_t tracks = GetStyleWord(kStyleTrackIcons);
  // Slots 6 to 8 and the Windows icon records then stay empty, as the release above left them.
  if (tracks == 0) return;
  for (int j = 0; j < kSchemeWinIconCount; ++j) {
    // Both kinds of icon share the ids: if tracks is 200, slots 6, 7 and 8 take colour icons 200
    // to 202, and the three records take the Windows icons of the same numbers.
    LoadIcon(6 + j, int16_t(tracks + j));
    WindowsIconRecord& record = gSchemeWinIcons[j];
    if (LoadWindowsIconRecord(&record, int16_t(tracks + j), iconSize, kFirstTrackIconTag + OSType(j)) == noErr)
      GetIconInfoRecord(&record);
  }
}

// The current port is not saved here, and ClipWindowToPort changes it, so a caller must not count
// on its own port afterwards.
void RedrawAfterSchemeChange() {
  gSchemeWindows.ClipWindowToPort(SchemeWindow::kTransport);
  gSchemeWindows.InvalidateWindowContent(SchemeWindow::kGraphicEditor);
  gSchemeWindows.ClipWindowToPort(SchemeWindow::kTracks);
  gSchemeWindows.RedrawWindowWithScrollBar(SchemeWindow::kEventEditor);
  for (SchemeWindow window : {SchemeWindow::kSections, SchemeWindow::kNotePad, SchemeWindow::kMixer})
    gSchemeWindows.InvalidateWindowContent(window);
  gSchemeWindows.RedrawWindowWithScrollBar(SchemeWindow::kMarkers);
  gSchemeWindows.RedrawWindowWithScrollBar(SchemeWindow::kRemoteControl);
  for (SchemeWindow window :
       {SchemeWindow::kEffects, SchemeWindow::kGenerator, SchemeWindow::kJukebox, SchemeWindow::kPlugIns})
    gSchemeWindows.InvalidateWindowContent(window);
  gSchemeWindows.RedrawWindowWithScrollBar(SchemeWindow::kSectionEventEditor);
}

void DrawEmptyWindow() {
  TbPort* const port = TbPortCurrentGet();
  if (port == nullptr) return;
  const TbRGBColor color = WindowBackColor();
  // The plain pattern replaces any pixel pattern of the background, so that the erase below paints
  // the colour alone.
  TbBackPatternSet(&gZeroPattern);
  TbColorBackSet(&color);
  Rect bounds;
  GetPortBoundsLocal(port, &bounds);
  TbRectErase(&bounds);
}

void ApplyBackColorToWindows(bool all) {
  const TbRGBColor color = WindowBackColor();
  if (all) {
    // The background colour belongs to the current port, so each window's port is made current in
    // turn and the caller's is put back at the end.
    TbPort* saved = TbPortCurrentGet();
    for (const WindowRecord* r = gWindowListHead; r != nullptr; r = r->next) {
      if (r->port == nullptr) continue;
      TbPortCurrentSet(r->port);
      TbColorBackSet(&color);
    }
    TbPortCurrentSet(saved);
  } else {
    TbColorBackSet(&color);
  }
  // This happens for a single port as well; the patterns are gone until LoadSchemePatterns runs
  // again.
  DisposeSchemePatterns();
}
