// The Error dialog and the program's messages, shown through the window
// layer and read back from its message journal, and the busy cursor that
// long loops animate.
#include "ui/toolkit/app_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/standin_app.h"
#include "core/ui_hooks.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/window.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/journal_texts.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "ui/toolkit/busy_cursor.h"
#include "ui/toolkit/modal_dialog_hooks.h"
#include "ui/toolkit/modal_loops.h"

namespace {

// What the user interface fills gModalDialogs.RunModalDialog with, reduced
// to the window layer's dialog loop owned by the frame, with the modal flag
// framing it: the stand-in opens no window.
int32_t RunDialogOfTheWindowLayer(int16_t templateId, DialogProc proc, DialogContext* context) {
  const int32_t savedModal = gModalActive;
  gModalActive = 1;
  if (context != nullptr) context->templateId = templateId;
  const intptr_t item =
      DialogBoxParam(0, templateId, gProgram.GetFrameWindow(), proc, reinterpret_cast<LPARAM>(context));
  gModalActive = savedModal;
  return int32_t(item);
}

std::vector<uint32_t> BeepLengths() {
  std::vector<uint32_t> lengths;
  for (const BeepRecord& beep : BeepJournalRead()) lengths.push_back(beep.milliseconds);
  return lengths;
}

// ---------------------------------------------------------------------------
// Messages, with the program's own resources open.

class Messages : public ::testing::Test {
 protected:
  // The program's resources open with the first test of the suite.
  static void TearDownTestSuite() { CloseProgramResources(&file_); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&file_, "core_helpers_resources"));
    MessageJournalClear();
    BeepJournalClear();
    gModalActive = 0;
    gAlertFlags = 0;
    AnswerDialogsWith(kItemOk);
    savedRunModalDialog_ = gModalDialogs.RunModalDialog;
    gModalDialogs.RunModalDialog = RunDialogOfTheWindowLayer;
    SetProcessExitRoutine(RecordExit);
    exitCode_ = -1;
    gQuitRequested = 0;
  }
  void TearDown() override {
    StopAnsweringDialogs();
    gModalDialogs.RunModalDialog = savedRunModalDialog_;
    SetProcessExitRoutine(nullptr);
    gAlertFlags = 0;
  }
  static void RecordExit(int code) { exitCode_ = code; }
  decltype(gModalDialogs.RunModalDialog) savedRunModalDialog_ = nullptr;
  static ResFileRef file_;
  static int exitCode_;
};
ResFileRef Messages::file_ = -1;
int Messages::exitCode_ = -1;

TEST_F(Messages, IndexedStringsFromTheProgramsLists) {
  Str255 buffer;
  EXPECT_EQ(Text(GetMiscString(73, buffer)), "Fatal resource not found Error!");
  // AppendIndexedString appends; a missing entry appends nothing.
  AppendIndexedString(kErrStringList, 11, buffer);
  EXPECT_EQ(Text(buffer), "Fatal resource not found Error!Sorry, not enough memory to Undo.");
  AppendIndexedString(kErrStringList, 30000, buffer);
  AppendIndexedString(999, 0, buffer);
  EXPECT_EQ(buffer[0], 64);
  // The length saturates at 255.
  for (int i = 0; i < 10; ++i) AppendIndexedString(kErrStringList, 14, buffer);
  EXPECT_EQ(buffer[0], 255);
}

TEST_F(Messages, ShowAppMessageShowsTheErrEntry) {
  ShowAppMessage(11);
  ShowAppMessage(14);
  EXPECT_EQ(JournalTexts(),
            (std::vector<std::string>{"Sorry, not enough memory to Undo.",
                                      "This Data file is too old. Try using the old version to Export, then Import."}));
  EXPECT_EQ(gModalActive, 0);
}

TEST_F(Messages, MessageWithCodeAndMemoryAlert) {
  ShowMessageWithCode(-43, P("Oops").data());
  EXPECT_EQ(Text(gPascalScratch), "Oops    -43");
  // The message may itself be the shared buffer.
  ShowMessageWithCode(7, gPascalScratch);
  gMemoryErrorPending = 0;
  ShowMemoryAlert(-108);
  EXPECT_EQ(gMemoryErrorPending, 1);
  EXPECT_EQ(JournalTexts(),
            (std::vector<std::string>{"Oops    -43", "Oops    -43    7", " Insufficient Memory    -108"}));
}

// What the dialog saw while it was up.
struct DialogView {
  int calls = 0;
  int32_t templateId = 0;
  std::string text;
  int32_t modal = 0;
  uint8_t alertFlags = 0;
  int32_t nestedResult = -1;
};
DialogView gView;

