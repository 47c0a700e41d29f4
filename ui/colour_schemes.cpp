// Applying a colour scheme. The record is copied into gStyle before anything
// reads it, and everything derived from it (colour table, patterns, icons,
// layouts) is rebuilt from gStyle afterwards, so that a scheme is applied
// whole or, when its record is unusable, not at all.
#include "ui/colour_schemes.h"

#include <algorithm>
#include <cstring>

#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "docs/preferences_resources.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/draw/fonts.h"
#include "platform/draw/picture.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "ui/colour_resources.h"
#include "ui/colour_scheme_files.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/custom_controls.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/layout_sizes.h"
#include "ui/preference_settings.h"
#include "ui/screen_display.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"

uint8_t gStyle[kStyleRecordBytes] = {};
Handle gStyleResource = 0;
int16_t gStyleRecordKind = 0;
int16_t gColorSchemeId = kSchemeGolden;
int16_t gFontSizeSetting = 0;
int16_t gColorSchemeIdSetting = 0;
ColourSetting gWindowBackColorSetting = {0, 0, 0, 0};
int16_t gEditorHeaderHeight = 0;
int16_t gStyleRect384Width = 0;

namespace {

// The colour-table entries a scheme hands on.
constexpr int32_t kEntryWindowBack = 79;
constexpr int16_t kSettingEntries[] = {96, 97, 113, 114, 115, 116};
// LowTech's deep blue window background and counter style.
constexpr uint8_t kLowTechWindowBack[4] = {0, 0, 0xA0, 0};
constexpr uint8_t kLowTechCounterStyle = 3;
// Golden's pale blue window background.
constexpr ColourSetting kGoldenWindowBack = {0x96, 0xBE, 0xFF, 0};
constexpr int16_t kDefaultFontSize = 9;
constexpr int16_t kDefaultTransportWidth = 485;
constexpr int16_t kDefaultTransportSecond = 71;
constexpr uint8_t kMaxFontName = 31;

bool IsEmptyRect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

uint8_t* TableEntry(int32_t n) {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(gSchemeColorTable, &size));
  return bytes == nullptr || 2 + 4 * (n + 1) > size ? nullptr : bytes + 2 + 4 * n;
}

// Entry 79 becomes the windows' background colour when the preferences
// have none or the caller lets the scheme decide.
void TakeWindowBackColor(bool toSettings) {
  const ColourSetting& now = gWindowBackColorSetting;
  const bool unset = now.red == 0 && now.green == 0 && now.blue == 0 && now.spare == 0;
  if (!toSettings && !unset) return;
  if (const uint8_t* entry = TableEntry(kEntryWindowBack))
    gWindowBackColorSetting = ColourSetting{entry[0], entry[1], entry[2], entry[3]};
}

// Only what the windows need before they are made: where they go, the
// track list's columns and row height, the colour table and the layout.
void CopyStartUpSubset(const uint8_t* record) {
  std::memcpy(gStyle + kStylePlacements, record + kStylePlacements, kStylePlacementsBytes);
  std::memcpy(gStyle + kStyleColumnEdges, record + kStyleColumnEdges, kStyleColumnEdgesBytes);
  std::memcpy(gStyle + kStyleColorTableId, record + kStyleColorTableId, 2);
  std::memcpy(gStyle + kStyleTrackRowHeight, record + kStyleTrackRowHeight, 2);
  const auto take = [&](uint16_t offset, uint8_t bit) {
    gStyle[offset] = uint8_t((gStyle[offset] & ~bit) | (record[offset] & bit));
  };
  take(kStyleOptions, kStyleOptionTrackRowHeight);
  take(kStyleDrawFlags, kDrawFlagAltLayout);
}

int16_t PictureBottom(int16_t id) {
  const Handle picture = GetStylePicture(id);
  Rect frame{};
  return picture != 0 && TbPictureFrameGet(picture, &frame) == noErr ? frame.bottom : 0;
}

