// The thin layer every drawing routine of the program goes through, on the
// window records of ui/window_records.h: making a window's port current,
// the shared scratch rectangle filled from a window, and invalidating or
// validating parts of the current port's window for repainting. It draws
// nothing.
#pragma once
#include <cstdint>

#include "ui/toolkit/port_windows.h"
#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

// The system's vertical scroll-bar width (15 when the system gives none).
extern int16_t gScrollBarWidth;
// Counts the requests for a port of a window that does not exist; a
// diagnostic no code reads.
extern uint8_t gPortMissCount;

// The window is shown (false for a null record or a record without a port).
bool IsWindowRecordVisible(const WindowRecord* record);

// Makes the record's port current; a null record or one without a port
// changes nothing and counts a miss.
void SetPortToWindow(const WindowRecord* record);
// Makes the record's port current and clips drawing to its port rectangle.
void SetPortAndClipToWindow(const WindowRecord* record);
// Makes the Transport window's port current (no port when it has none).
void SetPortToTransport();
// Makes the Transport window's port current and clips drawing to its port
// rectangle; nothing when the window is not made.
void ClipToTransportWindow();
void GetPenLocation(Point* out);

// The record's port rectangle; a null record leaves *out as it was.
void GetWindowPortRect(const WindowRecord* record, Rect* out);
void CopyPortRectToScratch(const WindowRecord* record);
// The port rectangle less the scroll bars the window has.
void CopyContentRectToScratch(const WindowRecord* record);
// Both corners of gScratchRect from the current port to the screen.
void ConvertScratchRectToScreen();

// The rectangle (current port's local coordinates, shifted to the window's
// client by the port's origin) is to be repainted; nothing is erased.
// Nothing happens without a current port.
void InvalidatePortRect(const Rect* rect);
// The rectangle, taken as client coordinates, need not be repainted.
void ValidatePortRect(const Rect* rect);
void InvalidateScratchRect();
// Asks a shown window to repaint its content and one pixel below it; the
// current port and gScratchRect stay as they were.
void InvalidateWindowContent(const WindowRecord* record);

// Whether the record's window can be drawn in now: false while it is hidden
// (or has no port). The port's bounds go into boundsOut when one is given.
// What was drawn in the port so far is flushed to the screen first, unless
// always is clear and the window's kind scrolls smoothly with playback,
// whose drawing is flushed when its step ends.
bool CanDrawWindowNow(const WindowRecord* record, Rect* boundsOut, bool always);
