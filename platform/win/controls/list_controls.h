// The list controls "ListBox" and "ComboBox", registered with the built-in
// classes (WinControlClassesRegister). Both hold strings with a
// pointer-sized datum each; a combo box shows its selection in a field (an
// edit with CBS_DROPDOWN) and its strings in a list that drops down below
// it. They tell their parent with WM_COMMAND: the id in the low word, the
// LBN_ or CBN_ code in the high word. Style bits, messages and codes keep
// their published values.
#pragma once
#include "platform/win/controls/controls.h"

constexpr const char* WC_LISTBOX = "ListBox";
constexpr const char* WC_COMBOBOX = "ComboBox";

// List boxes. A list box tells its parent of the user's choices only with
// LBS_NOTIFY; what the program sets is never told back. With
// LBS_OWNERDRAWFIXED its parent draws each row shown (WM_DRAWITEM,
// ODT_LISTBOX, itemID the row) over the list's ground; the strings stay.
constexpr uint32_t LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_MULTIPLESEL = 0x0008, LBS_OWNERDRAWFIXED = 0x0010,
                   LBS_HASSTRINGS = 0x0040,
                   LBS_NOINTEGRALHEIGHT = 0x0100, LBS_EXTENDEDSEL = 0x0800, LBS_COMBOBOX = 0x8000,
                   LBS_STANDARD = 0x00A00003;
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
               LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188,
               LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_SELECTSTRING = 0x018C,
               LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F, LB_GETSELCOUNT = 0x0190, LB_GETSELITEMS = 0x0191,
               LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
               LB_GETCARETINDEX = 0x019F, LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_OKAY = 0, LB_ERR = -1;
constexpr uint16_t LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;

// Combo boxes. The CB_ messages on the strings answer as their LB_
// counterparts do.
constexpr uint32_t CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003, CBS_AUTOHSCROLL = 0x0040,
                   CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200, CBS_TYPEMASK = 0x0003;
constexpr UINT CB_GETEDITSEL = 0x0140, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144,
               CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149,
               CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D,
               CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151,
               CB_GETDROPPEDCONTROLRECT = 0x0152, CB_GETITEMHEIGHT = 0x0154, CB_GETDROPPEDSTATE = 0x0157,
               CB_FINDSTRINGEXACT = 0x0158, CB_GETTOPINDEX = 0x015B, CB_SETTOPINDEX = 0x015C;
constexpr LRESULT CB_OKAY = 0, CB_ERR = -1;
constexpr uint16_t CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
                   CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
