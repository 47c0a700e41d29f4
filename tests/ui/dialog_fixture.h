// What the dialog and alert tests share: the real dialogs installed, the
// program's resources with a file of test templates above them, a frame
// window as owner, the virtual clock, and dialogs answered like a user.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/message_journal.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/playback/section_view_hooks.h"
#include "model/audiofiles_hooks.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"
#include "ui/bitmap_hooks.h"
#include "ui/colour_hooks.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/modal_dialog_hooks.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_layout_hooks.h"
#include "ui/wiring.h"

// An item of a 'KDLG' template built in a test.
struct TestItem {
  uint16_t id;
  DialogItemKind kind;
  Rect bounds;
  std::string text;
};

// The bytes of a 'KDLG' template: bounds, title, then the items, enabled.
inline std::vector<uint8_t> DialogTemplateBytes(const std::string& title, const std::vector<TestItem>& items) {
  std::vector<uint8_t> bytes;
  auto word = [&](int32_t value) {
    bytes.push_back(uint8_t(uint16_t(value) >> 8));
    bytes.push_back(uint8_t(value));
  };
  auto text = [&](const std::string& s) {
    bytes.push_back(uint8_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  };
  for (int32_t side : {0, 0, 200, 400}) word(side);
  text(title);
  word(int32_t(items.size()));
  for (const TestItem& item : items) {
    word(item.id);
    bytes.push_back(uint8_t(item.kind));
    bytes.push_back(kDialogItemEnabled);
    for (int16_t side : {item.bounds.top, item.bounds.left, item.bounds.bottom, item.bounds.right}) word(side);
    word(0);
    text(item.text);
  }
  return bytes;
}

// The virtual clock and a frame window that owns the dialogs, and back.
inline HWND OpenDialogFrame() {
  TimeUseVirtualClock(true);
  WinInputReset();
  const HWND frame = CreateWindowEx(0, "Static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, 0, 0, 0,
                                    nullptr);
  SetStandInFrameWindow(frame);
  return frame;
}
inline void CloseDialogFrame() {
  StopAnsweringDialogs();
  SetStandInFrameWindow(0);
  while (HWND top = GetTopWindow(0)) DestroyWindow(top);
  WinInputReset();
  TimeUseVirtualClock(false);
}

// The hook tables WireUi and the dialog tests' beep fill, kept to be put
// back: a suite leaves them as it found them for the suites after it in
// the same process.
struct DialogHookTables {
  ModalDialogHooks modalDialogs;
  UserInterfaceHooks userInterface;
  SectionViewHooks sectionView;
  WindowLayoutHooks windowLayout;
  BitmapDrawingHooks bitmapDrawing;
  SchemeLayoutHooks schemeLayout;
  UserFeedbackHooks userFeedback;
  AudioFilesHooks audioFiles;

  static DialogHookTables Current() {
    return {gModalDialogs, gUserInterface, gSectionView, gWindowLayoutHooks, gBitmapDrawing, gSchemeLayout,
            gUserFeedback, gAudioFilesHooks};
  }
  void Restore() const {
    gModalDialogs = modalDialogs;
    gUserInterface = userInterface;
    gSectionView = sectionView;
    gWindowLayoutHooks = windowLayout;
    gBitmapDrawing = bitmapDrawing;
    gSchemeLayout = schemeLayout;
    gUserFeedback = userFeedback;
    gAudioFilesHooks = audioFiles;
  }
};

class DialogFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    savedHooks_ = DialogHookTables::Current();
    WireUi();
    // A clamp beep that settings code signals sounds as the shell makes it.
    gUserFeedback.Beep = PlayBeep;
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "dialog_program"));
    tests_ = CreateResourceFile(MakeTestFolder("dialog_templates") + "/templates");
    ASSERT_NE(tests_, -1);
  }
  static void TearDownTestSuite() {
    if (tests_ != -1) TbResourceFileClose(tests_);
    tests_ = -1;
    CloseProgramResources(&program_);
    savedHooks_.Restore();
  }
  void SetUp() override {
    ASSERT_NE(tests_, -1);
    TbResourceFileUse(tests_);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    gShellOptionFlags = 0;
    MessageJournalClear();
  }
  void TearDown() override {
    CloseDialogFrame();
  }
  // Adds a test template once per suite.
  static void AddTemplate(int16_t id, const std::string& title, const std::vector<TestItem>& items) {
    TbResourceFileUse(tests_);
    const Handle present = TbResourceGetInCurrent(FourCC("KDLG"), id);
    if (present != 0) {
      TbResourceRelease(present);
      return;
    }
    AddResource(FourCC("KDLG"), id, DialogTemplateBytes(title, items));
  }
  static std::string ItemText(HWND dialog, int32_t item) {
    char text[512];
    GetDlgItemText(dialog, item, text, int32_t(sizeof text));
    return text;
  }

  static inline DialogHookTables savedHooks_{};
  static inline ResFileRef program_ = -1;
  static inline ResFileRef tests_ = -1;
  HWND frame_ = 0;
};

// A press on a dialog's help icon: `run` runs the dialog of the template,
// which is answered by pressing its help icon and then Cancel.
// The pages opened meanwhile (item, page), whether the icon was there and
// whether the dialog stayed up after the press, and what `run` returned.
struct HelpIconPress {
  std::vector<std::pair<int32_t, int32_t>> pages;
  bool iconShown = false;
  bool stayedUp = false;
  int32_t item = 0;
};
inline HelpIconPress PressHelpIcon(int32_t templateId, const std::function<int32_t()>& run) {
  static std::vector<std::pair<int32_t, int32_t>> pages;
  pages.clear();
  const UserInterfaceHooks saved = gUserInterface;
  gUserInterface.OpenHelpPage = [](int16_t item, int32_t page, uint8_t*) { pages.emplace_back(item, page); };
  HelpIconPress press;
  AnswerLiveDialog(templateId, [&press](HWND dialog) {
    press.iconShown = GetDlgItem(dialog, kDialogHelpItem) != 0;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kDialogHelpItem, BN_CLICKED), 0);
    press.stayedUp = IsWindow(dialog);
    return kItemCancel;
  });
  press.item = run();
  gUserInterface = saved;
  press.pages = pages;
  return press;
}
