// Putting the windows back where a layout says. Document windows are placed
// in the frame's client coordinates and floating ones in the screen's, so a
// window saved as the other sort (the Transport, the Mixer and the generator
// change sorts) is converted first. Whatever a layout says, a window ends
// on the screen: a stored rectangle may come from a larger screen or be
// damaged.
#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "model/document_header.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/window.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_size_limits.h"

namespace {

// Makes the real windows match a stored layout record, or falls back to a built-in table of places
// when the record is too short or damaged. ApplyLayoutRecord checks the record, copies it into the
// live handle, publishes the visible mask, places the window of each kind through
// RestoreWindowFromLayout and ends in ApplyWindowLayout, which places the frame, measures the
// result and restacks if it differs from what was wanted. The live record and the mask must be
// filled before any window is placed, since the placing code reads both.
constexpr int32_t kJukeboxMinHeight = 17, kJukeboxMinWidth = 188;
constexpr int32_t kLastShowCommand = 11;

struct DefaultPlace {
  int16_t kind;
  LayoutRect rect;  // client area: top, left, height, width
};
constexpr DefaultPlace kDefaultPlaces[] = {
    {kKindSections, {37, 300, 123, 200}},          {kKindTransport, {38, 302, 71, 206}},
    {kKindGraphicEditor, {128, 2, 214, 506}},      {kKindTracks, {37, 5, 135, 296}},
    {kKindMixer, {47, 20, 303, 492}},              {kKindEventEditor, {77, 147, 171, 266}},
    {kKindSectionEventEditor, {97, 167, 171, 206}}, {kKindRemoteControl, {102, 172, 171, 206}},
    {kKindNotePad, {49, 69, 171, 266}},            {kKindMarkers, {122, 192, 171, 206}},
    {kKindMovie, {114, 231, 171, 206}},            {kKindPlugins, {123, 238, 165, 216}},
    {kKindEffects, {145, 205, 167, 675}},
};

RECT ToRECT(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

void Offset(RECT* r, int32_t dx, int32_t dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void MoveTo(RECT* r, int32_t left, int32_t top) { Offset(r, left - r->left, top - r->top); }

bool HasStyle(HWND window, uint32_t bits) { return (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & bits) != 0; }

// The layout measured the window while it floated: its depth was 0.
bool SavedInScreenTerms(const WindowRecord* record) {
  // The depths come from the live record, so it must already hold the layout being applied. With
  // no live record only the generator window counts as saved in screen terms.
  const WindowLayoutRecord* layout = LiveWindowLayout();
  if (layout == nullptr) return record->kind == kKindGenerator;
  return record->kind >= 1 && record->kind <= kLayoutWindowCount && layout->depths[record->kind - 1] == 0;
}

// Moves the rectangle's corner between the frame's client and the screen,
// its size kept.
void MapCorner(RECT* r, HWND from, HWND to) {
  POINT corner{r->left, r->top};
  // A zero window handle means the screen to MapWindowPoints, which is how callers name that side.
  MapWindowPoints(from, to, &corner, 1);
  MoveTo(r, corner.x, corner.y);
}

void PlaceCurrentForm(WindowRecord* record, const LayoutRect& stored, const Rect* frameRect, int16_t show,
                      Rect area) {
  const int16_t kind = record->kind;
  // The frame's stored rectangle is its restored position, so for a maximized frame the monitor's
  // work area is the measure instead. The Keyboard keeps the area passed in.
  if (frameRect != nullptr && kind != kKindKeyboard) {
    area = *frameRect;
    if (show == SW_SHOWMAXIMIZED) GetMonitorWorkArea(frameRect, &area);
  }
  if (stored.height == 0 || stored.width == 0 || record->port == nullptr) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(record->window, &placement)) return;
  // Stored 40, 10, 200, 300 means bottom 200 and right 300 in the edge form; with the sized flag
  // it means bottom 240 and right 310.
  RECT r{stored.left, stored.top, stored.width, stored.height};
  if (gDocHeader.documentFlags & kDocFlagSizedLayoutRects) r = {r.left, r.top, r.left + stored.width, r.top + stored.height};
  // A damaged rectangle, turned inside out, is not applied.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool floating = IsFloatingWindow(record->port);
  if (floating) area = gScreenRect;
  // These two keep their present size and take only the corner from the layout. The Keyboard is
  // also widened, if need be, to hold its key strip and both side frames.
  if (kind == kKindKeyboard || kind == kKindGenerator) {
    const RECT& normal = placement.rcNormalPosition;
    int32_t width = normal.right - normal.left;
    if (kind == kKindKeyboard)
      width = std::max<int32_t>(width, gWindowLayoutHooks.KeyboardStripWidth() + 2 * GetSystemMetrics(SM_CXFRAME));
    r.bottom = r.top + (normal.bottom - normal.top);
    r.right = r.left + width;
  }
  const HWND frame = gProgram.GetFrameWindow();
  // The conversion comes before the bounds tests because they take a docked rectangle as client
  // coordinates and a floating one as the screen's. A docked Mixer saved at depth 0 with its
  // corner at 300, 200 on the screen, in a frame whose client area starts at 100, 80, becomes 200,
  // 120.
  if (kind == kKindMixer || kind == kKindGenerator || kind == kKindTransport) {
    if (SavedInScreenTerms(record)) {
      if (kind == kKindGenerator) area = {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
      if (!floating) MapCorner(&r, 0, frame);
    } else if (floating) {
      // Saved docked, floating now: the frame's client corner on the screen.
      MapCorner(&r, frame, 0);
    }
  }
  // A top edge in the last 10 pixels of the area, or below it, is pulled up to leave something to
  // grab. For a floating window on a screen 1080 high, a top of 1075 becomes 1030.
  if (r.top > area.bottom - 10) Offset(&r, 0, gScreenRect.bottom - 50 - r.top);
  const RECT bounds = ToRECT(area);
  if (!floating) {
    // The area is in screen terms, so a docked rectangle is shifted by the area's corner for the
    // overlap test and shifted back afterwards. If it misses the area it goes to the client
    // origin, and a negative top is raised to 0 so the caption can be reached.
    Offset(&r, area.left, area.top);
    if (!RectsMeet(r, bounds)) {
      MoveTo(&r, 0, 0);
    } else {
      Offset(&r, -area.left, -area.top);
      if (r.top < 0) Offset(&r, 0, -r.top);
    }
  } else if (!RectsMeet(r, bounds)) {
    MoveTo(&r, area.left, area.top);
  }
  placement.rcNormalPosition = r;
  // Placing must not reveal a hidden window, so the show command follows the window's own visible
  // style. Showing is left to the restacking.
  placement.showCmd = HasStyle(record->window, WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  SetWindowPlacement(record->window, &placement);
}

void PlaceOlderForm(WindowRecord* record, const LayoutRect& stored, const Rect& area) {
  if (stored.height == 0 && stored.width == 0) return;
  // The corner is held at least 10 from the left and 20 from the top. With a screen bottom of 768
  // and an area bottom of 730, a top of 725 becomes 718; a corner still outside the area goes 30
  // pixels inside its upper left.
  POINT corner{std::max<int32_t>(stored.left, 10), std::max<int32_t>(stored.top, 20)};
  if (corner.y > area.bottom - 10) corner.y = gScreenRect.bottom - 50;
  if (corner.x < area.left || corner.x >= area.right || corner.y < area.top || corner.y >= area.bottom)
    corner = {area.left + 30, area.top + 30};
  if (record->kind == kKindKeyboard || record->kind == kKindGenerator) return;
  SetWindowPos(record->window, 0, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (stored.width > 0 && stored.height > 0) gWindowLayoutHooks.ResizeAndLayout(record, stored.width, stored.height);
}

// Directly behind the other window; first among the frame's children when
// the other is a floating window, which lies in another order.
void StackBehind(HWND window, HWND other) {
  // SetWindowPos can only insert a window behind one of its siblings, and a child of the frame and
  // a top-level window are not siblings.
  const bool siblings = HasStyle(window, WS_CHILD) == HasStyle(other, WS_CHILD);
  SetWindowPos(window, siblings ? other : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Walks the wanted depths from the top, each kind once, lowest kind first
// among equal depths.
void RestackWindows(const uint8_t* depths, uint32_t wanted, bool forceFirst, bool transportFloating) {
  // The global table is used up as a work list: each kind taken is overwritten with the done mark.
  // Kinds whose depth already is that mark or higher are never taken, so they are neither shown
  // nor hidden here. Depths 2, 1, 1 for kinds 1 to 3 are visited as kind 2, 3, 1.
  std::memcpy(gWindowZOrder, depths, kLayoutWindowCount);
  HWND previous = 0;
  for (int32_t pass = 0; pass < kLayoutWindowCount; ++pass) {
    int32_t k = -1;
    for (int32_t i = 0; i < kLayoutWindowCount; ++i)
      if (gWindowZOrder[i] < kLayoutDepthDone && (k < 0 || gWindowZOrder[i] < gWindowZOrder[k])) k = i;
    if (k < 0) break;
    const uint8_t depth = gWindowZOrder[k];
    gWindowZOrder[k] = kLayoutDepthDone;
    WindowRecord* record = GetWindowByKind(int16_t(k + 1));
    if (record == nullptr || record->window == 0) continue;
    const bool show = (wanted >> k) & 1;
    // Records the tool window's state even where the window itself is not shown below; -1 means it
    // is not a tool window.
    const int32_t toolBit = NoteWindowShown(record->port, show);
    if (!show) {
      ShowWindowRecord(record, false);
      continue;
    }
    // The on-top options follow the depth, 0 being the floating layer. The Transport's bit is only
    // ever cleared here, while the Mixer's is set again when its depth is 0.
    if (record->kind == kKindTransport && depth != 0) gToolWindowOptions &= uint16_t(~kToolOptionTransportOnTop);
    if (record->kind == kKindMixer) {
      gToolWindowOptions &= uint16_t(~kToolOptionMixerOnTop);
      if (depth == 0) gToolWindowOptions |= kToolOptionMixerOnTop;
    }
    const bool floatingTransport = record->kind == kKindTransport && transportFloating;
    if (previous == 0) {
      // A floating Transport normally does not serve as the first window, because the ones after
      // it would be stacked against a window of another layer. With forceFirst it may.
      if (floatingTransport && !forceFirst) continue;
      previous = record->window;
      // The topmost wanted window gets the activation, except that a tool window met while a
      // layout is being applied only becomes the anchor for the next one.
      if (!(toolBit >= 0 && gLayoutApplying)) ShowAndActivateWindow(record);
      continue;
    }
    // The generator window is not moved in the order, yet it becomes the anchor for the window
    // after it. A floating Transport is moved but leaves the anchor unchanged.
    if (record->kind != kKindGenerator) StackBehind(record->window, previous);
    if (!floatingTransport) previous = record->window;
    if (toolBit < 0) ShowWindowRecord(record, true);
  }
}

// A record no writer makes: a show command past the last one, or a
// rectangle with a negative extent.
bool IsDamaged(const WindowLayoutRecord& layout) {
  if (layout.frameShow > kLastShowCommand) return true;
  // Only the slots that belong to a window kind are tested; the array has more.
  for (int32_t k = 0; k < kLayoutWindowCount; ++k)
    if (layout.rects[k].height < 0 || layout.rects[k].width < 0) return true;
  return false;
}

}  // namespace

void ApplyFramePlacement(const Rect* rect, int16_t show) {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0 || rect == nullptr) return;
  // An empty or inverted rectangle gives no position, so only the show state is changed.
  if (rect->top >= rect->bottom || rect->left >= rect->right) {
    ShowWindow(frame, show == 10 ? SW_SHOWMAXIMIZED : SW_SHOWNA);
    return;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(frame, &placement);
  RECT wanted = ToRECT(*rect);
  wanted.top = std::max<int32_t>(wanted.top, gScreenRect.top);
  wanted.left = std::max<int32_t>(wanted.left, gScreenRect.left);
  // Overflow on the right moves the frame rather than cropping it: on a screen 1920 wide, 1500 to
  // 2100 becomes 1320 to 1920. A frame from 0 to 2100 becomes 0 to 1920.
  if (wanted.right > gScreenRect.right) {
    const int32_t beyond = wanted.right - gScreenRect.right;
    wanted.right -= beyond;
    // Wider than the screen: the left edge stays on it.
    wanted.left = std::max<int32_t>(wanted.left - beyond, gScreenRect.left);
  }
  UINT current = placement.showCmd;
  const RECT& normal = placement.rcNormalPosition;
  const auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (show == SW_SHOWMAXIMIZED && !same(wanted, normal)) {
    // Clearing the current state makes the unchanged test below fail, so a frame that is already
    // maximized still receives the new placement.
    current = 0;
    Rect near{int16_t(wanted.top), int16_t(wanted.left), int16_t(wanted.bottom), int16_t(wanted.right)};
    Rect work{};
    GetMonitorWorkArea(&near, &work);
    wanted = ToRECT(work);
  }
  if (UINT(show) == current && same(wanted, normal)) return;
  placement.flags = 0;
  placement.rcNormalPosition = wanted;
  // A stored command of 0 would hide the frame, so the present one is kept.
  if (show != 0) placement.showCmd = UINT(show);
  SetWindowPlacement(frame, &placement);
}

void PlaceWindowFromRect(WindowRecord* record, const LayoutRect* rect, const Rect* frameRect, int16_t show) {
  if (record == nullptr || record->window == 0 || rect == nullptr) return;
  Rect area = gScreenRect;
  area.bottom = int16_t(area.bottom - 2 * GetSystemMetrics(SM_CYCAPTION));
  if (record->kind == kKindJukebox) {
    // Older documents always store extents; current ones do so only with the flag. In the edge
    // form 100, 50, 117, 238 is 17 high and 188 wide, just large enough. Anything smaller leaves
    // the Jukebox where it is.
    const bool sized = (gDocHeader.documentFlags & kDocFlagSizedLayoutRects) || !(gDocHeader.documentFlags & kDocFlagCurrentFormat);
    const int32_t height = sized ? rect->height : rect->height - rect->top;
    const int32_t width = sized ? rect->width : rect->width - rect->left;
    if (height < kJukeboxMinHeight || width < kJukeboxMinWidth) return;
  }
  if (gDocHeader.documentFlags & kDocFlagCurrentFormat)
    PlaceCurrentForm(record, *rect, frameRect, show, area);
  else
    PlaceOlderForm(record, *rect, area);
}

void RestoreWindowFromLayout(const LayoutRect* rect, WindowRecord* record, int32_t k, const Rect* frameRect,
                             int16_t show) {
  if (record == nullptr) return;
  // Hiding comes first because the placement keeps whatever visibility it finds. The window is
  // still placed, ready for when it is next shown.
  if (!((gWindowVisibleMask >> k) & 1)) gWindowLayoutHooks.CloseWindowOfKind(record->port, 1);
  PlaceWindowFromRect(record, rect, frameRect, show);
  gWindowLayoutHooks.UpdateScrollBarsByKind(record);
}

void ApplyWindowLayout(bool forceFirst, const Rect* frameRect, int16_t show) {
  gWindowLayoutHooks.SetTrackWindowTitle();
  gWindowLayoutHooks.ResetTracksControls();
  // Taken now because StoreWindowLayout below recomputes the mask from the windows as they really
  // are.
  const uint32_t wanted = gWindowVisibleMask;
  gLayoutApplying = true;
  const bool transportFloating = !(gWindowOptionWord & kWindowOptionDockedTransport);
  gToolWindowOptions = kToolOptionsAfterLayout;
  ApplyFramePlacement(frameRect, show);
  if (LiveWindowLayout() != nullptr) {
    StoreWindowLayout();
    WindowLayoutRecord layout;
    std::memcpy(&layout, LiveWindowLayout(), sizeof(layout));
    // StoreWindowLayout does not touch the record's depths, so these are still the wanted ones,
    // while gWindowZOrder holds the measured ones. Matching depths and mask need no restacking.
    if (std::memcmp(layout.depths, gWindowZOrder, kLayoutWindowCount) != 0 || wanted != gWindowVisibleMask)
      RestackWindows(layout.depths, wanted, forceFirst, transportFloating);
    if (IsTrackRowHeight(layout.rowHeight)) gWindowLayoutHooks.SetTrackRowHeight(layout.rowHeight);
  }
  gLayoutApplying = false;
  if (gPluginsWindow != nullptr) InvalidateWindowContent(gPluginsWindow);
  if (const HWND frame = gProgram.GetFrameWindow(); frame != 0) SetForegroundWindow(frame);
}

void ResetWindowPositions() {
  gTrackRowHeightSetting = DefaultTrackRowHeight();
  for (const DefaultPlace& place : kDefaultPlaces) {
    const WindowRecord* record = GetWindowByKind(place.kind);
    if (record == nullptr || record->window == 0) continue;
    // The table gives client areas, so the window's borders and caption are added around them.
    // Tracks gets the client area 5, 37 to 301, 172. Kinds without an entry, such as the Keyboard,
    // stay where they are.
    RECT r{place.rect.left, place.rect.top, place.rect.left + place.rect.width, place.rect.top + place.rect.height};
    AdjustWindowRectEx(&r, uint32_t(GetWindowLongPtr(record->window, GWL_STYLE)), false,
                       uint32_t(GetWindowLongPtr(record->window, GWL_EXSTYLE)));
    MoveWindow(record->window, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  }
  gWindowLayoutHooks.SetTransportSize(false);
  if (gTrackWindow != nullptr) InvalidateWindowContent(gTrackWindow);
}

OSErr ApplyLayoutRecord(Handle source, bool forceFirst) {
  const int32_t size = source != 0 ? TbHandleSize(source) : 0;
  if (size < kOldWindowLayoutSize) {
    ResetWindowPositions();
    return kErrRecordTooShort;
  }
  WindowLayoutRecord layout{};
  // The copy starts zeroed, so a 600-byte record leaves the fields past its end at 0. The source
  // handle is only read and remains the caller's.
  std::memcpy(&layout, TbHandleDeref(source), std::min<size_t>(size_t(size), sizeof(layout)));
  if (IsDamaged(layout)) {
    ResetWindowPositions();
    return kErrRecordBadSize;
  }
  // If there is no room for the live record, the call fails before any window has moved.
  if (gWindowLayout == 0) gWindowLayout = TbHandleNew(int32_t(sizeof(layout)));
  if (gWindowLayout == 0 || TbHandleSize(gWindowLayout) < int32_t(sizeof(layout))) return kErrMemFull;
  // SavedInScreenTerms reads the depths from here and RestoreWindowFromLayout reads the mask, so
  // both are set before the loop.
  std::memcpy(TbHandleDeref(gWindowLayout), &layout, sizeof(layout));
  gWindowVisibleMask = layout.visibleBits[0];
  const Rect frame{layout.frameRect[0], layout.frameRect[1], layout.frameRect[2], layout.frameRect[3]};
  const int16_t show = layout.frameShow;
  for (int32_t k = 0; k < kLayoutWindowCount; ++k)
    RestoreWindowFromLayout(&layout.rects[k], GetWindowByKind(int16_t(k + 1)), k, &frame, show);
  ApplyWindowLayout(forceFirst, &frame, show);
  return noErr;
}
