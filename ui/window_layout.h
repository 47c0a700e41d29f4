// Where the program's windows are and how they are stacked: measured from
// the live windows into the window layout record (docs/window_layout.h)
// and put back from it, with the frame's placement, windows pulled back
// onto the screen, the stacking order rebuilt and the shown state of the
// tool windows (Transport, Keyboard, generator) kept apart, since a layout
// never shows those. User-interface thread only.
#pragma once
#include <cstdint>

#include "docs/window_layout.h"
#include "platform/draw/port.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"
#include "ui/screen_display.h"
#include "ui/window_records.h"

// Bit k - 1 set while window kind k is visible: measured by
// SaveWindowPlacement, set from a layout before it is applied.
extern uint32_t gWindowVisibleMask;
// The stacking depth of kinds 1 to 24: 0 a floating window above the
// frame's children, 1 the topmost child, n below n - 1 visible children.
// While a layout is applied it holds the wanted depths, kLayoutDepthDone
// once dealt with.
extern uint8_t gWindowZOrder[kLayoutWindowCount];
// The tool windows shown: bit 0 the Transport, bit 1 the Keyboard, bit 2
// the generator window.
extern uint8_t gToolWindowsShown;
constexpr int32_t kToolBitTransport = 0, kToolBitKeyboard = 1, kToolBitGenerator = 2;
// Set while ApplyWindowLayout runs: the windows it stacks are not shown
// when they are tool windows, whose shown state stays their own.
extern bool gLayoutApplying;
// The shell's tool-window option word (the main windows read its bits): a
// layout sets it to 8, clears bit 3 for a Transport below the top and
// bit 6 for a Mixer below the top.
extern uint16_t gToolWindowOptions;
constexpr uint16_t kToolOptionsAfterLayout = 0x0008, kToolOptionTransportOnTop = 0x0008,
                   kToolOptionMixerOnTop = 0x0040;

// The Tracks window's row heights the user can set; a stored height outside
// them is refused wherever a layout comes from.
constexpr int16_t kLowestTrackRowHeight = 11, kHighestTrackRowHeight = 150;
inline bool IsTrackRowHeight(int32_t height) {
  return height >= kLowestTrackRowHeight && height <= kHighestTrackRowHeight;
}

// The live layout record, or null while there is none of the full size.
// The address holds until the next call that may move blocks.
WindowLayoutRecord* LiveWindowLayout();

// Measuring.
// The window's normal placement as top, left, height, width; a maximised
// window gives its maximised position and client size plus borders and
// caption. The port stays current. Nothing for a null port.
void GetWindowFrameRect(TbPort* port, LayoutRect* out);
// The port's depth in the stacking order (null: the current port).
int16_t WindowZOrderDepth(TbPort* port);
// Measures the record's window into the slot, its depth into entry k of
// gWindowZOrder and its bit k of gWindowVisibleMask (clear without a record).
void SaveWindowPlacement(const WindowRecord* record, LayoutRect* out, int32_t k);
// Refreshes the live layout record from the frame and the windows of kinds
// 1 to 24; nothing without a record.
void StoreWindowLayout();

// Applying.
// The frame at its normal rectangle (pulled onto the screen, its width
// kept) and show command; an empty rectangle only shows it (maximised for
// show 10). A maximised frame placed elsewhere takes the work area there.
void ApplyFramePlacement(const Rect* rect, int16_t show);
// Restores the visibility and stacking of gWindowVisibleMask and the
// record's depths, the frame first; tool windows are never shown here. With
// forceFirst a floating Transport may be the first window placed.
void ApplyWindowLayout(bool forceFirst, const Rect* frameRect, int16_t show);
// Places the record's window at the stored rectangle (its form given by
// the document flags), kept on the screen or in frameRect when one is given.
void PlaceWindowFromRect(WindowRecord* record, const LayoutRect* rect, const Rect* frameRect, int16_t show);
// Hides the window first when bit k of gWindowVisibleMask is clear, then
// places it; nothing without a record.
void RestoreWindowFromLayout(const LayoutRect* rect, WindowRecord* record, int32_t k, const Rect* frameRect,
                             int16_t show);
// Start-up: places every window from the 'Windows' record of the
// preferences resource file and gives the frame's rectangle and show
// command for ApplyWindowLayout; sets gWindowVisibleMask, the Mixer's scroll
// position and the live record's depths and row height (11 to 150; any
// other height but 0 beeps and is ignored). Returns the colour scheme
// stored with it; 0, with nothing placed, when the file is not open or the
// record is missing or short.
int16_t LoadWindowsPreference(Rect* frameRect, int16_t* show);
// Whether the 'Windows' record measured the window of the kind as a
// floating window (its depth 0); false without a record.
bool WasFloatingAtQuit(int16_t kind);
// Every window of kinds 2 to 14 at its default rectangle.
void ResetWindowPositions();
// Takes a layout record into the live one and applies it: rectangles,
// frame placement, visibility and stacking. A record shorter than the
// older 600-byte form, or none, is refused with kErrRecordTooShort, a
// damaged one (a show command no window has, a rectangle of negative
// extent) with kErrRecordBadSize; the windows then take their default
// layout and the live record stays as it was.
OSErr ApplyLayoutRecord(Handle record, bool forceFirst);

