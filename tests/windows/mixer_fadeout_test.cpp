// The fade-out of an aux bus over the time selection: from the level in
// force at the selection's start down the fader law to silence at its end,
// one point per fader position, in one undo step; a level above unity in a
// damaged list fades from the top of the fader, never past the law's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/fader_law.h"
#include "model/outputs_table_records.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "tests/model/track_song_fixture.h"
#include "windows/mixer_menu.h"

namespace {

constexpr int32_t kBus = 2;  // after two main outputs
constexpr float kFadeoutRate = 48000.0f;
// 120 BPM at 384 a quarter: 768 ticks a second.
constexpr int32_t kFadeoutTicksPerSecond = 768;

int64_t FrameOf(int32_t tick) { return int64_t(tick - 1) * int64_t(kFadeoutRate) / kFadeoutTicksPerSecond; }

class MixerFadeout : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    MakeOutputs(2, 1);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    ASSERT_EQ(NewAudioChannelData(&GetOutputRecord(kBus)->audioData, kFadeoutRate), noErr);
    GetOutputRecord(kBus)->pan = 64;
    gCurrentOutputIndex = kBus;
  }
  void TearDown() override {
    for (int32_t i = 0; i < OutputRecordCount(); ++i) {
      OutputChannel* output = GetOutputRecord(i);
      if (output == nullptr || output->audioData == 0) continue;
      const Handle list = AudioChannelDataOf(output->audioData)->automation;
      if (list != 0) TbHandleDispose(list);
      DisposeHandleAndClear(&output->audioData);
    }
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TrackSong::TearDown();
  }

  static std::vector<AutomationEvent> BusPoints() {
    std::vector<AutomationEvent> events;
    const Handle data = GetOutputRecord(kBus)->audioData;
    const Handle list = data != 0 ? AudioChannelDataOf(data)->automation : Handle(0);
    int32_t size = 0;
    const auto* all = list != 0 ? static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size)) : nullptr;
    for (int32_t i = 0; all != nullptr && i < size / int32_t(sizeof(AutomationEvent)) && all[i].time != kAutomationEnd;
         ++i)
      events.push_back(all[i]);
    return events;
  }
  static void GiveBusPoints(const std::vector<AutomationEvent>& points) {
    Handle list = 0;
    for (const AutomationEvent& p : points)
      ASSERT_EQ(AddAutomationPoint(&list, p.volume, p.time, p.pan, p.kind, p.index), noErr);
    AudioChannelDataOf(GetOutputRecord(kBus)->audioData)->automation = list;
  }
};

AutomationEvent Level(uint32_t time, uint16_t gain) {
  AutomationEvent e{};
  e.time = time;
  e.volume = gain;
  e.pan = 64;
  e.kind = kAutomationVolume;
  return e;
}

// What the fade gives: the points before the selection as they were, the
// fall from position n, the points after it as they were; a level at frame
// 0 first unless one was there.
std::vector<AutomationEvent> ExpectedFade(const std::vector<AutomationEvent>& before,
                                          const std::vector<AutomationEvent>& after, int32_t n, int64_t start,
                                          int64_t end) {
  std::vector<AutomationEvent> want;
  const bool zero = !before.empty() && before.front().time == 0;
  if (!zero && n != 0) want.push_back(Level(0, gFaderLawTable[size_t(n)]));
  want.insert(want.end(), before.begin(), before.end());
  for (int32_t k = 0; n != 0 && k <= n; ++k)
    want.push_back(Level(uint32_t(start + (end - start) * k / n), gFaderLawTable[size_t(n - k)]));
  want.insert(want.end(), after.begin(), after.end());
  return want;
}

bool Same(const std::vector<AutomationEvent>& a, const std::vector<AutomationEvent>& b, std::string* why) {
  if (a.size() != b.size()) {
    *why = "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].time != b[i].time || a[i].volume != b[i].volume || a[i].kind != b[i].kind || a[i].pan != b[i].pan) {
      *why = "point " + std::to_string(i) + ": " + std::to_string(a[i].time) + "/" + std::to_string(a[i].volume) +
             "/" + std::to_string(a[i].pan) + " wanted " + std::to_string(b[i].time) + "/" +
             std::to_string(b[i].volume) + "/" + std::to_string(b[i].pan);
      return false;
    }
  }
  return true;
}

TEST_F(MixerFadeout, FallsDownTheFaderLawToSilenceAtTheSelectionEnd) {
  gSelectionStartTick = 385;   // half a second in
  gSelectionEndTick = 1537;    // two seconds in
  const int64_t start = FrameOf(gSelectionStartTick);
  const int64_t end = FrameOf(gSelectionEndTick);
  ASSERT_EQ(start, 24000);
  ASSERT_EQ(end, 96000);
  struct Case {
    const char* name;
    int16_t volume;  // the bus's own
    std::vector<AutomationEvent> before, inside, after;
    int32_t n;
  };
  const Case cases[] = {
      {"no automation, the fader at the top: 128 points", 127, {}, {}, {}, 127},
      {"no automation, the fader at 60", 60, {}, {}, {}, 60},
      {"a level point before the start", 127, {Level(0, gFaderLawTable[90]), Level(1000, gFaderLawTable[80])},
       {Level(50000, gFaderLawTable[10])}, {Level(100000, gFaderLawTable[100])}, 80},
      {"a damaged gain above unity", 127, {Level(0, 0xFFFF)}, {}, {}, 127},
      {"silent at the start: nothing", 0, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetOutputRecord(kBus)->volume = c.volume;
    std::vector<AutomationEvent> given = c.before;
    given.insert(given.end(), c.inside.begin(), c.inside.end());
    given.insert(given.end(), c.after.begin(), c.after.end());
    GiveBusPoints(given);
    AddMixerFadeout();
    std::string why;
    EXPECT_TRUE(Same(BusPoints(), ExpectedFade(c.before, c.after, c.n, start, end), &why)) << why;
    // One undo step gives the list back.
    UndoLastStep();
    EXPECT_TRUE(Same(BusPoints(), given, &why)) << "undone: " << why;
    const Handle list = AudioChannelDataOf(GetOutputRecord(kBus)->audioData)->automation;
    if (list != 0) TbHandleDispose(list);
    AudioChannelDataOf(GetOutputRecord(kBus)->audioData)->automation = 0;
  }
}

TEST_F(MixerFadeout, WithoutATimeSelectionNothingIsWritten) {
  gSelectionStartTick = 385;
  gSelectionEndTick = 385;
  AddMixerFadeout();
  EXPECT_TRUE(BusPoints().empty());
}

}  // namespace
