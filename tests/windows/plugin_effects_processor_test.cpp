// The Plugin Effects Processor answered like a user, on a 16-bit track of a
// sine and tp_gain.so (a plain multiplier with a latency it reports): the
// dialog shows the plug-in in the rack view over a copy of the track's
// channel, a press in the view reaches the plug-in, OK renders the
// selection through the plug-in as set up (read back against the source
// times the gain computed here, the latency taken out) in one undo step,
// the settings come back at the next run, Cancel changes nothing, the
// ticks field shows the time it spans, and an 8-bit track is refused
// before the dialog opens.
#include "windows/plugin_effects_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/wiring.h"
#include "commands/apply_effects.h"
#include "docs/rack_image.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/section_flags.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/win/manager/input.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"
#include "tests/ui/dialog_fixture.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "ui/wiring.h"
#include "platform/win/manager/paint.h"
#include "windows/effects_layout.h"
#include "windows/effects_window.h"

namespace {

constexpr int kProcFrames = 30000;
constexpr int64_t kProcStart = 4000, kProcEnd = 24000;
constexpr float kProcRate = 44100.0f;
constexpr int kProcLatency = 300;

// What the 16-bit sample v becomes through a gain: on the +-1.0 scale,
// multiplied as a float, back to the 16-bit scale cut toward zero and held
// inside it.
int ThroughGain(int v, float gain) {
  const float scaled = float(v) / 32768.0f * gain;
  return int(std::clamp(std::trunc(double(scaled) * 32768.0), -32768.0, 32767.0));
}

class PluginEffectsProcessor : public CommandSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "plugin_effects_processor"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }

  void SetUp() override {
    MakeCommandSong(2);
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    setenv(kTpGainLatencyEnv, std::to_string(kProcLatency).c_str(), 1);
    for (int i = 0; i < kProcFrames; ++i)
      source_.push_back(int(std::lround(20000 * std::sin(2 * M_PI * 440.0 * i / kProcRate))));
    bytes_ = BigEndian16(source_);
    entry_ = AddPluginEntry(TestPluginPath("tp_gain"));
    frame_ = OpenDialogFrame();
  }
  void TearDown() override {
    CloseDialogFrame();
    DisposeProcessorImages();
    CommandSong::TearDown();
    DisposePluginList(gPluginCount);
    ReleaseTestAudioFiles();
    gAudioFilesHooks = savedHooks_;
    unsetenv(kTpGainLatencyEnv);
  }

  // Track 0 plays the source from a file of the song's folder, no rack.
  void MakeTrack(const std::string& folder, int16_t bits = 16) {
    const uint16_t file = EnterTestAudioFile(folder, bytes_, &path_);
    SelectTrackNumber(0);
    audio_ = NewTestAudioData(NewTestRegionTable({{file, 0, size_t(kProcFrames), false}}, 1, bits, kProcRate),
                              FourCC("twos"), 1, bits, kProcRate);
    gCurrentTrack->audioData = audio_;
    gCurrentTrack->kind = kTrackKindAudio;
    SetTrackSelectedBit(0);
    SetRangeFromAudioPositions(kProcRate, kProcStart, kProcEnd);
  }
  std::vector<int> TrackSamples() const { return ReadTestTrackSamples16(audio_, kProcFrames, 1); }
  std::vector<int> Expected(float gain) const {
    std::vector<int> expected = source_;
    for (int64_t f = kProcStart; f < kProcEnd; ++f) expected[size_t(f)] = ThroughGain(source_[size_t(f)], gain);
    return expected;
  }
  // The rack the dialog shows: the current track's, which is the copy.
  static PluginInstance* ShownRack() { return ChannelRackHead(gCurrentTrack->audioData); }

  static inline ResFileRef program_ = -1;
  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
  std::vector<int> source_;
  std::string bytes_, path_;
  Handle audio_ = 0;
  int32_t entry_ = -1;
  HWND frame_ = 0;
};

