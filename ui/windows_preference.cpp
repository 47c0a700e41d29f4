// The 'Windows' record read back at start-up: every window placed where the
// program last left it, before ApplyWindowLayout restores visibility and
// stacking. The record comes from a file the user can damage, so a short
// one is ignored as a missing one is.
#include <algorithm>
#include <cstring>

#include "core/stored_records.h"
#include "model/current_state.h"
#include "model/list_columns.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/backend/beep.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"

namespace {

// The row heights the Tracks window can show, as its zoom reaches them.
constexpr uint32_t kRefusalBeepHz = 1000, kRefusalBeepMs = 160;

// The whole record, or false when the file is not open or the record is
// missing or short.
bool ReadWindowsRecord(WindowsPreferenceRecord* stored) {
  if (gPrefsResFile == -1) return false;
  const ResFileRef previous = TbResourceFileCurrent();
  SelectPrefsResourceFile();
  const Handle resource = TbResourceGetInCurrent(FourCC("BMID"), kWindowPlacementsId);
  const bool whole = resource != 0 && TbHandleSize(resource) >= int32_t(sizeof(*stored));
  if (whole) std::memcpy(stored, TbHandleDeref(resource), sizeof(*stored));
  if (resource != 0) TbResourceRelease(resource);
  TbResourceFileUse(previous);
  return whole;
}

}  // namespace

bool WasFloatingAtQuit(int16_t kind) {
  WindowsPreferenceRecord stored{};
  return kind >= 1 && kind <= kLayoutWindowCount && ReadWindowsRecord(&stored) && stored.depths[kind - 1] == 0;
}

int16_t LoadWindowsPreference(Rect* frameRect, int16_t* show) {
  WindowsPreferenceRecord stored{};
  if (!ReadWindowsRecord(&stored)) return 0;

  if (IsTrackRowHeight(stored.rowHeight)) {
    gTrackRowHeightSetting = int16_t(stored.rowHeight);
    if (WindowLayoutRecord* live = LiveWindowLayout()) live->rowHeight = int16_t(stored.rowHeight);
  } else if (stored.rowHeight != 0) {
    Beep(kRefusalBeepHz, kRefusalBeepMs);
  }
  *frameRect = {stored.frameRect[0], stored.frameRect[1], stored.frameRect[2], stored.frameRect[3]};
  *show = stored.frameShow;
  gWindowVisibleMask = stored.visibleBits;
  // The depths go first: a depth of 0 tells that the window floated when it
  // was measured, so its rectangle is in screen terms, and the placing below
  // reads that from the live record.
  if (WindowLayoutRecord* live = LiveWindowLayout()) {
    live->mixerScroll = int16_t(stored.mixerScroll);
    // The depths, the bytes after them and the frame's show command, as one
    // run in both records.
    constexpr size_t kRun = offsetof(WindowsPreferenceRecord, rects) - offsetof(WindowsPreferenceRecord, depths);
    static_assert(kRun == offsetof(WindowLayoutRecord, visibleBits) - offsetof(WindowLayoutRecord, depths));
    std::memcpy(reinterpret_cast<uint8_t*>(live) + offsetof(WindowLayoutRecord, depths),
                reinterpret_cast<const uint8_t*>(&stored) + offsetof(WindowsPreferenceRecord, depths), kRun);
  }
  const int32_t count = std::min<int32_t>(stored.rectCount, kLayoutWindowCount);
  WindowLayoutRecord* live = LiveWindowLayout();
  for (int32_t k = 0; k < count; ++k) {
    WindowRecord* record = GetWindowByKind(int16_t(k + 1));
    // A window not made yet (the Movie window comes with a movie) is placed
    // from the live layout when it is made, and the quit keeps the live
    // rectangle of a window it cannot measure: the stored place waits there.
    if (record == nullptr && live != nullptr) live->rects[k] = stored.rects[k];
    RestoreWindowFromLayout(&stored.rects[k], record, k, frameRect, *show);
  }
  SetMixerScrollValue(stored.mixerScroll);
  // The Tracks window's column edges in use, and the current section's.
  static_assert(sizeof stored.listColumns == sizeof gListColumnPositions);
  int16_t edges[kListColumnCount];
  std::memcpy(edges, stored.listColumns, sizeof edges);
  BoundListColumns(edges);
  std::memcpy(gListColumnPositions, edges, sizeof edges);
  if (gCurrentSection != nullptr) std::memcpy(gCurrentSection->listColumns, edges, sizeof edges);
  return int16_t(stored.colourScheme);
}
