// The common dialogs: the file choosers (open and save), the folder chooser,
// the font chooser and the colour chooser. Each is a modal dialog of our
// own built on the dialog manager; its record, flags and error codes keep
// their published field order, values and meanings, in the natural 64-bit
// layout. Tests and scripts answer a chooser through the chooser hook
// instead of running it, and read what it was asked; a chooser the hook
// leaves runs for real and takes scripted input.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"

constexpr int32_t MAX_PATH = 260;

// What went wrong in the last chooser that returned false (0: the user
// cancelled, or no error).
constexpr uint32_t CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002, CDERR_DIALOGFAILURE = 0xFFFF,
                   FNERR_INVALIDFILENAME = 0x3002, FNERR_BUFFERTOOSMALL = 0x3003;
uint32_t CommDlgExtendedError();

// --- Files ---------------------------------------------------------------
using LPOFNHOOKPROC = uintptr_t (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct OPENFILENAME {
  uint32_t lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // pairs of name and patterns ("*.a;*.b"), each NUL-ended, a NUL after the last
  char* lpstrCustomFilter;
  uint32_t nMaxCustFilter;
  uint32_t nFilterIndex;  // 1-based, in and out
  char* lpstrFile;        // in: a default name or path; out: the path chosen
  uint32_t nMaxFile;
  char* lpstrFileTitle;  // out: the name alone, when given
  uint32_t nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  uint32_t Flags;
  uint16_t nFileOffset;     // out: where the name begins in lpstrFile
  uint16_t nFileExtension;  // out: where the extension begins (after the '.'), 0 for none
  const char* lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  const char* lpTemplateName;
  void* pvReserved;
  uint32_t dwReserved;
  uint32_t FlagsEx;
};
// What the caller's hook gets once the dialog is set up, with WM_NOTIFY.
constexpr UINT CDN_INITDONE = UINT(-601);
struct OFNOTIFY {
  NMHDR hdr;  // hwndFrom: the dialog
  OPENFILENAME* lpOFN;
  char* pszFile;
};
constexpr uint32_t OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                   OFN_ENABLEHOOK = 0x20, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
                   OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;

// Both return true with the chosen path in lpstrFile, false on cancel or
// error (CommDlgExtendedError tells which). The dialog starts in
// lpstrInitialDir (else the folder of a path in lpstrFile, else the current
// folder) and lists its folders, then the files the chosen filter matches
// (case ignored; "*.*" matches every name), each sorted. Enter or a double
// click opens a folder, Backspace in the list goes up, Escape cancels. A
// name without an extension takes the chosen filter's extension or, when
// the filter has none, lpstrDefExt (only when lpstrDefExt is given). A path
// that does not fit nMaxFile fails with FNERR_BUFFERTOOSMALL: only the
// needed size (a 16-bit word) is written into the buffer's first two bytes.
// With OFN_ENABLEHOOK the hook gets WM_INITDIALOG (lParam the record), then
// CDN_INITDONE, for a child of the dialog, so that GetParent of its window
// is the dialog.
// Without OFN_NOCHANGEDIR the current folder becomes the chosen file's.
bool GetOpenFileName(OPENFILENAME* record);
// Saving: with OFN_OVERWRITEPROMPT an existing file is replaced only when
// the user says yes to a message box.
bool GetSaveFileName(OPENFILENAME* record);

// The items of the file and folder choosers, for scripts and tests: the
// path field, the list of entries, the name field and the filter button.
constexpr int32_t kChooserPathId = 0x481, kChooserListId = 0x460, kChooserNameId = 0x480,
                  kChooserFilterId = 0x470, kChooserUpId = 0x4A0;
// The entries' list answers the published list-box queries (list_controls.h).

// --- Folders -------------------------------------------------------------
// An item list of ours: one entry holding a folder's path, then the empty
// entry that ends the list. Freed with CoTaskMemFree.
struct ITEMIDLIST {
  uint16_t cb;  // bytes of this entry, the count included
  uint8_t abID[1];
};
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using BFFCALLBACK = int32_t (*)(HWND dialog, UINT message, LPARAM lParam, LPARAM data);
struct BROWSEINFO {
  HWND hwndOwner;
  const ITEMIDLIST* pidlRoot;
  char* pszDisplayName;  // out: the chosen folder's name, MAX_PATH bytes
  const char* lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int32_t iImage;
};
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001, BIF_NEWDIALOGSTYLE = 0x0040;
// What the callback gets, and what it may send to the dialog.
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSTATUSTEXT = 0x0400 + 100, BFFM_ENABLEOK = 0x0400 + 101, BFFM_SETSELECTION = 0x0400 + 102;

// Shows the folders of the current one (at first the current folder, or
// the one BFFM_SETSELECTION names: a path with wParam true, else an item
// list); Enter or a double click opens the folder selected, Backspace goes
// up, OK chooses the folder selected, else the one shown. Returns the
// chosen folder's item list, null on cancel. While a chooser hook is set,
// the callback is first told BFFM_INITIALIZED on a hidden window of its
// own, so that the hook sees the folder it selects.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info);
// Copies the item list's path into path (MAX_PATH bytes); false when the
// list holds no path or the path does not fit.
bool SHGetPathFromIDList(const ITEMIDLIST* list, char* path);
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);

