// "Mix or Render Audio Tracks" (594) and "Freeze Tracks" (597) answered
// like a user: what each control shows when the dialog opens from the kept
// choices, the processor count and the track's group, "Mix" following
// "Render Mixer Channels", and the MP3 entry that looks for the encoder library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/render/render_job.h"
#include "audiofiles/mp3_encoder.h"
#include "audio/graph/worker_threads.h"
#include "core/win32_helpers.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/paint.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/feedback_answers.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/render_dialog.h"
#include "ui/dialog_items.h"

namespace {

std::string ComboText(HWND dialog, int32_t item, int32_t index) {
  char text[128] = {};
  SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
  return text;
}
int32_t ComboCount(HWND dialog, int32_t item) { return int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0)); }
bool Enabled(HWND dialog, int32_t item) { return IsWindowEnabled(GetDlgItem(dialog, item)); }
std::string ItemText(HWND dialog, int32_t item) {
  char text[128] = {};
  GetDlgItemText(dialog, item, text, int32_t(sizeof text));
  return text;
}

class RenderDialog : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "render_dialog_program"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(3);
    frame_ = OpenDialogFrame();
    gModalActive = 0;
    savedProcessors_ = gProcessorCount;
    savedChoices_ = gRenderChoices;
    gMixCoreCount = 0;
  }
  void TearDown() override {
    CloseDialogFrame();
    gProcessorCount = savedProcessors_;
    gRenderChoices = savedChoices_;
    gMixCoreCount = 0;
    TrackSong::TearDown();
  }
  // Opens the dialog, lets the check look at it, then cancels it.
  void Inspect(int16_t templateId, const std::function<void(HWND)>& check) {
    bool seen = false;
    AnswerLiveDialog(templateId, [&](HWND dialog) {
      seen = true;
      check(dialog);
      return int32_t(kRenderItemCancel);
    });
    RunRenderDialog(templateId);
    EXPECT_TRUE(seen);
  }

  static inline int16_t program_ = -1;
  HWND frame_ = 0;
  uint16_t savedProcessors_ = 0;
  RenderDialogChoices savedChoices_{};
};

struct SetupCase {
  const char* name;
  int16_t templateId;
  uint16_t processors;
  uint8_t cores;  // gMixCoreCount before the dialog
  RenderDialogChoices choices;
  int32_t packet, rate, bits, quality, destination;  // the selections shown (-1: no such item)
  bool multiCoreEnabled, multiCoreChecked, untilSilence;
};

