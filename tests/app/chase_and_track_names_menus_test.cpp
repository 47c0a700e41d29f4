// Setup > Chasing... opens the MIDI Data Chasing dialog and keeps what it
// is told on OK only; Special > Program Names to Tracks renames the
// selected tracks and one Undo gives the names back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/files/program_names.h"
#include "midi/playback/chase.h"
#include "model/device_types.h"
#include "model/program_name_lists.h"
#include "model/track_names.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/app/menu_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/pascal_text.h"
#include "tests/support/string_lists.h"
#include "windows/chase_dialog.h"

namespace {

// Sends two menu command ids to the dispatcher and checks what the program's globals hold
// afterwards. The fixture supplies a two-track song and an undo store. The chasing test answers a
// live dialog and reads gChaseOptions, while the renaming test must have a program name list and a
// track selection in place before its command runs, then walks back through the undo store.
// TearDown clears this shared state before the base fixture goes.
constexpr UINT kChasingCommand = 1507, kNamesToTracksCommand = 1315;
constexpr uint8_t kPort = 2;

std::string ShownName(const Track* track) {
  std::string name(reinterpret_cast<const char*>(track->name), kTrackNameLength);
  // For a name of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

class ChaseAndTrackNamesMenus : public MenuFixtureOver<TrackSong> {
 protected:
  void SetUp() override {
    MenuFixtureOver<TrackSong>::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeSong(2));
    for (int32_t i = 0; i < 2; ++i) {
      TrackAt(i)->deviceType = kDeviceTypeRewire;
      TrackAt(i)->outputPort = kPort;
      SetTrackName(TrackAt(i), P(i == 0 ? "Left" : "Right").data());
    }
    ASSERT_EQ(AllocUndoStore(4), noErr);
    gChaseOptions = 0;
  }
  void TearDown() override {
    StopAnsweringDialogs();
    gChaseOptions = 0;
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    FreeProgramNameList(&gProgramNameList, true);
    MenuFixtureOver<TrackSong>::TearDown();
  }
};

TEST_F(ChaseAndTrackNamesMenus, ChasingKeepsTheDialogsChoicesOnOkOnly) {
  const uint16_t programsOnPlay = uint16_t(kChaseOn | kChaseOnPlay | kChaseOptionsSet | kChasePrograms);
  struct Case {
    int32_t answer;
    uint16_t expected;
  };
  // Both cases click the same two boxes. Cancel must leave 0, while OK must store all four flags
  // of programsOnPlay.
  for (const Case& c : {Case{kItemCancel, 0}, Case{kItemOk, programsOnPlay}}) {
    gChaseOptions = 0;
    std::vector<int32_t> opened;
    // The handler captures c and opened by reference, so it must finish within this iteration; the
    // item it returns is the dialog's answer.
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      opened.push_back(templateId);
      SendDlgItemMessage(dialog, kChaseOnPlayItem, BM_CLICK, 0, 0);
      SendDlgItemMessage(dialog, kFirstChaseKindItem + 2, BM_CLICK, 0, 0);  // program changes
      return c.answer;
    });
    ASSERT_TRUE(DispatchMenuCommandId(kChasingCommand));
    EXPECT_EQ(opened, std::vector<int32_t>{kChaseDialog});
    EXPECT_EQ(gChaseOptions, c.expected) << c.answer;
  }
}

TEST_F(ChaseAndTrackNamesMenus, ProgramNamesToTracksRenamesTheSelectionAndUndoesInOneStep) {
  GetTrackDestination();
  int32_t index = -1;
  // A false result means success here, and index then gives the new entry's place.
  ASSERT_FALSE(AddProgramNameEntry(0xFFFF, &index, P("General").data()));
  ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
  // The entry's own list is released before the handle is overwritten, or it would be lost.
  TbHandleDispose(entry.names);
  entry.names = StringListOf({"Piano", "Harp"});
  TrackAt(0)->listProgram = 1;
  // Program 0 would turn this track into "Piano" if the command ignored the selection.
  TrackAt(1)->listProgram = 0;
  gTrackSelection = TrackSelection{};
  gTrackSelection.bits[0] = 0x01;  // the first track only

  ASSERT_TRUE(DispatchMenuCommandId(kNamesToTracksCommand));
  EXPECT_EQ(ShownName(TrackAt(0)), "Harp");
  EXPECT_EQ(ShownName(TrackAt(1)), "Right");
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_EQ(ShownName(TrackAt(0)), "Left");
  EXPECT_EQ(ShownName(TrackAt(1)), "Right");
}

}  // namespace