// --- Fonts ---------------------------------------------------------------
using LPCFHOOKPROC = uintptr_t (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct CHOOSEFONT {
  uint32_t lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONT* lpLogFont;
  int32_t iPointSize;  // out: tenths of a point
  uint32_t Flags;
  COLORREF rgbColors;  // with CF_EFFECTS, in and out
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  const char* lpTemplateName;
  HINSTANCE hInstance;
  char* lpszStyle;
  uint16_t nFontType;  // out
  uint16_t reservedAlignment;
  int32_t nSizeMin, nSizeMax;  // points, with CF_LIMITSIZE
};
constexpr uint32_t CF_SCREENFONTS = 0x1, CF_INITTOLOGFONTSTRUCT = 0x40, CF_EFFECTS = 0x100,
                   CF_LIMITSIZE = 0x2000, CF_FORCEFONTEXIST = 0x10000;
constexpr uint16_t BOLD_FONTTYPE = 0x0100, ITALIC_FONTTYPE = 0x0200, REGULAR_FONTTYPE = 0x0400,
                   SCREEN_FONTTYPE = 0x2000;

// Offers the families (the program's font table and those fontconfig
// knows), the styles and the sizes (nSizeMin to nSizeMax with
// CF_LIMITSIZE), and with CF_EFFECTS underline, strike-out and a colour.
// With CF_INITTOLOGFONTSTRUCT the choice starts at *lpLogFont (the size
// from lfHeight at LOGPIXELSY). On OK fills *lpLogFont (lfHeight negative,
// in pixels), iPointSize, nFontType and, with CF_EFFECTS, rgbColors.
bool ChooseFont(CHOOSEFONT* record);
// The sizes offered, in points.
constexpr int32_t kFontChooserSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int32_t kFontFamilyListId = 0x470, kFontStyleListId = 0x471, kFontSizeListId = 0x472,
                  kFontUnderlineId = 0x411, kFontStrikeOutId = 0x410, kFontColourId = 0x473;

// --- Colours -------------------------------------------------------------
using LPCCHOOKPROC = uintptr_t (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct CHOOSECOLOR {
  uint32_t lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;  // with CC_RGBINIT the first colour; out: the colour chosen
  COLORREF* lpCustColors;  // 16 colours the caller keeps
  uint32_t Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  const char* lpTemplateName;
};
constexpr uint32_t CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4;
// A grid of basic colours, the 16 custom colours, and (opened at once with
// CC_FULLOPEN, else by its button) red, green and blue fields with a button
// that puts the colour into the next custom place. The custom colours go
// back into lpCustColors whether or not the user confirms.
bool ChooseColor(CHOOSECOLOR* record);
constexpr int32_t kColourBasicId = 0x2D0, kColourCustomId = 0x2D1, kColourRedId = 0x2C2, kColourGreenId = 0x2C3,
                  kColourBlueId = 0x2C4, kColourAddId = 0x2C8, kColourDefineId = 0x2CF;

// --- The chooser hook ----------------------------------------------------
enum class ChooserKind : uint8_t { kOpenFile, kSaveFile, kFolder, kFont, kColour };

// A font as the font chooser shows it.
struct FontChoice {
  std::string face;
  int32_t points = 0;
  int32_t weight = FW_NORMAL;
  bool italic = false, underline = false, strikeOut = false;
  COLORREF colour = 0;
};
struct ChooserFilter {
  std::string name;
  std::string patterns;
};

// What a chooser was asked. Files: title, initial folder, filters, filter
// index (1-based), default name and extension, flags; folders: title,
// initial folder (set by the callback), flags; fonts: the initial font,
// the flags and the size limits; colours: the initial colour, the custom
// colours and the flags.
struct ChooserRequest {
  ChooserKind kind;
  std::string title;
  std::string initialFolder;
  std::vector<ChooserFilter> filters;
  uint32_t filterIndex = 0;
  std::string defaultName;
  std::string defaultExtension;
  uint32_t flags = 0;
  FontChoice font;
  int32_t sizeMin = 0, sizeMax = 0;
  COLORREF colour = 0;
  std::array<COLORREF, 16> customColours{};
};
// The answer: chosen false cancels. Files and folders: the path (a file's
// path as if typed in the name field, without the questions; its filter
// index kept when 0); fonts: the font; colours: the colour.
struct ChooserAnswer {
  bool chosen = false;
  std::string path;
  uint32_t filterIndex = 0;
  FontChoice font;
  COLORREF colour = 0;
};
// Returns true with the answer to skip the dialog, false to let it run.
// An empty hook lets every chooser run.
using ChooserHook = std::function<bool(const ChooserRequest& request, ChooserAnswer* answer)>;
void WinSetChooserHook(ChooserHook hook);
