// The limits by kind. Some limits follow the song or the colour scheme (the
// number of sections, the row heights, the Transport's compact form), so
// they are measured each time they are asked for.
#include "ui/window_size_limits.h"

#include <algorithm>

#include "model/current_state.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/paint.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/screen_display.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"

int16_t gColumnHeight = 259;

int16_t MixerHeadHeight() { return std::max<int16_t>(GetStyleWord(kStyleMixerHead), kMixerStripTop + 1); }

namespace {

constexpr int16_t kDefaultMinimum = 63;
// Style fields: the Sections list's extra height and the Graphic Editor's
// narrowest width.
constexpr uint16_t kStyleSectionsExtra = 938, kStyleEditorMinWidth = 1068;
constexpr int16_t kPlainTrackRowHeight = 14, kWideTrackRowHeight = 28;
constexpr int32_t kMostSectionRows = 8, kMostTrackRows = 32;

int16_t ScreenHeight() { return int16_t(gScreenRect.bottom - gScreenRect.top); }
int16_t ScreenWidth() { return int16_t(gScreenRect.right - gScreenRect.left); }

// A limit below the screen's size replaces it; one beyond it does not.
void LowerTo(int16_t* limit, int32_t value) {
  if (value > 0 && value < *limit) *limit = int16_t(value);
}

}  // namespace

int32_t GetSectionCountUpTo8() {
  int32_t count = 0;
  for (int32_t slot = 0; slot < SectionSlotCount() && count < kMostSectionRows; ++slot)
    if (gSectionHandles != nullptr && gSectionHandles[slot] != 0) ++count;
  return count;
}

int16_t TracksRowHeight() {
  if (IsTrackRowHeight(gTrackRowHeightSetting)) return gTrackRowHeightSetting;
  if (const int16_t styled = GetStyleWord(kStyleTrackRowHeight); IsTrackRowHeight(styled)) return styled;
  return DefaultTrackRowHeight();
}

int16_t DefaultTrackRowHeight() {
  return (gDrawFlags & kDrawFlagAltLayout) ? kWideTrackRowHeight : kPlainTrackRowHeight;
}

int32_t TracksRowTop(int32_t row) { return GetStyleWord(kStyleTrackListTop) + (row - 1) * TracksRowHeight(); }

// The header holds the mode buttons, whatever the scheme leaves for it.
int32_t SectionsListFixedHeight() {
  return std::max<int32_t>(GetStyleWord(kStyleSectionsExtra) + 1, std::max<int16_t>(gSectionsRowHeight, 1) + 8);
}

int16_t SectionsHeightForRows(int32_t rows) { return int16_t(SectionsListFixedHeight() + rows * gSectionsRowHeight); }

WindowSizeLimits GetWindowSizeLimits(const WindowRecord* record) {
  WindowSizeLimits limits{kDefaultMinimum, kDefaultMinimum, ScreenHeight(), ScreenWidth()};
  if (record == nullptr) return limits;
  auto minimum = [&limits](int16_t height, int16_t width) {
    limits.minHeight = height;
    limits.minWidth = width;
  };
  switch (record->kind) {
    case kKindSections:
      minimum(80, 170);
      limits.maxWidth = 440;
      LowerTo(&limits.maxHeight, GetSectionCountUpTo8() * gSectionsRowHeight + SectionsListFixedHeight());
      break;
    case kKindTransport: {
      const Rect compact = StyleRect(kStyleTransportCompactRect);
      limits.minHeight = limits.maxHeight = int16_t(compact.bottom - compact.top);
      limits.minWidth = int16_t(compact.right - compact.left);
      const int16_t left = record->port != nullptr ? record->port->portRect.left : 0;
      limits.maxWidth = int16_t(GetStyleWord(kStyleTransportWidth) - left);
      break;
    }
    case kKindGraphicEditor:
      LowerTo(&limits.maxHeight, GraphicEditorFullHeight());
      limits.minWidth = GetStyleWord(kStyleEditorMinWidth);
      break;
    case kKindTracks:
      minimum(int16_t(TracksRowTop(1)), 79);
      LowerTo(&limits.maxHeight, TracksRowTop(kMostTrackRows) + gScrollBarWidth + 1);
      break;
    case kKindMixer:
      limits.minHeight = limits.maxHeight = int16_t(gColumnHeight + MixerHeadHeight() + gScrollBarWidth - 1);
      limits.minWidth = gWindows.MixerMinWidth();
      LowerTo(&limits.maxWidth, gWindows.MixerMaxWidth());
      break;
    case kKindEventEditor:
    case kKindSectionEventEditor:
    case kKindRemoteControl: minimum(77, 95); break;
    case kKindMarkers:
      minimum(77, 95);
      limits.maxWidth = 500;
      break;
    case kKindPlugins: minimum(100, 100); break;
    case kKindJukebox:
      minimum(17, 188);
      if (record->window != 0) InvalidateRect(record->window, nullptr, false);
      break;
    default: break;
  }
  // A fixed or scheme-given limit never leaves the window less than its minimum.
  limits.maxHeight = std::max(limits.maxHeight, limits.minHeight);
  limits.maxWidth = std::max(limits.maxWidth, limits.minWidth);
  return limits;
}