// The settings kept for the next run own what their records hold (the
// plug-in file's reference, the program name): a newer run's settings, and
// the end of the list, free them with the settings.
TEST_F(PluginEffectsProcessor, KeptSettingsFreeWhatTheirRecordsHoldWhenTheyGo) {
  const EditOutputSong song("processor_kept");
  MakeTrack("processor_kept_in");
  const auto runOk = [&] {
    AnswerLiveDialog(kPluginEffectsProcessorDialog, [&](HWND) { return kItemOk; });
    OSErr status = kErrParam;
    EXPECT_EQ(RunPluginEffectsProcessor(entry_, &status), entry_);
    EXPECT_EQ(status, noErr);
  };
  const auto recordHandles = [](Handle image) {
    std::vector<Handle> held;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(image));
    for (int32_t field : kRecordHandles)
      if (const Handle h = bytes != nullptr ? RackRecordHandle(bytes + kRackHeaderSize, field) : 0) held.push_back(h);
    return held;
  };
  runOk();
  const Handle first = ProcessorImageOfEntry(entry_);
  ASSERT_NE(first, Handle(0));
  const std::vector<Handle> firstHeld = recordHandles(first);
  ASSERT_FALSE(firstHeld.empty());
  runOk();
  const Handle second = ProcessorImageOfEntry(entry_);
  ASSERT_NE(second, Handle(0));
  const std::vector<Handle> secondHeld = recordHandles(second);
  for (Handle h : firstHeld) {
    if (std::find(secondHeld.begin(), secondHeld.end(), h) == secondHeld.end()) EXPECT_FALSE(TbHandleIsValid(h));
  }
  DisposeProcessorImages();
  for (Handle h : secondHeld) EXPECT_FALSE(TbHandleIsValid(h));
}

// The plug-in is set to half gain in the dialog; OK renders the selection
// through it (its latency taken out), one undo step, the track's own rack
// untouched. The next run opens with half gain again; Cancel leaves the
// track and the kept settings as they were.
TEST_F(PluginEffectsProcessor, OkRendersTheSettingsMadeInTheDialogAndTheyComeBackNextTime) {
  const EditOutputSong song("processor_ok");
  MakeTrack("processor_in");
  bool sawCopy = false;
  std::vector<std::string> drawn;
  AnswerLiveDialog(kPluginEffectsProcessorDialog, [&](HWND dialog) {
    sawCopy = gCurrentTrack->audioData != audio_ && ShownRack() != nullptr && ShownRack()->next == nullptr;
    if (PluginInstance* rack = ShownRack()) EXPECT_EQ(SetRackParameter(rack, 0, 0.5f), noErr);
    DrawTextJournalClear();
    const HWND item = GetDlgItem(dialog, kProcessorRackItem);
    InvalidateRect(item, nullptr, true);
    UpdateWindow(item);
    for (const DrawTextRecord& r : DrawTextJournalRead()) drawn.push_back(r.text);
    return kItemOk;
  });
  OSErr status = kErrParam;
  EXPECT_EQ(RunPluginEffectsProcessor(entry_, &status), entry_);
  EXPECT_EQ(status, noErr);
  EXPECT_TRUE(sawCopy);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(gCurrentTrack->audioData, audio_);
  EXPECT_EQ(ChannelRackHead(audio_), nullptr);
  EXPECT_EQ(TrackSamples(), Expected(0.5f));
  const Handle kept = ProcessorImageOfEntry(entry_);
  EXPECT_NE(kept, Handle(0));

  float reopened = -1.0f;
  AnswerLiveDialog(kPluginEffectsProcessorDialog, [&](HWND) {
    if (PluginInstance* rack = ShownRack()) {
      reopened = rack->effect->getParameter(rack->effect, 0);
      SetRackParameter(rack, 0, 0.25f);
    }
    return kItemCancel;
  });
  EXPECT_EQ(RunPluginEffectsProcessor(entry_, &status), entry_);
  EXPECT_EQ(status, kErrUserCanceled);
  EXPECT_FLOAT_EQ(reopened, 0.5f);
  EXPECT_EQ(TrackSamples(), Expected(0.5f));
  EXPECT_EQ(ProcessorImageOfEntry(entry_), kept);

  // One step undoes the render.
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_FALSE(CanUndo());
  SelectTrackNumber(0);
  audio_ = gCurrentTrack->audioData;
  EXPECT_EQ(TrackSamples(), source_);
}

