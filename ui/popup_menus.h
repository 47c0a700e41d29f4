// The program's popup lists (values, channels, string lists, names): reset
// the popup, add items, mark them disabled, checked or italic, then run it
// at a screen point with an item under the pointer. The program draws the
// popup itself in its popup window, in columns and, when they do not fit the
// screen, in pages; with "Use standard popup menus" and no item drawing of
// the caller's, a system popup menu shows the same items. One popup is built
// at a time; user-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The item texts, packed length-prefixed strings in order (0 when none).
extern Handle gPopupItems;
extern int16_t gPopupItemCount;
// The highlighted and, after a run, the chosen item (from 0); -1 none.
extern int16_t gPopupSelection;
// The 1-based choice of the last string-list popup.
extern int16_t gLastStringListChoice;

// Items from this index on carry no marks: they are enabled, never checked
// or italic.
constexpr int16_t kPopupMarkedItems = 1024;
// The separator item's text and the text shown for an item "--" in the
// system form (entry 24 of string list 129).
constexpr uint8_t kPopupSeparatorMarker = '-';
// The option bit of gNoteNameOptions for "Use standard popup menus".
constexpr uint8_t kNoteNameStandardPopups = 0x10;

// Called for every item drawn, before the check mark (part 0), before the
// text (1) and after it (2), with the cell and the pen's x and baseline y;
// it may draw the item itself and empty the text so that none is drawn.
using PopupItemDrawProc = void (*)(intptr_t context, StringPtr text, const Rect* cell, int16_t x, int16_t y,
                                   int16_t part, bool highlighted);

// Does nothing while a popup runs. Makes the popup window's port current.
void ResetPopupMenu();
void AddPopupItem(ConstStringPtr text);
void DisablePopupItem(int16_t item);
void CheckPopupItem(int16_t item);
void SetPopupItemItalic(int16_t item);
void SetPopupItemDrawing(PopupItemDrawProc proc, intptr_t context);
// Room for the check mark on the left of the items (on after a reset).
void SetPopupGlyphColumn(bool on);
// Items per column: 17 after a reset; ComputePopupColumns picks it for a
// count (25; n / 2 for 20 to 50 items; above 100 the rows that fit the
// screen less 2, halved when that makes fewer than 2 columns).
void SetPopupItemsPerColumn(int16_t perColumn);
int16_t GetPopupItemsPerColumn();
void ComputePopupColumns(int16_t count);

// Resets the popup with the current port kept and adds the list's entries
// after entry `first`; perColumn 0 keeps the default.
void AddStringListToPopup(int16_t listId, int16_t first, int16_t perColumn);

// Shows the popup with the initial item's text at the screen point and
// follows the mouse; 1 when an enabled item was chosen (gPopupSelection),
// else 0.
int16_t RunPopupMenu(int16_t top, int16_t left, int16_t initial, bool noPreselect);
// The whole string list at gScratchRect (local to the current port), the
// initial item checked and, when not negative, a second one; the 1-based
// choice goes to gLastStringListChoice. Returns whether one was chosen.
int16_t RunStringListChoicePopup(int16_t listId, int16_t initial, int16_t secondChecked);
// Channels "1" to "16", 4 per column, channel k disabled when bit k - 1 of
// the mask is clear, and with extra != 0 entry extra + 1 of string list 129
// as a 17th item; the current item checked. The choice, 1 to 17, or 0.
int16_t RunChannelPopup(uint32_t enabledMask, int16_t current, int16_t extra);

// The note values 0 to 17 (the note lengths, longest first) as pictures:
// every step-th value and, with a step above 1, the last value too, then
// with withNone an item "--". Items per column as after a reset; the font
// is font 1 at size 10 and a row is as high as gScratchRect (local to the
// current port), whose top-left + 4 is where the popup opens, with the
// current value's item there (or the nearest offered value below it). The
// values whose bits are set in checkedMask are checked. The chosen value,
// kNoNoteValue for "--", or -1 when none was chosen.
constexpr int16_t kNoNoteValue = 0xFF;
int16_t RunValuePopupInRect(int16_t step, bool withNone, int16_t current, uint32_t checkedMask);
// The same popup for a value byte: without a mask the choice is stored in
// *value (kNoNoteValue for "--"); with one (several values at once) the
// values set in *mask are checked and the choice toggles its bit, *value
// only placing the popup. 1 when one was chosen, else 0.
int16_t RunNoteValuePopup(uint8_t* value, uint32_t* mask, int16_t step, bool withNone);

// gScratchRect centred on the point (its left edge kept at 0 or more); the
// second makes it one list row high and centres it on the mouse.
void CentreScratchRectOnPoint(Point point);
void PlaceScratchRectAtMouse();
