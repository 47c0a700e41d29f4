// The common controls the program's dialogs and windows use: up-down
// arrows, progress bars, trackbars, tab controls and tooltips, registered
// with the built-in classes (WinControlClassesRegister). They tell their
// parent what the user did with WM_NOTIFY records that begin with NMHDR
// (platform/win/controls/controls.h) or, for up-downs and trackbars, with
// WM_HSCROLL and WM_VSCROLL. Class names, style bits, messages, codes and
// record layouts keep their published values; what may hold an address is
// pointer-sized.
#pragma once
#include "platform/win/controls/controls.h"
#include "platform/win/manager/win_messages.h"

constexpr const char* UPDOWN_CLASS = "msctls_updown32";
constexpr const char* PROGRESS_CLASS = "msctls_progress32";
constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
constexpr const char* WC_TABCONTROL = "SysTabControl32";
constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

// Up-down arrows. The position moves by one step per press and repeats
// while the arrow is held; the parent may refuse a step by answering
// UDN_DELTAPOS with a non-zero value. The up arrow moves towards the upper
// end of the range, which may lie below the lower one.
constexpr uint32_t UDS_WRAP = 0x0001, UDS_SETBUDDYINT = 0x0002, UDS_ALIGNRIGHT = 0x0004, UDS_ALIGNLEFT = 0x0008,
                   UDS_AUTOBUDDY = 0x0010, UDS_ARROWKEYS = 0x0020, UDS_HORZ = 0x0040, UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
               UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
               UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112, UDM_SETPOS32 = WM_USER + 113,
               UDM_GETPOS32 = WM_USER + 114;
constexpr int32_t UD_MAXVAL = 0x7FFF, UD_MINVAL = -UD_MAXVAL;
constexpr UINT UDN_DELTAPOS = UINT(-722);
struct NMUPDOWN {
  NMHDR hdr;
  int32_t iPos;
  int32_t iDelta;
};

// Progress bars. A marquee bar (PBS_MARQUEE) shows a block running along
// it on a timer instead of a position.
constexpr uint32_t PBS_SMOOTH = 0x01, PBS_VERTICAL = 0x04, PBS_MARQUEE = 0x08;
constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8, PBM_SETMARQUEE = WM_USER + 10,
               PBM_GETSTEP = WM_USER + 13;
struct PBRANGE {
  int32_t iLow;
  int32_t iHigh;
};

// Trackbars. Unlike a scroll bar, a trackbar moves its own thumb and then
// tells the parent with the TB_* code and, while dragged or when the drag
// ends, the position.
constexpr uint32_t TBS_AUTOTICKS = 0x0001, TBS_HORZ = 0x0000, TBS_VERT = 0x0002, TBS_TOP = 0x0004, TBS_LEFT = 0x0004,
                   TBS_BOTH = 0x0008, TBS_NOTICKS = 0x0010, TBS_NOTHUMB = 0x0080;
constexpr UINT TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2,
               TBM_SETPOS = WM_USER + 5, TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7,
               TBM_SETRANGEMAX = WM_USER + 8, TBM_GETNUMTICS = WM_USER + 16, TBM_SETTICFREQ = WM_USER + 20,
               TBM_SETPAGESIZE = WM_USER + 21, TBM_GETPAGESIZE = WM_USER + 22, TBM_SETLINESIZE = WM_USER + 23,
               TBM_GETLINESIZE = WM_USER + 24, TBM_GETTHUMBRECT = WM_USER + 25, TBM_GETCHANNELRECT = WM_USER + 26;
constexpr uint16_t TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                   TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// Tab controls: a row of tabs above a display area. A click, the arrows or
// Ctrl+Tab change the selection after asking the parent (TCN_SELCHANGING,
// a non-zero answer keeps the old tab) and then tell it (TCN_SELCHANGE);
// TCM_SETCURSEL changes it silently.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4, TCM_GETITEM = TCM_FIRST + 5, TCM_SETITEM = TCM_FIRST + 6,
               TCM_INSERTITEM = TCM_FIRST + 7, TCM_DELETEITEM = TCM_FIRST + 8, TCM_DELETEALLITEMS = TCM_FIRST + 9,
               TCM_GETITEMRECT = TCM_FIRST + 10, TCM_GETCURSEL = TCM_FIRST + 11, TCM_SETCURSEL = TCM_FIRST + 12,
               TCM_HITTEST = TCM_FIRST + 13, TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCIF_TEXT = 0x0001, TCIF_IMAGE = 0x0002, TCIF_PARAM = 0x0008, TCIF_STATE = 0x0010;
constexpr UINT TCHT_NOWHERE = 0x0001, TCHT_ONITEM = 0x0006;
constexpr UINT TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552);
struct TCITEM {
  UINT mask;
  uint32_t dwState;
  uint32_t dwStateMask;
  char* pszText;
  int32_t cchTextMax;
  int32_t iImage;
  LPARAM lParam;
};
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

// Tooltips: a topmost pop-up that shows a tool's text. Ordinary tools show
// after the pointer rests on them for the initial delay, told of the mouse
// by TTM_RELAYEVENT or, with TTF_SUBCLASS, by the tooltip watching the
// pointer itself, and hide when it leaves or clicks. Tracking tools
// (TTF_TRACK) show where TTM_TRACKPOSITION puts them while
// TTM_TRACKACTIVATE has them on. A tool's text may be asked of its window
// with TTN_GETDISPINFO (LPSTR_TEXTCALLBACK). The tip is transparent to the
// mouse.
constexpr uint32_t TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02, TTS_NOANIMATE = 0x10, TTS_NOFADE = 0x20;
constexpr UINT TTF_IDISHWND = 0x0001, TTF_CENTERTIP = 0x0002, TTF_SUBCLASS = 0x0010, TTF_TRACK = 0x0020,
               TTF_ABSOLUTE = 0x0080, TTF_TRANSPARENT = 0x0100;
constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3, TTM_ADDTOOL = WM_USER + 4,
               TTM_DELTOOL = WM_USER + 5, TTM_NEWTOOLRECT = WM_USER + 6, TTM_RELAYEVENT = WM_USER + 7,
               TTM_UPDATETIPTEXT = WM_USER + 12, TTM_GETTOOLCOUNT = WM_USER + 13, TTM_TRACKACTIVATE = WM_USER + 17,
               TTM_TRACKPOSITION = WM_USER + 18, TTM_GETDELAYTIME = WM_USER + 21, TTM_SETMAXTIPWIDTH = WM_USER + 24,
               TTM_GETMAXTIPWIDTH = WM_USER + 25, TTM_POP = WM_USER + 28, TTM_UPDATE = WM_USER + 29,
               TTM_GETBUBBLESIZE = WM_USER + 30;
constexpr WPARAM TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
constexpr UINT TTN_GETDISPINFO = UINT(-520), TTN_SHOW = UINT(-521), TTN_POP = UINT(-522);
char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(intptr_t(-1));
struct TOOLINFO {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  uintptr_t uId;  // a window with TTF_IDISHWND
  RECT rect;      // in the client coordinates of hwnd
  HINSTANCE hinst;
  char* lpszText;
  LPARAM lParam;
  void* lpReserved;
};
struct NMTTDISPINFO {
  NMHDR hdr;
  char* lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
