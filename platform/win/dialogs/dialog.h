// Dialogs: templates held in memory, modeless and modal dialogs with the
// dialog manager's keyboard interface, the item helpers, and message boxes.
// A dialog is a pop-up of the "#32770" class owned by its owner window;
// its items are child windows created by class name in template order,
// which is also their Tab order. Its procedure and DWLP_USER sit in
// pointer-sized window words at their published offsets. Tests answer
// modal dialogs and message boxes through the modal hook instead of
// running their loops.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/resource_records.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/win_messages.h"

using DLGPROC = intptr_t (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Messages and codes of the dialog manager.
constexpr UINT WM_GETDLGCODE = 0x0087, WM_INITDIALOG = 0x0110, WM_NEXTDLGCTL = 0x0028, DM_GETDEFID = WM_USER + 0,
               DM_SETDEFID = WM_USER + 1;
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
                  DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
                  DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;
constexpr uint16_t DC_HASDEFID = 0x534B;

// Dialog and item styles the dialog manager and the template conversion use
// (the controls' own styles and messages come with the controls).
constexpr uint32_t DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_NOFAILCREATE = 0x10, DS_CENTER = 0x0800,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
constexpr uint32_t SS_ICON = 0x3, SS_BITMAP = 0xE;
// The system's icons, which an SS_ICON static names by number in its text
// ("#-1") and an icon item of a template by a negative resource id.
constexpr int32_t kSystemIconExclamation = -1, kSystemIconInformation = -2, kSystemIconStop = -3,
                  kSystemIconQuestion = -4;

// Window words of a dialog.
constexpr int32_t DWLP_MSGRESULT = 0, DWLP_DLGPROC = int32_t(sizeof(LRESULT)),
                  DWLP_USER = int32_t(sizeof(LRESULT) + sizeof(DLGPROC));

// Command ids of the standard buttons, and what MessageBox returns.
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
constexpr int32_t IDC_STATIC = -1;
// MessageBox button sets, with their published values.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
               MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
               MB_ICONERROR = 0x10, MB_ICONWARNING = 0x30, MB_SYSTEMMODAL = 0x1000;

// A dialog template of our own: rectangles in the owner's client
// coordinates for the dialog (screen coordinates without an owner) and in
// the dialog's client coordinates for its items.
struct DialogItemRecord {
  std::string className;
  std::string text;
  int32_t id;
  uint32_t style;
  RECT rect;
};
struct DialogRecord {
  int32_t templateId;  // the resource the template came from, 0 for one built in code
  std::string title;
  uint32_t style;
  RECT rect;
  std::vector<DialogItemRecord> items;
};

// The template of a parsed 'KDLG' resource: buttons, check boxes and radio
// buttons become "Button" items, editable text "Edit", the rest "Static";
// the default item becomes the default push button and items without the
// enabled flag start disabled.
DialogRecord DialogRecordFromTemplate(const DialogTemplate& parsed, int32_t templateId);

// Creates the dialog, sends WM_INITDIALOG with the parameter and, when that
// returns nonzero, gives the focus to the first Tab stop. A template with
// WS_CHILD makes a child of the owner placed in its client area. An item whose
// class does not exist fails the creation unless the style has
// DS_NOFAILCREATE.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param);
// Runs the dialog modally: the owner is disabled until it ends, the loop
// returns EndDialog's result (-1 when the dialog cannot be created) and a
// WM_QUIT it takes is posted again after the dialog is gone.
intptr_t DialogBoxIndirectParam(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
// DialogBoxIndirectParam with the 'KDLG' resource of the id from the
// resource chain. The hook is asked by the id before the resource is read;
// a missing or damaged template gives -1.
intptr_t DialogBoxParam(HINSTANCE instance, int32_t templateId, HWND owner, DLGPROC proc, LPARAM param);
// Ends the dialog's loop with the result; a modeless dialog is hidden.
bool EndDialog(HWND dialog, intptr_t result);
// The dialog class's procedure: calls the dialog procedure first and
// answers what it leaves.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int32_t id);
int32_t GetDlgCtrlID(HWND item);
bool SetDlgItemText(HWND dialog, int32_t id, const char* text);
UINT GetDlgItemText(HWND dialog, int32_t id, char* text, int32_t capacity);
bool SetDlgItemInt(HWND dialog, int32_t id, UINT value, bool isSigned);
// Parses the item's text as a decimal number (optionally signed); *ok
// tells whether it was one that fits.
UINT GetDlgItemInt(HWND dialog, int32_t id, bool* ok, bool isSigned);
bool CheckDlgButton(HWND dialog, int32_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int32_t id);
// Checks the button `check` and unchecks the other buttons of first..last.
bool CheckRadioButton(HWND dialog, int32_t first, int32_t last, int32_t check);
LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam);
// The next (or previous) visible, enabled WS_TABSTOP item after the given
// one, wrapping round; the first when the given one is 0.
HWND GetNextDlgTabItem(HWND dialog, HWND item, bool previous);
// Handles a message for the dialog or its items: Tab and Shift+Tab move the
// focus among the Tab stops, Enter sends the default button's command
// (IDOK when there is none), Escape IDCANCEL, unless the focused item asks
// for those keys through WM_GETDLGCODE; everything else is translated and
// dispatched. True when the message was the dialog's.
bool IsDialogMessage(HWND dialog, MSG* message);

// A modal dialog with the text and the buttons of the type's button set;
// returns the id of the button chosen. Escape answers IDCANCEL when there
// is a Cancel button and IDOK for MB_OK.
int32_t MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// What the modal hook is asked: a dialog's template id, or (template id 0)
// a message box's text, caption and type.
struct ModalRequest {
  int32_t templateId;
  const char* text;
  const char* caption;
  UINT type;
};
// Returns true with the answer to skip the loop, false to let the dialog run
// (tests then drive it with scripted input). An empty hook lets every
// dialog run.
using ModalHook = std::function<bool(const ModalRequest& request, intptr_t* answer)>;
void WinSetModalHook(ModalHook hook);
