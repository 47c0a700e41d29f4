// Setup > Program Names... and Setup > Favorite Controllers... open their
// dialogs from the menu; the Program Names dialog's changes are one step of
// the Edit menu's Undo.
#include <gtest/gtest.h>

#include <vector>

#include "midi/files/favourite_controllers.h"
#include "midi/files/program_names.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/app/menu_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/pascal_text.h"
#include "windows/favorite_controllers_dialog.h"
#include "windows/program_names_dialog.h"

namespace {

// Each test runs a real menu command through DispatchMenuCommandId while a scripted answer stands
// in for the user, then looks at which dialog opened, what is in the program name list and whether
// an undo step exists. The fixture supplies a one-track song and an undo store, which the tests
// share through globals. The answer has to be installed before the command is dispatched, because
// the dialog runs inside that call.
constexpr UINT kProgramNamesCommand = 1509, kFavoriteControllersCommand = 1511;

class SetupNameMenus : public MenuFixtureOver<TrackSong> {
 protected:
  void SetUp() override {
    MenuFixtureOver<TrackSong>::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeSong(1));
    gCurrentTrack->deviceType = kDeviceTypeRewire;
    gCurrentTrack->outputPort = 2;
    ASSERT_EQ(AllocUndoStore(4), noErr);
  }
  // Undo records, the name list and the controller names live in globals that outlast the fixture
  // object, so they are released here before the base fixture is torn down.
  void TearDown() override {
    StopAnsweringDialogs();
    DropUndoRecords(1, false);
    // The bound is inclusive: slot 0 and slot gUndoLevels both hold records to free.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    FreeProgramNameList(&gProgramNameList, true);
    SetCurrentProgramEntry(-1);
    if (gDefaultControllerNames != 0) TbHandleDispose(gDefaultControllerNames);
    gDefaultControllerNames = 0;
    MenuFixtureOver<TrackSong>::TearDown();
  }
};

TEST_F(SetupNameMenus, EachCommandOpensItsDialog) {
  struct Case {
    UINT command;
    int32_t dialog;
  };
  for (const Case& c : {Case{kProgramNamesCommand, kProgramNamesDialog},
                        Case{kFavoriteControllersCommand, kFavoriteControllersDialog}}) {
    // A fresh list per case, compared whole, catches a wrong dialog as well as a second one.
    std::vector<int32_t> opened;
    AnswerLiveDialogs([&](int32_t templateId, HWND) {
      opened.push_back(templateId);
      return kItemCancel;
    });
    ASSERT_TRUE(DispatchMenuCommandId(c.command));
    EXPECT_EQ(opened, std::vector<int32_t>{c.dialog}) << c.command;
  }
}

TEST_F(SetupNameMenus, ADialogAnsweredBeforeItShowsLeavesNoUndoStep) {
  AnswerDialogsWith(kItemOk);
  ASSERT_TRUE(DispatchMenuCommandId(kProgramNamesCommand));
  EXPECT_FALSE(CanUndo());
}

TEST_F(SetupNameMenus, ProgramNamesClearedWithOkComeBackWithOneUndo) {
  GetTrackDestination();
  int32_t index = -1;
  // A false result means the entry was added.
  ASSERT_FALSE(AddProgramNameEntry(0xFFFF, &index, P("Strings").data()));
  AnswerLiveDialogs([](int32_t, HWND dialog) {
    SendDlgItemMessage(dialog, kNamesClearAll, BM_CLICK, 0, 0);
    return kItemOk;
  });
  ASSERT_TRUE(DispatchMenuCommandId(kProgramNamesCommand));
  EXPECT_EQ(CountNamedEntries(), 0);
  UndoLastStep();
  ASSERT_EQ(CountNamedEntries(), 1);
  // The name is a Pascal string, so its first byte is the length: 7 for "Strings".
  EXPECT_EQ(ProgramEntries(gProgramNameList)[0].name[0], 7);
}

}  // namespace