// What sets one scheme apart from the rest beyond its record.
void ApplySchemeDecorations(int16_t scheme, bool toSettings) {
  if (scheme == kSchemeLowTech) {
    gDrawFlags |= kDrawFlagLowTech;
    gStyle[kStyleCounterStyle] = kLowTechCounterStyle;
    if (uint8_t* entry = TableEntry(kEntryWindowBack)) std::memcpy(entry, kLowTechWindowBack, 3);
  } else if (scheme == kSchemeGolden || scheme == kSchemeGoldenVariant) {
    gDrawFlags |= kDrawFlagGolden;
    StoreField<int16_t>(gStyle, kStyleGoldenHeight, PictureBottom(GetStyleWord(kStyleGoldenPicture)));
    if (toSettings) gWindowBackColorSetting = kGoldenWindowBack;
  }
}

void TakeBackdropBounds() {
  if (!IsEmptyRect(StyleRect(kStyleBackdropRect))) return;
  const Handle picture = GetStylePicture(GetStyleWord(kStyleBackdropPicture));
  Rect frame{};
  if (picture != 0 && TbPictureFrameGet(picture, &frame) == noErr) PutStyleRect(kStyleBackdropRect, frame);
}

// An empty font name means the system font; the name is written back so
// that the font set-up and the record agree.
void SetUpFonts() {
  const int16_t size = GetStyleWord(kStyleFontSize);
  gFontSizeSetting = size <= 0 ? kDefaultFontSize : size;
  if (gStyle[kStyleFontName] == 0) {
    Str255 name;
    TbFontNameGet(0, name);
    name[0] = std::min(name[0], kMaxFontName);
    std::memcpy(gStyle + kStyleFontName, name, size_t(name[0]) + 1);
  }
}

// The Tracks window keeps the rows it showed before the scheme changed its
// row height and list top.
void KeepTrackRows(int16_t rows) {
  if (rows <= 0 || gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  const Rect& port = gTrackWindow->port->portRect;
  const int16_t pad = (gDrawFlags & kDrawFlagAltLayout) != 0 ? 0 : 1;
  const int32_t height = rows * TracksRowHeight() + GetStyleWord(kStyleTrackListTop) + gScrollBarWidth + pad;
  ResizeWindowPort(gTrackWindow->port, int16_t(port.right - port.left), int16_t(height));
}

// Everything laid out from the style record, in the order in which each
// step relies on the ones before: sizes, fonts, controls, then the windows
// that size themselves from those.
void RelayoutAfterScheme(bool resetFonts, int16_t trackRows, int16_t sectionRows) {
  ApplyZoomStep(0);
  gSchemeLayout.RefreshJukeboxList();
  UpdateClassBackgroundBrush();
  if (const HWND frame = gProgram.GetFrameWindow(); frame != 0)
    RedrawWindow(frame, nullptr, RDW_INVALIDATE | RDW_ERASE);
  if (resetFonts) {
    SetUpFonts();
    if ((GetStyleByte(kStyleOptions) & kStyleOptionTrackRowHeight) != 0)
      ApplyTrackRowHeight(GetStyleWord(kStyleTrackRowHeight));
    gSchemeLayout.FitWindowsToFont();
  }
  gSchemeLayout.SetPluginListBackground();
  LayoutWindowControls();
  gWindows.RefreshMixerLayout();
  gEditorLanes.RecomputeWindowLayoutValues();
  KeepTrackRows(trackRows);
  UpdateScrollRanges(gTrackWindow);
  UpdateScrollRanges(gMixerWindow);
  gSchemeLayout.UpdateEditorTextSizes();
  SetSectionsRowHeight((gAppStateBits & kAppStateUiStarted) != 0 ? sectionRows : 0);
  LayoutWindowByKind(gGraphicEditorWindow);
  gEditorLanes.LayoutEditorLanes();
  gEditorLanes.UpdateAllLaneScrollBars();
  RedrawAfterSchemeChange();
}

void DisposeAppliedRecord() {
  if (gStyleResource != 0) TbResourceRelease(gStyleResource);
  gStyleResource = 0;
  DisposeSchemePatterns();
}

}  // namespace

