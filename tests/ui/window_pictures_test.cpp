// Pictures of the program's look: an alert from its template with its
// parameters filled in, and a dialog that holds every kind of control the
// window layer offers, each written as a PNG while it shows. The same
// windows shown through the SDL2 backend under a private Xvfb give the same
// bytes as the headless desktop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/backend/backend.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/listview.h"
#include "platform/win/manager/paint.h"
#include "tests/support/pascal_text.h"
#include "tests/support/sdl_on_xvfb.h"
#include "tests/support/xvfb_server.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/alerts.h"

namespace {

// The alert whose two text parameters WritePictures fills with "Demo Song" and "closing".
constexpr int16_t kSaveChangesTemplate = 510;
// Only these two controls have named ids. EveryControlDialog and EveryControlProc share the others
// as plain numbers, so a changed id must be changed in both: for instance 14 is the edit that
// up-down 15 serves, and 22 to 24 are the radio buttons.
constexpr int32_t kListViewId = 20, kTabsId = 10;

// Indexed by row, then by column. The item count and the three columns set up in EveryControlProc
// must not exceed this table, as the text request indexes it without a check.
const char* const kRows[][3] = {{"Grand Piano", "1", "Port A"}, {"Strings", "2", "Port A"}, {"Drums", "10", "Port B"}};

DialogItemRecord Item(const char* className, const char* text, int32_t id, uint32_t style, RECT rect) {
  return {className, text, id, WS_CHILD | WS_VISIBLE | style, rect};
}

// Every kind of control, laid out as a settings dialog would hold them.
DialogRecord EveryControlDialog() {
  // The style has no WS_VISIBLE, so the dialog stays hidden until WritePictures calls ShowWindow.
  DialogRecord dialog{0, "Track Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {60, 60, 620, 470},
                      {}};
  // Rectangles are left, top, right, bottom: OK at {460, 372, 544, 396} is 84 wide and 24 high.
  // The three radio buttons stand together and the first carries WS_GROUP, which makes them one
  // group in which checking one clears the others.
  dialog.items = {
      Item(WC_TABCONTROL, "", kTabsId, 0, {10, 10, 550, 36}),
      Item(WC_STATIC, "Name:", 11, SS_LEFT, {16, 48, 96, 66}),
      Item(WC_EDIT, "Lead Synth", 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {100, 46, 280, 68}),
      Item(WC_STATIC, "Channel:", 13, SS_LEFT, {296, 48, 370, 66}),
      Item(WC_EDIT, "", 14, WS_BORDER | WS_TABSTOP, {374, 46, 430, 68}),
      Item(UPDOWN_CLASS, "", 15, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, {430, 46, 448, 68}),
      Item(WC_STATIC, "Instrument:", 16, SS_LEFT, {16, 82, 96, 100}),
      Item(WC_COMBOBOX, "", 17, WS_TABSTOP | CBS_DROPDOWNLIST, {100, 80, 280, 102}),
      Item(WC_BUTTON, "Mute", 18, WS_TABSTOP | BS_AUTOCHECKBOX, {296, 80, 380, 100}),
      Item(WC_BUTTON, "Solo", 19, WS_TABSTOP | BS_AUTOCHECKBOX, {384, 80, 468, 100}),
      Item(WC_LISTVIEW, "", kListViewId, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA, {16, 114, 330, 214}),
      Item(WC_LISTBOX, "", 21, WS_BORDER | WS_TABSTOP | LBS_NOTIFY, {346, 114, 544, 214}),
      Item(WC_BUTTON, "Input", 22, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, {16, 226, 110, 246}),
      Item(WC_BUTTON, "Output", 23, BS_AUTORADIOBUTTON, {116, 226, 210, 246}),
      Item(WC_BUTTON, "Both", 24, BS_AUTORADIOBUTTON, {216, 226, 310, 246}),
      Item(WC_STATIC, "Volume:", 25, SS_LEFT, {16, 262, 96, 280}),
      Item(TRACKBAR_CLASS, "", 26, WS_TABSTOP | TBS_AUTOTICKS, {100, 256, 330, 286}),
      Item(WC_STATIC, "Level:", 27, SS_LEFT, {346, 262, 400, 280}),
      Item(PROGRESS_CLASS, "", 28, PBS_SMOOTH, {404, 262, 544, 280}),
      Item(WC_EDIT, "Notes about this track.\r\nA second line.", 29,
           WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN, {16, 298, 544, 360}),
      Item(WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, {368, 372, 452, 396}),
      Item(WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, {460, 372, 544, 396}),
  };
  return dialog;
}

// Fills the controls on WM_INITDIALOG and later supplies the list view's text on request: with
// LVS_OWNERDATA the list stores no rows and asks for each cell as it draws.
intptr_t EveryControlProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Other controls send WM_NOTIFY too, so both the sender and the code are checked before lParam
    // is read as the larger NMLVDISPINFO.
    if (header->idFrom != uintptr_t(kListViewId) || header->code != LVN_GETDISPINFO) return 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
    const char* text = kRows[info->item.iItem][info->item.iSubItem];
    // The text goes into the buffer the list view supplies, cut to cchTextMax with its terminating
    // zero.
    std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s", text);
    return 1;
  }
  if (message != WM_INITDIALOG) return 0;
  int32_t tabs = 0;
  for (const char* tab : {"General", "MIDI", "Audio"}) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<char*>(tab), 0, 0, 0};
    SendDlgItemMessage(dialog, kTabsId, TCM_INSERTITEM, WPARAM(tabs++), LPARAM(&item));
  }
  // The buddy comes first: with UDS_SETBUDDYINT the up-down writes its position into that window,
  // which is how the empty edit 14 comes to show 3. The range is set before the position so that 3
  // already lies within 1 to 16.
  SendDlgItemMessage(dialog, 15, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, 14)), 0);
  SendDlgItemMessage(dialog, 15, UDM_SETRANGE32, 1, 16);
  SendDlgItemMessage(dialog, 15, UDM_SETPOS32, 0, 3);
  for (const char* entry : {"Grand Piano", "Strings", "Drums"}) {
    SendDlgItemMessage(dialog, 17, CB_ADDSTRING, 0, LPARAM(entry));
    SendDlgItemMessage(dialog, 21, LB_ADDSTRING, 0, LPARAM(entry));
  }
  SendDlgItemMessage(dialog, 17, CB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, 21, LB_SETCURSEL, 1, 0);
  CheckDlgButton(dialog, 18, BST_CHECKED);
  // Checks 23, "Output", and clears the rest of 22 to 24.
  CheckRadioButton(dialog, 22, 24, 23);
  const char* columns[] = {"Track", "Channel", "Port"};
  for (int32_t i = 0; i < 3; ++i) {
    // The widths add up to 140 + 80 + 80 = 300, which fits the list view's 314 (16 to 330).
    LVCOLUMN column{LVCF_WIDTH | LVCF_TEXT, 0, i == 0 ? 140 : 80, const_cast<char*>(columns[i]), 0, 0, 0, 0};
    SendDlgItemMessage(dialog, kListViewId, LVM_INSERTCOLUMN, WPARAM(i), LPARAM(&column));
  }
  // For an owner-data list the count is all it learns of its rows; 3 matches kRows.
  SendDlgItemMessage(dialog, kListViewId, LVM_SETITEMCOUNT, 3, 0);
  // The range is packed with the minimum in the low word and the maximum in the high word.
  SendDlgItemMessage(dialog, 26, TBM_SETRANGE, 1, MAKELPARAM(0, 127));
  SendDlgItemMessage(dialog, 26, TBM_SETPOS, 1, 100);
  SendDlgItemMessage(dialog, 28, PBM_SETPOS, 60, 0);
  return 0;
}

