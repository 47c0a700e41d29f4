// Which channel record a pane's data lanes automate and which events of its
// list a lane shows: the key of each lane kind, a track's own record when
// it has a rack, else the one of the output it plays through when that has
// one, the track's own list whatever the target, the aux bus's and the
// master's record for their panes, and a missing record made once.
#include "editors/automation_lanes.h"

#include <gtest/gtest.h>

#include <vector>

#include "docs/window_layout.h"
#include "editors/lane_kinds.h"
#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/outputs_table_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "ui/editor_slot_state.h"

namespace {

constexpr int32_t kMainOutputs = 2, kAuxBusses = 1;
constexpr uint64_t kSomeRack = 0x1234;  // never walked: only its presence counts

class AutomationTargets : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(2);
    if (HasFatalFailure()) return;
    MakeOutputs(kMainOutputs, kAuxBusses);
    for (int32_t i = 0; i < 2; ++i) {
      TrackAt(i)->number = uint8_t(i);
      gTrackNumberMap[i] = uint8_t(i);
    }
    gEditorTrackSlots = TbHandleNewZeroed(kEditorTrackSlotsSize);
    gEditorTrackSlotCount = 1;
  }
  void TearDown() override {
    for (int32_t i = 0; i < kMainOutputs + kAuxBusses + 1; ++i) {
      OutputChannel* output = GetOutputRecord(i);
      if (output != nullptr && output->audioData != 0) DisposeHandleAndClear(&output->audioData);
    }
    for (int32_t i = 0; i < 2; ++i) {
      if (TrackAt(i)->audioData != 0) StoreField<uint64_t>(TbHandleDeref(TrackAt(i)->audioData), kAudioDataRack, 0);
    }
    DisposeHandleAndClear(&gEditorTrackSlots);
    gEditorTrackSlotCount = 0;
    TrackSong::TearDown();
  }

  static void ShowInSlot(uint8_t slotKind, uint8_t track, uint8_t laneKind, int16_t parameter) {
    uint8_t state = 0;
    EditorTrackSlot* slot = LockEditorTrackSlots(&state);
    slot[0].slotKind = slotKind;
    slot[0].trackNumber = track;
    slot[0].laneKind = laneKind;
    slot[0].parameter = parameter;
    RestoreEditorTrackSlots(state);
  }
  static Handle Record(bool withRack) {
    const Handle data = TbHandleNewZeroed(kAudioDataSize);
    if (withRack) StoreField<uint64_t>(TbHandleDeref(data), kAudioDataRack, kSomeRack);
    return data;
  }
};

TEST_F(AutomationTargets, EachMixerLaneHasItsKeyAndOtherLanesNone) {
  struct Case {
    uint8_t lane;
    int16_t parameter;
    OSErr status;
    uint8_t kind;
    uint16_t index;
  } const cases[] = {
      {kLaneAudioVolume, 0, noErr, kAutomationVolume, 0},
      {kLaneAudioPan, 0, noErr, kAutomationPan, 0},
      {kLaneEffect, 5, noErr, kAutomationEffect, 5},
      {kLaneSendVolume, 2, noErr, kAutomationSendVolume, 2},
      {kLaneSendPan, 3, noErr, kAutomationSendPan, 3},
      {kLaneController, 7, kErrUnimplemented, 0, 0},
      {kLaneNotes, 0, kErrUnimplemented, 0, 0},
  };
  for (const Case& c : cases) {
    ShowInSlot(kSlotTrack, 0, c.lane, c.parameter);
    AutomationEvent key{};
    EXPECT_EQ(MakeLaneAutomationKey(0, &key), c.status) << int(c.lane);
    EXPECT_EQ(key.kind, c.kind) << int(c.lane);
    EXPECT_EQ(key.index, c.index) << int(c.lane);
  }
}

TEST_F(AutomationTargets, ATrackAutomatesItsOwnRackOrTheOneItPlaysThrough) {
  OnOutput(0, 1);
  GetOutputRecord(1)->audioData = Record(true);
  const Handle output = GetOutputRecord(1)->audioData;
  ShowInSlot(kSlotTrack, 0, kLaneEffect, 0);

  // No record of its own: the output's rack, but no list owner.
  EXPECT_EQ(GetAutomationTargetEffects(0), output);
  EXPECT_EQ(GetAutomationListSlot(0), Handle(0));
  // A record without a rack: still the output's rack, the list its own.
  TrackAt(0)->audioData = Record(false);
  const Handle own = TrackAt(0)->audioData;
  EXPECT_EQ(GetAutomationTargetEffects(0), output);
  EXPECT_EQ(GetAutomationListSlot(0), own);
  // A rack of its own wins.
  StoreField<uint64_t>(TbHandleDeref(own), kAudioDataRack, kSomeRack);
  EXPECT_EQ(GetAutomationTargetEffects(0), own);
  // An output without a rack leaves the track's own record.
  StoreField<uint64_t>(TbHandleDeref(own), kAudioDataRack, 0);
  StoreField<uint64_t>(TbHandleDeref(output), kAudioDataRack, 0);
  EXPECT_EQ(GetAutomationTargetEffects(0), own);
}

