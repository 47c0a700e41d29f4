// The rich edit, class "RichEdit20A": an edit whose text carries character
// styles (bold, italic, underline, colour, face, size), read and written as
// RTF (platform/win/gdi/rich_text.h) or plain text through EM_STREAMIN and
// EM_STREAMOUT. An RTF block streamed in and streamed out again with no
// change between is given back byte for byte. It tells its parent EN_CHANGE
// only when its event mask asks, and with ENM_KEYEVENTS or ENM_MOUSEEVENTS
// it first offers each key or mouse message to its parent as EN_MSGFILTER
// (WM_NOTIFY with a MSGFILTER); a non-zero answer eats the message. Every
// message of the "Edit" class works too. Offsets are bytes of UTF-8, as in
// the edit. Records, flags and messages keep their published values.
#pragma once
#include <cstdint>

#include "platform/win/controls/controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/win_types.h"

constexpr UINT EM_EXGETSEL = WM_USER + 52, EM_EXLIMITTEXT = WM_USER + 53, EM_EXSETSEL = WM_USER + 55,
               EM_GETCHARFORMAT = WM_USER + 58, EM_GETEVENTMASK = WM_USER + 59, EM_SETBKGNDCOLOR = WM_USER + 67,
               EM_SETCHARFORMAT = WM_USER + 68, EM_SETEVENTMASK = WM_USER + 69, EM_STREAMIN = WM_USER + 73,
               EM_STREAMOUT = WM_USER + 74, EM_SETPARAFORMAT = WM_USER + 71;
constexpr uint16_t EN_MSGFILTER = 0x0700;
constexpr uint32_t ENM_NONE = 0, ENM_CHANGE = 0x00000001, ENM_KEYEVENTS = 0x00010000,
                   ENM_MOUSEEVENTS = 0x00020000;

struct CHARRANGE {
  int32_t cpMin, cpMax;  // cpMin 0 and cpMax -1 select everything
};

// Character formats. yHeight is in twips (1/20 point).
constexpr uint32_t CFM_BOLD = 0x00000001, CFM_ITALIC = 0x00000002, CFM_UNDERLINE = 0x00000004,
                   CFM_FACE = 0x20000000, CFM_COLOR = 0x40000000, CFM_SIZE = 0x80000000;
constexpr uint32_t CFE_BOLD = 0x0001, CFE_ITALIC = 0x0002, CFE_UNDERLINE = 0x0004, CFE_AUTOCOLOR = 0x40000000;
constexpr WPARAM SCF_DEFAULT = 0x0000, SCF_SELECTION = 0x0001, SCF_ALL = 0x0004;
struct CHARFORMAT {
  UINT cbSize;
  uint32_t dwMask;
  uint32_t dwEffects;
  int32_t yHeight;
  int32_t yOffset;
  COLORREF crTextColor;
  uint8_t bCharSet;
  uint8_t bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
};

// Paragraph formats: only the alignment is kept, and it is the control's
// own, so every paragraph takes it (as ES_LEFT, ES_CENTER or ES_RIGHT
// would). An alignment of none of the three is refused (0).
constexpr uint32_t PFM_ALIGNMENT = 0x00000008;
constexpr uint16_t PFA_LEFT = 1, PFA_RIGHT = 2, PFA_CENTER = 3;
struct PARAFORMAT {
  UINT cbSize;
  uint32_t dwMask;
  uint16_t wNumbering;
  uint16_t wEffects;
  int32_t dxStartIndent;
  int32_t dxRightIndent;
  int32_t dxOffset;
  uint16_t wAlignment;
  int16_t cTabCount;
  int32_t rgxTabs[32];
};

// Streaming: the callback fills or takes a buffer of cb bytes and sets *pcb
// to the bytes it moved; a non-zero result stops the stream and is kept in
// dwError. EM_STREAMIN gives the bytes read, EM_STREAMOUT those written.
constexpr WPARAM SF_TEXT = 0x0001, SF_RTF = 0x0002;
using EDITSTREAMCALLBACK = uint32_t (*)(uintptr_t cookie, uint8_t* buffer, int32_t cb, int32_t* pcb);
struct EDITSTREAM {
  uintptr_t dwCookie;
  uint32_t dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

// What EN_MSGFILTER carries: the message the control was about to handle.
struct MSGFILTER {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