TEST_F(RenderDialog, OpensWithTheKeptChoices) {
  const SetupCase cases[] = {
      // Nothing chosen yet: 256 frames (no device to ask), the first rate,
      // 16 bits, Best, "To File".
      {"fresh mix", kRenderDialog, 4, 0, {kRenderToFile, -1, -1, 0, 0, 0}, 3, 0, 0, 0, 2, true, false, false},
      // One processor: no multi-core, whatever was chosen before.
      {"one processor", kRenderDialog, 1, 2, {kRenderToFile, -1, -1, 0, 0, 0}, 3, 0, 0, 0, 2, false, false, false},
      // Kept: "To Track and File", 24 bits, packet 2048, 96 kHz, Fastest,
      // multi-core on, Mix Until Silence on.
      {"kept mix", kRenderDialog, 8, 8, {0x12, 9, 2, 4, 0, 1}, 9, 3, 1, 2, 1, true, true, true},
      // An index out of range falls back to the first choice.
      {"bad bits", kRenderDialog, 2, 0, {0x73, 0, 1, 2, 0, 0}, 0, 1, 0, 1, 2, true, false, false},
      {"freeze", kFreezeDialog, 2, 0, {0x23, 5, 1, 2, 0, 0}, 5, 1, 2, 1, -1, true, false, false},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name);
    gProcessorCount = c.processors;
    gMixCoreCount = c.cores;
    gRenderChoices = c.choices;
    Inspect(c.templateId, [&](HWND dialog) {
      EXPECT_EQ(ComboCount(dialog, kRenderItemPacket), kRenderPacketChoiceCount);
      EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemPacket), c.packet);
      EXPECT_EQ(ComboText(dialog, kRenderItemPacket, 9), "2048");
      EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemRate), c.rate);
      EXPECT_EQ(ComboText(dialog, kRenderItemRate, 1), "48kHz");
      EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemBits), c.bits);
      EXPECT_EQ(ComboText(dialog, kRenderItemBits, 2), "32");
      EXPECT_EQ(SendDlgItemMessage(dialog, kRenderItemQuality, TBM_GETPOS, 0, 0), c.quality);
      EXPECT_EQ(SendDlgItemMessage(dialog, kRenderItemQuality, TBM_GETRANGEMAX, 0, 0), 2);
      EXPECT_EQ(Enabled(dialog, kRenderItemMultiCore), c.multiCoreEnabled);
      EXPECT_EQ(GetDialogCheck(dialog, kRenderItemMultiCore) != 0, c.multiCoreChecked);
      if (c.templateId == kRenderDialog) {
        EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemDestination), c.destination);
        ASSERT_EQ(ComboCount(dialog, kRenderItemDestination), 4);
        EXPECT_EQ(ComboText(dialog, kRenderItemDestination, 0), "To Track");
        EXPECT_EQ(ComboText(dialog, kRenderItemDestination, 3), "Locate MP3 Library...");
        EXPECT_EQ(GetDialogCheck(dialog, kRenderItemUntilSilence) != 0, c.untilSilence);
        EXPECT_EQ(ItemText(dialog, kRenderItemStart), "Mix");
        EXPECT_EQ(ItemText(dialog, kRenderItemRender), "Render");
        // KESTEL_PICTURES_DIR names a folder to keep the dialog's picture in
        // (the README's is made so).
        if (const char* keep = std::getenv("KESTEL_PICTURES_DIR"); keep != nullptr && c.untilSilence)
          EXPECT_TRUE(WinWritePng(dialog, (std::string(keep) + "/mix-dialog.png").c_str()));
      } else {
        EXPECT_EQ(GetDlgItem(dialog, kRenderItemDestination), HWND(0));
        EXPECT_EQ(GetDlgItem(dialog, kRenderItemRender), HWND(0));
        EXPECT_EQ(ItemText(dialog, kRenderItemStart), "Freeze");
        EXPECT_EQ(ItemText(dialog, kRenderItemMultiCore), "Multicore rendering");
      }
    });
  }
}

TEST_F(RenderDialog, MixFollowsRenderMixerChannels) {
  Inspect(kRenderDialog, [](HWND dialog) {
    EXPECT_TRUE(Enabled(dialog, kRenderItemStart));
    for (bool checked : {true, false, true}) {
      SendMessage(GetDlgItem(dialog, kRenderItemMixerChannels), BM_CLICK, 0, 0);
      EXPECT_EQ(GetDialogCheck(dialog, kRenderItemMixerChannels) != 0, checked);
      EXPECT_EQ(Enabled(dialog, kRenderItemStart), !checked);
      EXPECT_TRUE(Enabled(dialog, kRenderItemRender));
    }
  });
}

// The fourth entry looks for the encoder library: found, it becomes the
// MP3 destination and stays chosen; missing, the choice goes back to the
// first entry.
TEST_F(RenderDialog, LocatingTheMp3LibraryKeepsTheEntryOnlyWhenFound) {
  gRenderChoices.destinationAndBits = kRenderToFile;
  const bool found = LoadMp3Encoder();
  Inspect(kRenderDialog, [found](HWND dialog) {
    SetDialogPopupIndex(dialog, kRenderItemDestination, 3);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kRenderItemDestination, CBN_SELCHANGE),
                LPARAM(GetDlgItem(dialog, kRenderItemDestination)));
    EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemDestination), found ? 3 : 0);
    EXPECT_EQ(ComboText(dialog, kRenderItemDestination, 3), found ? "To MP3 File" : "Locate MP3 Library...");
  });
}