int16_t GetStyleWord(uint16_t offset) {
  return offset + 2u > sizeof gStyle ? 0 : LoadField<int16_t>(gStyle, offset);
}

void PutStyleWord(uint16_t offset, int32_t value) {
  if (offset + 2u <= sizeof gStyle) StoreField<int16_t>(gStyle, offset, int16_t(value));
}

uint8_t GetStyleByte(uint16_t offset) { return offset >= sizeof gStyle ? 0 : gStyle[offset]; }

int16_t DefaultColorSchemeId() {
  return gScreenRect.right - gScreenRect.left >= kWideScreenWidth ? kSchemeWide : kSchemeGolden;
}

Rect StyleRect(uint16_t offset) {
  return Rect{GetStyleWord(offset), GetStyleWord(uint16_t(offset + 2)), GetStyleWord(uint16_t(offset + 4)),
              GetStyleWord(uint16_t(offset + 6))};
}

void PutStyleRect(uint16_t offset, const Rect& r) {
  StoreField<int16_t>(gStyle, offset, r.top);
  StoreField<int16_t>(gStyle, offset + 2u, r.left);
  StoreField<int16_t>(gStyle, offset + 4u, r.bottom);
  StoreField<int16_t>(gStyle, offset + 6u, r.right);
}

int16_t KstlRecordKind(Handle record) {
  switch (TbHandleSize(record)) {
    case kStyleRecordShortBytes: return 1;
    case kStyleRecordBytes: return 2;
    default: return 0;
  }
}

bool ApplyColorSchemeResource(int16_t id, bool toSettings, bool resetFonts, bool atStartUp) {
  const bool optionHeld = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
  const ResFileRef savedFile = TbResourceFileCurrent();
  if (gAddOnResFile != -1) TbResourceFileUse(gAddOnResFile);
  const auto finish = [&](bool applied) {
    TbResourceFileUse(savedFile);
    if (GetStyleWord(kStyleTransportWidth) <= 0)
      StoreField<int16_t>(gStyle, kStyleTransportWidth, kDefaultTransportWidth);
    if (GetStyleWord(kStyleTransportSecond) <= 0)
      StoreField<int16_t>(gStyle, kStyleTransportSecond, kDefaultTransportSecond);
    return applied;
  };

  const Handle record = TbResourceGet(kColorSchemeType, id);
  if (record == 0) return finish(false);
  const int16_t kind = KstlRecordKind(record);
  // A damaged record is left alone and the caller falls back to a scheme
  // that works; telling the user would only name a file they cannot mend.
  if (kind == 0) {
    TbResourceRelease(record);
    return finish(false);
  }
  if (record == gStyleResource) {
    if (gSchemeColorTable != 0) TakeWindowBackColor(toSettings);
    return finish(true);
  }

  int16_t trackRows = 0, sectionRows = 0;
  const uint8_t wasCustomScrollBars = GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars;
  if (!atStartUp) {
    trackRows = gSchemeLayout.CountVisibleTrackRows();
    sectionRows = gSchemeLayout.CountVisibleSectionRows();
    gSchemeLayout.ReleaseLaneDrawingCaches();
    gSchemeLayout.ClearTransportCache();
  }
  TbHandlePurgeOff(record);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleLock(record));
  if (bytes == nullptr) return finish(false);
  DisposeAppliedRecord();
  if (atStartUp && kind == 2) {
    CopyStartUpSubset(bytes);
  } else {
    std::memcpy(gStyle, bytes, size_t(TbHandleSize(record)));
  }
  gStyleRecordKind = kind;
  const bool grown = LoadSchemeColorTable(GetStyleWord(kStyleColorTableId), toSettings);
  gStyleResource = record;
  if (!atStartUp) {
    if ((gOptionBits & kOptionColorDrawing) != 0) LoadSchemePatterns(optionHeld);
    if ((GetStyleByte(kStyleOptions) & kStyleOptionCustomScrollBars) != wasCustomScrollBars)
      SwitchScrollBarDrawing(wasCustomScrollBars != 0);
  }
  if (kind == 1) {
    std::memset(gStyle + kStyleRecordShortBytes, 0, kStyleRecordBytes - kStyleRecordShortBytes);
    gSchemeLayout.FillStyleExtensionDefaults(gStyle, grown);
  }
  TbHandleUnlock(record);
  if (atStartUp) {
    DisposeAppliedRecord();
    return finish(true);
  }

  gSchemeLayout.LayoutToolBar();
  gScratchRect = StyleRect(kStyleScratchRect);
  gStyleRect384Width = int16_t(gScratchRect.right - gScratchRect.left);
  ApplySchemeDecorations(GetStyleWord(kStyleGoldenHeight) == 0 ? kSchemeGolden : id, toSettings);
  const uint8_t iconSize = GetStyleByte(kStyleIconSize);
  LoadSchemeIcons(iconSize == 0 ? kDefaultSchemeIconSize : iconSize);
  TakeBackdropBounds();
  gEditorHeaderHeight = EditorHeaderHeight();
  if (gSchemeColorTable != 0) {
    TakeWindowBackColor(toSettings);
    for (int16_t entry : kSettingEntries)
      if (const uint8_t* colour = TableEntry(entry)) StoreSchemeColor(entry, colour);
  }
  RelayoutAfterScheme(resetFonts, trackRows, sectionRows);
  gSchemeLayout.UpdateStatusArea();
  return finish(true);
}

