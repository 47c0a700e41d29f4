// The Record Loop window on the headless window layer with the program's
// own template and window procedures: loop recording shows it with the
// passes left, its buttons play or mute the take, clear it, and mute the
// recording, and the Window menu's item follows it.
#include "windows/record_loop_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/menu_bar.h"
#include "app/wiring.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/recording/recording_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/section_flags.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "tests/app/menu_fixture.h"
#include "tests/model/track_song_fixture.h"
#include "ui/window_records.h"

namespace {

class RecordLoopWindow : public MenuFixtureOver<TrackSong> {
 protected:
  void SetUp() override {
    MenuFixtureOver<TrackSong>::SetUp();
    WireApp();
    ASSERT_NO_FATAL_FAILURE(MakeSong(3));
    savedCriteria_ = gRecordCriteria.load();
    OSErr status = -1;
    dialog_ = CreateRecordLoopWindow(&status);
    ASSERT_EQ(status, noErr);
    ASSERT_NE(dialog_, 0u);
    // Three takes: tracks 0 and 2 hold a note each, track 1 nothing.
    for (int32_t index : {0, 2}) {
      SetCurrentTrackIndex(index);
      ASSERT_EQ(CreateTrackEventList(), noErr);
      ASSERT_EQ(InsertShortEvent(100 + index, kEventKindNote, 0, 60, 100), noErr);
    }
    gTakeList = TakeList{3, 0, {0, 1, 2}};
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    gRecordLoopWindow = nullptr;
    gTakeList = TakeList{};
    gRecordCriteria = savedCriteria_;
    MenuFixtureOver<TrackSong>::TearDown();
  }

  std::string Text(int32_t item) const {
    char text[64] = {};
    GetDlgItemText(dialog_, item, text, int32_t(sizeof text));
    return text;
  }
  bool Usable(int32_t item) const { return IsWindowEnabled(GetDlgItem(dialog_, item)); }
  // A press on a button, through the window's own procedure.
  void Press(int32_t item) { SendMessage(dialog_, WM_COMMAND, WPARAM(item), LPARAM(GetDlgItem(dialog_, item))); }

  HWND dialog_ = 0;
  int32_t savedCriteria_ = 0;
};

TEST_F(RecordLoopWindow, ShownByTheRecordingWithThePassesLeftAndHiddenWithItsMenuItem) {
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_FALSE(Enabled(kMenuWindows, kWindowsMenuRecordLoopItem));
  gTakeList.index = 1;
  gRecordingHooks.ShowRecordLoopWindow();
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_TRUE(Enabled(kMenuWindows, kWindowsMenuRecordLoopItem));
  EXPECT_EQ(Text(kRecordLoopPassesLeft), "2");  // three takes, the second recording
  // The empty take has nothing to play, mute or clear.
  EXPECT_FALSE(Usable(kRecordLoopMuteTake));
  EXPECT_FALSE(Usable(kRecordLoopDeleteTake));
  gTakeList.index = 2;
  gRecordingHooks.UpdateRecordLoopCount();
  EXPECT_EQ(Text(kRecordLoopPassesLeft), "1");
  EXPECT_TRUE(Usable(kRecordLoopMuteTake));
  EXPECT_TRUE(Usable(kRecordLoopDeleteTake));

  gRecordingHooks.HideRecordLoopWindow();
  EXPECT_FALSE(IsWindowVisible(dialog_));
  EXPECT_FALSE(Enabled(kMenuWindows, kWindowsMenuRecordLoopItem));
}

TEST_F(RecordLoopWindow, TheButtonsMuteTheTakeClearItAndMuteTheRecording) {
  gRecordingHooks.ShowRecordLoopWindow();
  Track* take = GetTrackByIndex(0);
  ASSERT_EQ(take->playFlags & kTrackMute, 0);
  EXPECT_EQ(Text(kRecordLoopMuteTake), "Mute");
  Press(kRecordLoopMuteTake);
  EXPECT_NE(take->playFlags & kTrackMute, 0);
  EXPECT_EQ(Text(kRecordLoopMuteTake), "Play");
  Press(kRecordLoopMuteTake);
  EXPECT_EQ(take->playFlags & kTrackMute, 0);

  // Clearing the first take leaves its end record only, makes the last take
  // the current one and keeps the other takes' events.
  SetCurrentTrackIndex(1);
  Press(kRecordLoopDeleteTake);
  EXPECT_EQ(TbHandleSize(GetTrackByIndex(0)->eventList), kEventEndRecordSize);
  const int32_t cachedBytes = GetTrackByIndex(0)->eventBytes;  // a packed field
  EXPECT_EQ(cachedBytes, kEventEndRecordSize);
  EXPECT_GT(TbHandleSize(GetTrackByIndex(2)->eventList), kEventEndRecordSize);
  EXPECT_EQ(gTakeList.index, 2);
  EXPECT_EQ(GetCurrentTrackIndex(), 1);
  EXPECT_EQ(Text(kRecordLoopPassesLeft), "1");

  gRecordCriteria &= ~kRecordMuted;
  Press(kRecordLoopMuteRecording);
  EXPECT_NE(gRecordCriteria.load() & kRecordMuted, 0);
  EXPECT_EQ(Text(kRecordLoopMuteRecording), "Resume Recording");
  Press(kRecordLoopMuteRecording);
  EXPECT_EQ(gRecordCriteria.load() & kRecordMuted, 0);
  EXPECT_EQ(Text(kRecordLoopMuteRecording), "Mute Recording");
}

}  // namespace
