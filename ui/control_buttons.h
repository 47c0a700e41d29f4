// The buttons the program makes from classic 'CNTL' resources (tool strips,
// popup buttons whose menu comes from a classic 'MENU' resource) and the
// value of a choice control: the current item of a popup button, the check
// state of any other button.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

// 'CNTL' control kinds (the high 12 bits of the procedure id) and the
// variant that makes the check box of kind 23 and the popup button of kind
// 25.
constexpr int16_t kControlKindSplit = 2, kControlKindCheck = 23, kControlKindPopup = 25;
constexpr int16_t kControlVariantSplit = 1, kControlVariantCheckOrPopup = 9;

// A "Button" child of the port's window made from 'CNTL' cntlId, with its
// title, its rectangle and the id as control id: kind 2 a split button
// (variant 1) or a push-like check box; kind 23 a check box (variant 9) or
// a push-like push button; kind 25 variant 9 with a menu id a popup button
// (a notifying push-like split button) whose menu, built from the 'MENU' of
// that id with commands from 1, is kept in its GWLP_USERDATA with the value
// 1; anything else a push-like push button. 0 with *status set when there
// is no such resource (kErrResNotFound), it is damaged (the parser's
// status), the port has no window (kErrParam) or the button could not be
// made (kErrMemFull).
HWND CreateControlButton(int16_t cntlId, TbPort* port, OSErr* status = nullptr);
// The buttons of 'CNTL' firstId to firstId + count - 1 in the record's
// port, into table[0..count-1] (0 for one not made). Bit i of the result is
// set for every button i that was not made; without a record or port none
// is made and every bit is set.
uint32_t CreateToolStripButtons(HWND* table, const WindowRecord* record, int16_t firstId, int16_t count);

// The popup button's menu, 0 for any other button.
HMENU MenuOfPopupButton(HWND control);
// A popup button's value (its menu's menu data, which is its current
// item); any other button's check state (0, 1 or 2).
int32_t GetChoiceControlValue(HWND control);
// A popup button: the value becomes its menu's menu data and item `value`'s
// text its text. Any other button: the check state and the pressed state;
// a custom-drawn one (scroll-bar state 1 to 28) also takes its look from
// the new check state.
void SetChoiceControlValue(HWND control, int32_t value);

// What a tool-strip button does once pressed: index is the button's place
// in its table (id - first id); flag is 0.
using ButtonAction = void (*)(int32_t index, int32_t flag);
// A press of table[id - firstId] (notification 0 or 6; any other code does
// nothing): a popup button's menu is tracked under the button and the item
// chosen becomes its value, then the action (when given) runs with the
// button's parent's port current and the focus goes back to the parent.
// Nothing chosen only gives the focus back. A button without a menu runs
// the action at once. Returns the item chosen, 0 for none.
int32_t RunButtonPopupMenu(HWND button, int32_t code, const HWND* table, int32_t id, int32_t firstId,
                           ButtonAction action);