TEST_F(AutomationTargets, MixerPanesAutomateTheirChannelAndAMissingRecordIsMadeOnce) {
  for (int32_t i = 0; i < kMainOutputs + kAuxBusses + 1; ++i) GetOutputRecord(i)->audioData = Record(false);
  // From kSlotFirstOutput on, the kind less kSlotFirstOutput numbers the
  // outputs from 1 over the aux busses, the master after the last: the
  // record is kMainOutputs + number - 1. Number 0 and numbers past the
  // master show no output.
  struct Case {
    uint8_t slotKind;
    int32_t number;
    int32_t record;  // -1: none
  } const cases[] = {
      {kSlotMaster, kAuxBusses + 1, kMainOutputs + kAuxBusses},
      {kSlotFirstOutput, 0, -1},
      {kSlotFirstOutput + 1, 1, kMainOutputs},
      {kSlotFirstOutput + kAuxBusses + 1, kAuxBusses + 1, kMainOutputs + kAuxBusses},
      {kSlotFirstOutput + kAuxBusses + 2, kAuxBusses + 2, -1},
      {kSlotTempo, 0, -1},
  };
  for (const Case& c : cases) {
    const OutputChannel* expected = c.record >= 0 ? GetOutputRecord(c.record) : nullptr;
    ShowInSlot(c.slotKind, 0, kLaneAudioVolume, 0);
    EXPECT_EQ(SlotOutputNumber(c.slotKind), c.number) << int(c.slotKind);
    EXPECT_EQ(SlotOutputChannel(c.slotKind), expected) << int(c.slotKind);
    EXPECT_EQ(GetAutomationListSlot(0), expected != nullptr ? expected->audioData : Handle(0)) << int(c.slotKind);
    EXPECT_EQ(GetAutomationTargetEffects(0), expected != nullptr ? expected->audioData : Handle(0))
        << int(c.slotKind);
  }
  EXPECT_EQ(SlotOutputChannel(kSlotMaster), GetMasterOutput());

  ShowInSlot(kSlotTrack, 1, kLaneAudioVolume, 0);
  ASSERT_EQ(TrackAt(1)->audioData, Handle(0));
  const Handle made = GetOrCreateAutomationTarget(0);
  ASSERT_NE(made, Handle(0));
  EXPECT_EQ(TrackAt(1)->audioData, made);
  EXPECT_EQ(GetOrCreateAutomationTarget(0), made);
  EXPECT_EQ(GetAutomationList(0), Handle(0));
}

// A record copied for the clipboard keeps what the lane shows: the events
// of the lane's key, in a list of its own, while the list it shared with
// its source stays as it was. A lane without a key keeps nothing.
TEST_F(AutomationTargets, AClipboardCopyKeepsOnlyTheLanesAutomation) {
  gCurrentEditorTrackSlot = 0;
  struct Point {
    uint32_t time;
    uint8_t kind;
    uint16_t index;
    uint32_t effect;
  };
  const Point points[] = {
      {100, kAutomationVolume, 0, 0},    {100, kAutomationPan, 0, 0},       {200, kAutomationEffect, 5, 0},
      {200, kAutomationEffect, 2, 0},    {300, kAutomationEffect, 5, 1},    {400, kAutomationSendVolume, 2, 0},
      {500, kAutomationVolume, 0, 0},
  };
  Handle shared = 0;
  for (const Point& p : points) {
    AutomationEvent e{};
    e.time = p.time;
    e.kind = p.kind;
    e.index = p.index;
    if (p.kind == kAutomationEffect) SetAutomationEffectPosition(&e, p.effect);
    ASSERT_EQ(InsertAutomationEvent(&shared, e, kAutomationOverwrite), noErr);
  }
  const auto bytesOf = [](Handle h) {
    const auto* b = static_cast<const uint8_t*>(TbHandleDeref(h));
    return std::vector<uint8_t>(b, b + TbHandleSize(h));
  };
  const std::vector<uint8_t> before = bytesOf(shared);
  struct Case {
    uint8_t lane;
    int16_t parameter;
    std::vector<uint32_t> kept;
  } const cases[] = {
      {kLaneAudioVolume, 0, {100, 500}},  {kLaneAudioPan, 0, {100}},  {kLaneEffect, 5, {200}},
      {kLaneSendVolume, 2, {400}},        {kLaneController, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lane));
    ShowInSlot(kSlotTrack, 0, c.lane, c.parameter);
    AutomationEvent key{};
    const bool hasKey = MakeLaneAutomationKey(0, &key) == noErr;
    const Handle copy = Record(false);
    AudioChannelDataOf(copy)->automation = shared;
    ASSERT_EQ(KeepLaneAutomation(copy), noErr);
    const Handle kept = AudioChannelDataOf(copy)->automation;
    EXPECT_EQ(bytesOf(shared), before) << "the shared list is left as it was";
    if (!hasKey) {
      EXPECT_EQ(kept, Handle(0));
    } else {
      ASSERT_NE(kept, Handle(0));
      EXPECT_NE(kept, shared);
      const auto* e = static_cast<const AutomationEvent*>(TbHandleDeref(kept));
      const int32_t count = TbHandleSize(kept) / kAutomationEventSize - 1;
      std::vector<uint32_t> times;
      for (int32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(AutomationEventsMatch(e[i], key)) << i;
        times.push_back(e[i].time);
      }
      EXPECT_EQ(times, c.kept);
      EXPECT_EQ(e[count].time, kAutomationEnd);
      TbHandleDispose(kept);
    }
    AudioChannelDataOf(copy)->automation = 0;
    TbHandleDispose(copy);
  }
  TbHandleDispose(shared);
}

}  // namespace