// The graphic editor's track slots a layout and a section carry
// (ui/editor_slot_state.h).
// Writes the lane count, the current lane and the low byte of the row mask
// into byte 13 of the first three live entries.
void SaveEditorSlotState();
// A new 704-byte block with the live entries and their state, the lanes'
// windows left out; null when memory is short.
Handle CopyEditorSlotsToHandle();
// The same entries written into the current section's block (made when it
// has none), so that the section shows them when it is current again;
// nothing changes when memory is short.
void StoreEditorTracksInSection();
// Takes stored entries into the live ones, the lanes' own windows kept: a
// different lane count makes the lanes anew; the stored row mask and
// current lane come back (the first selected lane when the stored one shows
// no selected track); with relayout the lanes are laid out again. Nothing
// for a null or short block; a stored count above 16 takes 16.
void ApplyEditorTrackSlots(Handle slots, bool relayout);
// A section became current: its track selection, its stored view of the
// Graphic Editor and the Tracks window (unless window positions are
// ignored), its edit range and, with resetTracks, the editor's lanes
// (ResetEditorTracks).
void ApplySectionView(bool resetTracks);
// Every lane's track made current in turn and given the lane's kind (the
// track's own while window positions are ignored) and row height; the lane
// selection is rebuilt when no lane is selected.
void ResetEditorTracks();

// Older forms of the blocks a layout brings.
struct DocumentBlockSlot;
// Reads the editor track slots block into the slot and brings it to sixteen
// 44-byte entries: 16-byte halves and 32-byte entries of older files are
// widened with their new fields zero, swapped with swap, and the row height
// older documents kept in byte 15 moved to the word at 22. A failed resize
// disposes of the block and leaves the slot empty.
OSErr ConvertEditorSlotsBlock(DocumentBlockSlot* slot, bool swap);
// Replaces a layout record of the oldest form, in memory order, by a 600-byte
// record: its rectangles, 16 depths, visibility word and the slot of the
// editor track slots block taken over, the rest zero. A failed allocation
// leaves the slot empty.
OSErr ConvertOldLayoutRecord(Handle* slot);

// The work area of the monitor nearest the rectangle; returns its
// height x width.
int32_t GetMonitorWorkArea(const Rect* rect, Rect* out);
// Whether the two rectangles overlap (edges that only touch do not).
bool RectsMeet(const RECT& a, const RECT& b);
// Gives the port's window a client area of width x height.
void ResizeWindowPort(TbPort* port, int16_t width, int16_t height);

// The style's rectangle of the compact Transport (top, left, bottom, right),
// whose height both of the window's sizes share.
constexpr uint16_t kStyleTransportCompactRect = 392;

// Showing and finding.
// Shows without activating (or hides), keeping the start-visible byte and
// gToolWindowsShown.
void ShowWindowRecord(WindowRecord* record, bool show);
// Shows the record's window on the screen and activates it.
void ShowAndActivateWindow(WindowRecord* record);
// Pulls the window back into its area (the work area for a floating window,
// the frame otherwise) when it lies wholly outside, then shows it.
void ShowWindowOnScreen(TbPort* port);
// Shows the Note Pad: a window without a port of its own (its text control
// alone) is brought to the top and shown, any other shown and activated.
void ShowNotePad();
// Records a tool window's shown state; returns its tool bit, -1 for any
// other window.
int32_t NoteWindowShown(TbPort* port, bool shown);
// Enables the port's window, brings it to the top and gives it the focus.
void ActivateWindowPort(TbPort* port);
// The windows that stay in front of the document windows without being the
// front window themselves: the floating ones, and the Transport, which
// stays in front where it is docked.
bool StaysInFront(const TbPort* port);
// From the window along the stacking order: the first visible window with a
// port (those that stay in front only with includeFloating).
TbPort* FindVisiblePortWindow(HWND first, bool includeFloating);
TbPort* GetFrontWindowPort(bool includeFloating);
// The frame's child under the screen point (hidden, disabled and
// transparent children passed over): 3 for a window with a port, 5 when the
// point lies on its size box or on one of its borders, 0 for anything else.
// *port receives the window's port; for the Note Pad's text, the Jukebox's
// list and the plug-in list (children without a port) their window's port.
int16_t HitTestFrameChild(POINT screen, TbPort** port);
WindowRecord* GetFrontWindowRecord();