class WindowPictures : public DialogFixture {
 protected:
  // The backend stops last, after the fixture's own teardown, and also when a failed assertion
  // ended the test early.
  void TearDown() override {
    DialogFixture::TearDown();
    WinBackendStop();
  }

  // Writes both pictures into the folder: the alert as the hook sees it
  // once it has drawn, and the dialog of every control once shown.
  static void WritePictures(const std::string& folder) {
    // The same clock for both backends: carets and timers stand alike.
    TimeUseVirtualClock(false);
    // The second call finds the virtual clock still on from the first, since nothing here turns it
    // off at the end; hence off and then on.
    TimeUseVirtualClock(true);
    SetAlertParams(P("Demo Song").data(), P("closing").data(), nullptr, nullptr);
    // Stays false if the hook never runs, so a missing alert fails the test as well as a failed
    // write.
    bool written = false;
    // The hook refers to locals of this function, so StopAnsweringDialogs has to run before they
    // go out of scope.
    AnswerLiveDialogs([&](int32_t, HWND alert) {
      written = WinWritePng(alert, (folder + "/alert.png").c_str());
      return IDCANCEL;
    });
    EXPECT_EQ(ShowAlert(kSaveChangesTemplate, 0), IDCANCEL);
    EXPECT_TRUE(written);
    StopAnsweringDialogs();

    const HWND dialog = CreateDialogIndirectParam(0, EveryControlDialog(), 0, EveryControlProc, 0);
    // A fatal failure here only leaves WritePictures; the test wraps its calls in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(dialog, 0u);
    ShowWindow(dialog, SW_SHOW);
    // Painting arrives as messages, so the queue is emptied before the picture is taken.
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    EXPECT_TRUE(WinWritePng(dialog, (folder + "/dialog.png").c_str()));
    DestroyWindow(dialog);
  }
};

TEST_F(WindowPictures, AlertAndEveryControlLookTheSameHeadlessAndOnScreen) {
  // The headless pictures must come first, because once the SDL2 backend is started it stays until
  // TearDown.
  const std::string headless = MakeTestFolder("pictures_headless");
  ASSERT_NO_FATAL_FAILURE(WritePictures(headless));
  // KESTEL_PICTURES_DIR names a folder to keep the pictures in (the
  // README's pictures in screenshots/ are made so).
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  for (const char* name : {"/alert.png", "/dialog.png"}) {
    const std::string bytes = ReadFileBytes(headless + name);
    // An empty or short file fails here too, as compare then sees fewer than four bytes.
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << name;
    // Done before the Xvfb check, so the pictures can be kept on a machine without it.
    if (keep != nullptr) WriteFileBytes(std::string(keep) + name, bytes);
  }

  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(StartSdlOnPrivateXServer());
  const std::string shown = MakeTestFolder("pictures_sdl");
  ASSERT_NO_FATAL_FAILURE(WritePictures(shown));
  for (const char* name : {"/alert.png", "/dialog.png"}) {
    const std::string bytes = ReadFileBytes(shown + name);
    EXPECT_FALSE(bytes.empty()) << name;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole PNG files.
    EXPECT_TRUE(bytes == ReadFileBytes(headless + name)) << name;
  }
}

}  // namespace