void ApplyColorSchemeById(bool resetFonts, bool toSettings) {
  if (gColorSchemeId < kFirstSchemeId || gColorSchemeId == kSchemeRetired) gColorSchemeId = DefaultColorSchemeId();
  gColorSchemeIdSetting = gColorSchemeId;
  if ((gOptionBits & kOptionColorDrawing) != 0) {
    const bool applied = ApplyColorSchemeResource(gColorSchemeId, toSettings, resetFonts, false);
    // The wide-screen default and schemes removed since they were chosen
    // end here; the factory scheme is always there.
    if ((!applied || gSchemeColorTable == 0) && gColorSchemeId != kSchemeGolden) {
      gColorSchemeId = kSchemeGolden;
      gColorSchemeIdSetting = gColorSchemeId;
      ApplyColorSchemeResource(kSchemeGolden, toSettings, resetFonts, false);
    }
  }
  gSchemeLayout.RefreshMenusAndWindows();
}

bool LoadColorSchemeAtStartUp() {
  gColorSchemeId = DefaultColorSchemeId();
  const bool wasOpen = gPrefsResFile != -1;
  const bool open = OpenPreferencesResources();
  bool found = false;
  if (open) {
    const ResFileRef saved = TbResourceFileCurrent();
    SelectPrefsResourceFile();
    const Handle windows = GetBmidResource(kWindowsRecordId);
    TbResourceFileUse(saved);
    found = windows != 0;
    // A record too short to hold the id keeps the default.
    if (found && TbHandleSize(windows) >= kWindowsRecordSchemeId + 2)
      gColorSchemeId = LoadField<int16_t>(TbHandleDeref(windows), kWindowsRecordSchemeId);
    if (found) TbHandleDispose(windows);
  }
  // Without the add-on file only the factory schemes are there to apply.
  OpenAddOnResourceFile();
  ApplyColorSchemeResource(gColorSchemeId, true, false, true);
  if (open && !wasOpen) SelectPrefsResourceFile();
  return found;
}

void DisposeColorScheme() {
  DisposeAppliedRecord();
  DisposeSchemeIcons();
  ReleaseSchemeColorTable();
}
