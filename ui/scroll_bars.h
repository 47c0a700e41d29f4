// The program's scroll bars behind one addressing scheme: a window record,
// a control (or 0) and an axis name a bar, which is the given control, else
// the record's own scroll-bar control of that axis (control1 vertical,
// control2 horizontal), else the window's own bar. Ranges keep the largest
// position (nMax - nPage + 1) when the page changes, and nMax never passes
// 0x7FFFFFFF. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

constexpr int16_t kAxisVertical = 0, kAxisHorizontal = 1;

// Scroll-bar requests as the classic part codes: the arrows, the page
// areas and the thumb.
constexpr int16_t kPartLineUp = 20, kPartLineDown = 21, kPartPageUp = 22, kPartPageDown = 23, kPartThumb = 129;

// The window to call and the bar kind (SB_CTL, SB_VERT or SB_HORZ).
HWND ResolveScrollBar(const WindowRecord* record, HWND control, int16_t axis, int32_t* barKind);

// The position; 0 when the bar cannot be read.
int32_t GetScrollBarValue(const WindowRecord* record, HWND control, int16_t axis);
// Moves the position (redrawn) unless the content fits the page.
void SetScrollBarValue(const WindowRecord* record, HWND control, int16_t axis, int32_t value);
// The page (what one page request moves by); 0 when the bar cannot be read.
int32_t GetScrollBarPage(const WindowRecord* record, HWND control, int16_t axis);
// The largest position, nMax - nPage + 1; 0 when the bar cannot be read.
int32_t GetScrollBarMax(const WindowRecord* record, HWND control, int16_t axis);
// nMax = max + page - 1 (max with no page); past 0x7FFFFFFF it stays there
// and the page becomes 1.
void SetScrollBarMax(const WindowRecord* record, HWND control, int16_t axis, int32_t max);
// A new page with the same largest position (the same limit on nMax).
void SetScrollBarPage(const WindowRecord* record, HWND control, int16_t axis, int32_t page);
// Held while SetScrollBarPage runs, so that it is never re-entered.
extern uint8_t gScrollBarPageGuard;
// The Tracks window's bar of the axis gets the range 0..its maximum.
void ResetScrollBarMinimum(int16_t axis, HWND control);

// flags: bit 0 enable, bit 1 show, bit 2 apply bit 1.
constexpr int16_t kScrollBarEnable = 0x1, kScrollBarShow = 0x2, kScrollBarApplyShow = 0x4;
void EnableScrollBarControl(const WindowRecord* record, HWND control, int16_t axis, int16_t flags);

// A "ScrollBar" child of the port's window at the top-left of gScratchRect
// with its height, hidden while custom drawing is on, in state 2.
HWND CreateScrollBarControl(TbPort* port, int16_t horizontal);

// The Mixer window's horizontal bar.
int32_t GetMixerScrollValue();
void SetMixerScrollValue(int32_t value);