// Group Freeze is offered for a group of several tracks whose last is above
// track 1, and shows its kept state.
TEST_F(RenderDialog, GroupFreezeFollowsTheCurrentTracksGroup) {
  struct GroupCase {
    const char* name;
    uint8_t groups[3];
    int32_t current;
    uint8_t kept;
    bool enabled;
  } cases[] = {
      {"no group", {0, 0, 0}, 0, 0, false},
      {"group of tracks 0 to 2", {1, 1, 1}, 0, 1, true},
      {"group of tracks 0 and 1 only", {1, 1, 0}, 1, 0, false},
      {"group of tracks 1 and 2", {0, 2, 2}, 2, 1, true},
      {"the current track alone in its group", {0, 2, 3}, 2, 0, false},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < 3; ++i) TrackAt(i)->group = c.groups[i];
    SetCurrentTrackIndex(c.current);
    gRenderChoices.groupFreeze = c.kept;
    Inspect(kFreezeDialog, [&](HWND dialog) {
      EXPECT_EQ(Enabled(dialog, kRenderItemGroupFreeze), c.enabled);
      EXPECT_EQ(GetDialogCheck(dialog, kRenderItemGroupFreeze), c.kept);
    });
  }
}

// "Mix" takes the choices into the render and keeps them for the next
// use; with no track to mix the render ends with "Nothing Selected!".
TEST_F(RenderDialog, StartingKeepsTheChoices) {
  gProcessorCount = 4;
  gRenderChoices = {kRenderToFile, -1, -1, 0, 0, 0};
  std::vector<int32_t> shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    shown.push_back(templateId);
    if (templateId != kRenderDialog) return int32_t(kItemOk);
    SetDialogPopupIndex(dialog, kRenderItemPacket, 9);
    SetDialogPopupIndex(dialog, kRenderItemRate, 3);
    SetDialogPopupIndex(dialog, kRenderItemBits, 1);
    SetDialogPopupIndex(dialog, kRenderItemDestination, 1);
    SendDlgItemMessage(dialog, kRenderItemQuality, TBM_SETPOS, 1, 2);
    SetDialogCheck(dialog, kRenderItemMultiCore, 1);
    SetDialogCheck(dialog, kRenderItemUntilSilence, 1);
    return int32_t(kRenderItemStart);
  });
  RecordReports();
  MessageJournalClear();
  RunRenderDialog(kRenderDialog);
  StopRecordingReports();
  // The dialog, then the render's report.
  EXPECT_EQ(shown, std::vector<int32_t>{kRenderDialog});
  ASSERT_EQ(MessageJournalEntries().size(), 1u);
  EXPECT_EQ(MessageJournalEntries()[0].text, "Nothing Selected!");
  EXPECT_EQ(gRenderBlockFrames, 2048);
  EXPECT_EQ(gRenderDriver.sampleRate, 96000.0f);
  EXPECT_EQ(gRenderDriver.sampleBits, 24);
  EXPECT_EQ(gMixCoreCount, 4);
  const RenderDialogChoices kept = gRenderChoices;
  EXPECT_EQ(kept.packetIndex, 9);
  EXPECT_EQ(kept.rateIndexPlus1, 4);
  EXPECT_EQ(kept.destinationAndBits, 0x12);
  EXPECT_EQ(kept.quality, 2);
  EXPECT_EQ(kept.mixUntilSilence, 1);
  StopAnsweringDialogs();
  // The next use opens with them.
  Inspect(kRenderDialog, [](HWND dialog) {
    EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemPacket), 9);
    EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemRate), 3);
    EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemBits), 1);
    EXPECT_EQ(GetDialogPopupIndex(dialog, kRenderItemDestination), 1);
    EXPECT_NE(GetDialogCheck(dialog, kRenderItemMultiCore), 0);
  });
}

}  // namespace