// A press on the bypass button of the rack view in the dialog bypasses the
// plug-in: the render leaves the samples as they were. The press's own
// undo step, made on the copy, does not outlive the dialog.
TEST_F(PluginEffectsProcessor, APressInTheRackViewReachesThePlugIn) {
  const EditOutputSong song("processor_bypass");
  MakeTrack("processor_in");
  bool bypassed = false;
  AnswerLiveDialog(kPluginEffectsProcessorDialog, [&](HWND dialog) {
    PluginInstance* rack = ShownRack();
    if (rack == nullptr) return int32_t(kItemCancel);
    SetRackParameter(rack, 0, 0.5f);
    const Rect button = RackBypassRect(RackRowTop(rack, 0));
    const HWND item = GetDlgItem(dialog, kProcessorRackItem);
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(item, &at);
    SetCursorPos(at.x, at.y);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kProcessorRackItem, STN_CLICKED), LPARAM(item));
    bypassed = ShownRack()->bypassed.load() != 0;
    return int32_t(kItemOk);
  });
  OSErr status = kErrParam;
  RunPluginEffectsProcessor(entry_, &status);
  EXPECT_EQ(status, noErr);
  EXPECT_TRUE(bypassed);
  EXPECT_EQ(TrackSamples(), source_);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_FALSE(CanUndo());
}

// The ticks field shows the time from the selection's start in
// milliseconds with two decimals: at 120 beats a minute and 384 ticks a
// beat a tick lasts 60000 / (120 * 384) ms.
TEST_F(PluginEffectsProcessor, TheTicksFieldShowsItsTime) {
  const EditOutputSong song("processor_ticks");
  MakeTrack("processor_in");
  std::vector<std::pair<int, std::string>> shown;
  AnswerLiveDialog(kPluginEffectsProcessorDialog, [&](HWND dialog) {
    for (int ticks : {0, 192, 1000}) {
      SetDlgItemText(dialog, kProcessorTicksItem, std::to_string(ticks).c_str());
      char text[32] = {};
      GetDlgItemText(dialog, kProcessorMillisecondsItem, text, int32_t(sizeof text));
      shown.emplace_back(ticks, text);
    }
    return int32_t(kItemCancel);
  });
  RunPluginEffectsProcessor(entry_);
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& [ticks, text] : shown) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", ticks * 60000.0 / (120.0 * 384.0));
    EXPECT_EQ(text, expected) << ticks;
  }
  EXPECT_EQ(shown[0].second, "0.00");
  EXPECT_EQ(TrackSamples(), source_);
  EXPECT_FALSE(CanUndo());
}

TEST_F(PluginEffectsProcessor, AnEightBitTrackIsRefusedBeforeTheDialogOpens) {
  const EditOutputSong song("processor_8");
  bytes_ = std::string(size_t(kProcFrames), '\x10');
  MakeTrack("processor_in", 8);
  int32_t made = 0;
  CountDialogsMade(&made);
  OSErr status = noErr;
  EXPECT_EQ(RunPluginEffectsProcessor(entry_, &status), -1);
  EXPECT_EQ(status, kMsgOfflineEffectBits);
  EXPECT_EQ(made, 1);  // the message only
  EXPECT_FALSE(CanUndo());
  EXPECT_EQ(ProcessorImageOfEntry(entry_), Handle(0));
}

}  // namespace