std::string ItemText(HWND dialog, int32_t item) {
  char text[256];
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

TEST_F(Messages, ErrorTextNeverStacksASecondDialog) {
  gView = DialogView();
  AnswerLiveDialogs([](int32_t templateId, HWND dialog) {
    ++gView.calls;
    gView.templateId = templateId;
    gView.text = ItemText(dialog, kErrorDialogMessageItem);
    gView.modal = gModalActive;
    gView.alertFlags = gAlertFlags;
    const auto* context = reinterpret_cast<const DialogContext*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    EXPECT_EQ(context->templateId, double(templateId));
    gView.nestedResult = ShowErrorText(P("second").data());
    return kItemCancel;
  });
  EXPECT_EQ(ShowErrorText(P("first").data()), kItemCancel);
  EXPECT_EQ(gView.calls, 1);
  EXPECT_EQ(gView.templateId, kErrorDialogTemplate);
  EXPECT_EQ(gView.text, "first");
  EXPECT_EQ(gView.modal, kModalErrorDialog);
  EXPECT_EQ(gView.nestedResult, 0);
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(BeepLengths(), (std::vector<uint32_t>{80}));
  EXPECT_EQ(gModalActive, 0);
}

TEST_F(Messages, NoPumpFlagIsSetWhileAMessageShowsAndRestoredAfter) {
  WinSetModalHook([](const ModalRequest&, intptr_t* answer) {
    gView.alertFlags = gAlertFlags;
    *answer = kItemOk;
    return true;
  });
  const struct {
    uint8_t entry;
    uint8_t during;
  } cases[] = {
      {0x00, 0x40},  // set while showing
      {0x40, 0x40},  // already set: no pump, stays set
      {0x80, 0x80},  // the keep-clear mark: cleared while showing
      {0xC0, 0x80},
      {0x05, 0x45},  // other bits untouched
  };
  for (const auto& c : cases) {
    gAlertFlags = c.entry;
    gView.alertFlags = 0xFF;
    EXPECT_EQ(ShowErrorText(P("x").data()), kItemOk);
    EXPECT_EQ(gView.alertFlags, c.during) << int(c.entry);
    EXPECT_EQ(gAlertFlags, c.entry) << int(c.entry);
  }
}

TEST_F(Messages, FatalMessagesShowThenEndTheProcess) {
  ShowFatalResourceError(1);
  EXPECT_EQ(exitCode_, 1);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(gAlertFlags & kAlertNoPump, kAlertNoPump);

  exitCode_ = -1;
  ShowFatalMemoryError(-108);
  EXPECT_EQ(exitCode_, 1);
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{"Fatal resource not found Error!    1",
                                                      "Fatal out of memory Error!    -108"}));
}

// Until the user interface wires gModalDialogs, the Error dialog opens no
// window: it answers as if cancelled at once, and the journal still keeps
// what it would have shown.
TEST(ModalDialogStandIn, OpensNoWindow) {
  int32_t dialogsAsked = 0;
  CountDialogsMade(&dialogsAsked);
  MessageJournalClear();
  gModalActive = 0;
  gAlertFlags = kAlertNoPump;
  DialogContext context{};
  EXPECT_EQ(gModalDialogs.RunModalDialog(3000, nullptr, &context), kItemCancel);
  EXPECT_EQ(context.templateId, 3000);
  EXPECT_EQ(ShowErrorText(P("Disk full").data()), kItemCancel);
  EXPECT_EQ(dialogsAsked, 0);
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"Disk full"});
  StopAnsweringDialogs();
  gAlertFlags = 0;
}

// ---------------------------------------------------------------------------
// Busy cursor.

TEST(BusyCursor, StepsEveryTenTicks) {
  TimeUseVirtualClock(true);
  gBusyCursorStep = 0;
  AdvanceBusyCursor();
  EXPECT_EQ(gBusyCursorStep, 1);
  EXPECT_EQ(gBusyCursorDue, 10u);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
  TimeAdvanceVirtual(10 * 1000000 / 60 + 1);  // tick 10: not yet past
  AnimateBusyCursor();
  EXPECT_EQ(gBusyCursorStep, 1);
  TimeAdvanceVirtual(1000000 / 60 + 1);  // tick 11
  AnimateBusyCursor();
  EXPECT_EQ(gBusyCursorStep, 2);
  EXPECT_EQ(gBusyCursorDue, 21u);

  gBusyCursorStep = 32767;  // the counter wraps without harm
  AdvanceBusyCursor();
  EXPECT_EQ(gBusyCursorStep, -32768);
  AdvanceBusyCursor();
  EXPECT_EQ(gBusyCursorStep, -32767);
  TimeUseVirtualClock(false);
}

}  // namespace
