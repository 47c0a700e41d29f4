// The window overview: every visible window of the frame shown at once in
// miniature, started by a key or mouse button the preferences name; moving
// the mouse or Tab highlights one, and a click, a release or a key brings
// it to the front. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"
#include "ui/help_tag_record.h"

// True when the message starts the overview (it is then kept aside and the
// overview's command posted to the frame); the message is not to be
// dispatched. False while an overview runs.
bool IsOverviewTrigger(const MSG* message);

// The frame's command that runs the overview; its lParam is 1 when a mouse
// button started it, 0 for a key.
constexpr uint16_t kCommandWindowOverview = 713;
void RunWindowOverview(LPARAM byMouse);
// The drawing context of the picture of the thumbnails while the overview
// shows one (the frame paints it as its backdrop); 0 otherwise.
HDC GetOverviewPictureDC();

constexpr int32_t kOverviewMaxWindows = 128;

// One overview's state, allocated for its run.
struct OverviewState {
  int32_t x = 0, y = 0, rowHeight = 0, totalHeight = 0;  // the layout's cursor
  int32_t availableWidth = 0, availableHeight = 0;       // the frame's client area
  double scale = 1.0;
  HWND windows[kOverviewMaxWindows] = {};  // in enumeration order
  RECT sources[kOverviewMaxWindows] = {};  // each window's own rectangle
  RECT thumbnails[kOverviewMaxWindows] = {};  // in the frame's client coordinates
  RECT saved[kOverviewMaxWindows] = {};     // where each window was, to put it back
  int32_t current = -1;                     // the highlighted window
  int32_t count = 0;
  int32_t rows = 1;
  HDC pictureDc = 0;  // the picture of the thumbnails, with image scaling
  HBITMAP picture = 0;
  HGDIOBJ previousBitmap = 0;
  uint8_t quality = 0;
  uint8_t keyboardStarted = 0;  // a key started or steered it; mouse moves take over after 3
  bool byMouse = false;
  TbPort* choice = nullptr;  // the highlighted window's port
  int32_t mouseMoves = 0;
  POINT lastMouse = {};
  int32_t timerTicks = 0;
  int32_t liveNext = -1;  // the last window refreshed live
};
// The overview running, or null.
extern OverviewState* gOverview;

// The EnumChildWindows step that places one window's thumbnail.
bool LayoutOverviewWindow(HWND window, LPARAM state);
// Spreads each row across the width and the rows down the height.
void CenterOverviewRows();
// Draws each window (or only the one) into its thumbnail, or, without
// image scaling, moves and sizes the window itself onto it.
void RenderOverviewThumbnails(uint8_t quality, HWND only);
// Hides the windows (or only the one) that the picture stands for.
void ReattachOverviewWindows(HWND only, bool all);
// Whether a window of the kind changes while nothing is done to it, so that
// its thumbnail is drawn again while the overview shows.
bool IsLiveUpdateKind(int16_t kind);
// The help tag of the thumbnail under the screen point: its area and the
// window's title; false when no thumbnail is there.
bool GetOverviewHelpTag(Point screen, HelpTagRecord* record);
// Whether the visible windows above it cover the window's whole rectangle.
bool IsWindowFullyCovered(HWND window);
