/*
 * Applies four kinds of value edit to the events in the selected range of every selected track.
 * Each command hands RunValueWalk an undo operation made of a kind and a walker; the operation
 * marks the document dirty and runs the walker track by track, and the views are redrawn
 * afterwards. The walkers get their input from globals: the settings, the tick range and the
 * current event with its unpacked kind and channel. Three change events in place through
 * WalkEditRange, while thinning runs its own loop because it removes events.
 */
#include "commands/value_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "docs/automation_list.h"
#include "core/arithmetic.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/midi_bytes.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

LimitSettings gLimitSettings;
uint8_t gDataFilterFlags = 0;
VelocitySettings gVelocitySettings;
ThinSettings gThinSettings;
int32_t gEditChannel = 0;

namespace {

constexpr int32_t kHalfPercent = kWholePercent / 2;
// Thin Data keeps a history per class: pitch bend, channel pressure, poly
// aftertouch, then one per controller number.
constexpr int32_t kThinClassPitchBend = 0;
constexpr int32_t kThinClassPressure = 1;
constexpr int32_t kThinClassPolyPressure = 2;
constexpr int32_t kThinClassFirstController = 3;
constexpr int32_t kThinClassCount = kThinClassFirstController + kMidiDataRange;
// Stored values come from unsigned bytes, so -1 cannot be mistaken for one.
constexpr int32_t kNoValueYet = -1;

// The cast checks nothing: gEventKind must already say that the event is a note. The same goes for
// CurrentShort and the kinds with data bytes.
NoteEvent* CurrentNote() { return reinterpret_cast<NoteEvent*>(gCurrentEvent); }
ShortEvent* CurrentShort() { return reinterpret_cast<ShortEvent*>(gCurrentEvent); }

// The views that show values: the graphic editor and its lanes, the event
// list.
void RedrawValueViews() {
  gEditors.InvalidateGraphicEditor();
  gEditors.MarkEditorSlotsDirty();
  gEditors.RedrawTrackViews(false);
}

int32_t VelocityByRule(int32_t v, int32_t t) {
  const VelocitySettings& s = gVelocitySettings;
  const int32_t span = gSelectionEndTick - gSelectionStartTick;
  switch (s.flags & kVelocityRuleMask) {
    case kVelocitySet: return s.setValue;
    case kVelocityAdd: return v + s.addValue;
    case kVelocityScale: {
      const float product = float(v) * s.scalePercent;
      return int32_t(double(product) * 0.01 + 0.5);
    }
    case kVelocityGradualValues:
      // Dividing by span - 1 lets the last tick inside the range reach gradualTo: from 0 to 127
      // over ticks 480 up to 960, tick 959 gives 479 * 127 / 479 = 127.
      return s.gradualFrom + MulDivRounded(t - gSelectionStartTick, s.gradualTo - s.gradualFrom, span - 1);
    case kVelocityGradualPercent: {
      const int32_t p = s.percentFrom + MulDivRounded(t - gSelectionStartTick, s.percentTo - s.percentFrom, span);
      const int32_t scaled = p * v;
      // Integer division truncates toward zero, so the half is added with the product's own sign
      // to round both signs to nearest.
      return (scaled + (scaled >= 0 ? kHalfPercent : -kHalfPercent)) / kWholePercent;
    }
    default: return v;
  }
}

// The value Thin Data compares, and its class (-1: not thinned). Pitch bend
// is compared by its whole 14-bit value: its low byte alone is 0 from many
// sources, which would make every bend look alike.
struct ThinValue {
  int32_t thinClass;
  int32_t value;
  int32_t scale;  // data steps per unit of the value distance
};
// Leaving the switch by break, for a kind not chosen or a controller other than the one asked for,
// gives class -1, which ThinTrackData keeps without weighing it.
ThinValue ThinValueOfCurrent() {
  const ShortEvent* e = CurrentShort();
  const uint8_t kinds = gThinSettings.kinds;
  switch (gEventKind) {
    case kEventKindPitchBend:
      if (!(kinds & kThinPitchBend)) break;
      // The scale brings a distance given in steps of the top 7 bits to 14-bit units: a distance
      // of 2 becomes 2 * 128 = 256.
      return {kThinClassPitchBend, (e->data1 & kMidiDataMask) | ((e->data2 & kMidiDataMask) << kMidiDataBits),
              kMidiDataRange};
    case kEventKindChannelPressure:
      if (!(kinds & kThinAftertouch)) break;
      return {kThinClassPressure, e->data1, 1};
    case kEventKindPolyPressure:
      if (!(kinds & kThinPolyAftertouch)) break;
      return {kThinClassPolyPressure, e->data2, 1};
    case kEventKindController:
      if (!(kinds & kThinControllers)) break;
      if ((gDataFilterFlags & kDataFilterOnlyController) && e->data1 != gLaneController) break;
      // The mask keeps the class below kThinClassCount; ThinTrackData indexes its arrays with it
      // unchecked.
      return {kThinClassFirstController + (e->data1 & kMidiDataMask), e->data2, 1};
    default: break;
  }
  return {-1, 0, 1};
}

// One undo step of the kind over every selected track with events; the
// controller of "Only" stands in gLaneController for the walk.
void RunValueWalk(UndoOperation operation, int32_t controller) {
  // The user's own lane controller is put back before the redraw, so the swap lasts only for the
  // walk.
  const int32_t keptController = gLaneController;
  gLaneController = controller;
  RunUndoable(operation);
  gLaneController = keptController;
  RedrawValueViews();
}

// The undo step's operation: the kind named, the walker over every selected
// track with events.
template <int32_t Kind, TrackWalkFn Walker>
void ValueOperation() {
  SetCurrentUndoKind(Kind);
  gDocumentDirty = 1;
  ForEachSelectedTrackWithEventsUnderEdit(Walker, nullptr);
}

}  // namespace

int32_t ClampMidi7(int32_t v) { return std::clamp(v, 0, kMidiDataMask); }

void LimitTrackValues(void*) {
  const LimitSettings& s = gLimitSettings;
  const bool onlyOne = (gDataFilterFlags & kDataFilterOnlyController) != 0;
  WalkEditRange([&](int32_t) {
    if (!gEventWalkFilter2()) return;
    uint8_t* byte = nullptr;
    // byte stays null when the event is not of the kind this mode limits, and the event is then
    // left alone. Should low exceed high, the outer min decides and the value becomes high.
    switch (s.mode) {
      case LimitMode::kNoteOnVelocity:
        if (gEventKind == kEventKindNote) byte = &CurrentNote()->velocity;
        break;
      case LimitMode::kNoteOffVelocity:
        if (gEventKind == kEventKindNote) byte = &CurrentNote()->releaseVelocity;
        break;
      case LimitMode::kAftertouch:
        if (gEventKind == kEventKindChannelPressure) byte = &CurrentShort()->data1;
        break;
      case LimitMode::kControllers:
        if (gEventKind == kEventKindController && (!onlyOne || CurrentShort()->data1 == gLaneController)) {
          byte = &CurrentShort()->data2;
        }
        break;
    }
    // The whole byte is limited: a velocity with the random mark ends at the
    // high limit without it.
    if (byte != nullptr) *byte = uint8_t(std::min<int32_t>(std::max<int32_t>(*byte, s.low), s.high));
  });
}

void ChangeTrackVelocities(void*) {
  const uint8_t flags = gVelocitySettings.flags;
  WalkEditRange([&](int32_t t) {
    if (gEventKind != kEventKindNote || !gEventWalkFilter()) return;
    NoteEvent* note = CurrentNote();
    uint8_t& byte = (flags & kVelocityRelease) ? note->releaseVelocity : note->velocity;
    // The mark is split off so that the rule works on the 7-bit value alone: 0xE4 is the mark plus
    // 100, adding 40 gives 140, clamped to 127, stored as 0xFF.
    const uint8_t mark = byte & kRandomVelocityMark;
    byte = uint8_t(mark | ClampMidi7(VelocityByRule(byte & kMidiDataMask, t)));
    // The mark belongs to the attack velocity, so it is set there even when the rule has changed
    // the release byte.
    if (flags & kVelocitySetsRandomMark) {
      note->velocity = (flags & kVelocityRandomMarkOn) ? uint8_t(note->velocity | kRandomVelocityMark)
                                                       : uint8_t(note->velocity & ~kRandomVelocityMark);
    }
  });
}

void ThinTrackData(void*) {
  std::array<int32_t, kThinClassCount> lastValue;
  std::array<uint32_t, kThinClassCount> lastTime;
  lastValue.fill(kNoValueYet);
  lastTime.fill(0);
  const ThinSettings& s = gThinSettings;
  const bool byValue = (s.kinds & kThinByValue) != 0;
  const bool byTime = (s.kinds & kThinByTime) != 0;
  // The seek must come first, and a track without a current event returns before compaction
  // begins, so no gap is left to close.
  SeekSelectionStart();
  if (gCurrentEvent == nullptr) return;
  const EventBlock block = CurrentTrackEventBlock();
  BeginEventCompaction();
  while (CheckedEventLength(gCurrentEvent, block.end) != 0) {
    const int32_t t = SplitEventStatus(gCurrentEvent);
    if (t == 0 || t >= gSelectionEndTick) break;
    const ThinValue v = gEventWalkFilter2() ? ThinValueOfCurrent() : ThinValue{-1, 0, 1};
    bool keep = true;
    if (v.thinClass >= 0) {
      bool weighed = true;
      if (byTime) {
        // Events come in time order, so the unsigned difference does not wrap. An event far enough
        // from the last time mark of its class is kept whatever its value; with both tests on,
        // only one close in time and in value is dropped.
        const uint32_t d = uint32_t(t) - lastTime[size_t(v.thinClass)];
        if (d >= uint32_t(kThinTimeLimit) || d >= s.timeDistance) {
          lastTime[size_t(v.thinClass)] = uint32_t(t);
          weighed = false;
        }
      }
      if (weighed) {
        int32_t& last = lastValue[size_t(v.thinClass)];
        if (byValue) {
          // The first event of a class has nothing to be close to: kept.
          const int32_t distance = std::abs(v.value - last);
          if (last != kNoValueYet && distance < kThinTimeLimit * v.scale && distance < s.valueDistance * v.scale) {
            keep = false;
          } else {
            last = v.value;
          }
        } else {
          // Without the value test, an event that gets here is dropped if the time test found it
          // close, and kept if neither test is on.
          keep = !byTime;
        }
      }
    }
    // Every event passed goes to exactly one of these calls, events of class -1 included; the loop
    // has no other step to the next event.
    if (keep) {
      KeepCompactedEvent();
    } else {
      DropCompactedEvent();
    }
  }
  CloseCompactionGap();
}

void SetTrackChannel(void*) {
  WalkEditRange([](int32_t t) {
    if (gEventKind == kEventKindSubsection || !gEventWalkFilter2()) return;
    // InitEventTemplate is given only the event and its tick, so the new channel has to stand in
    // gEventChannel before the call.
    gEventChannel = uint8_t(gEditChannel & kStatusChannelMask);
    InitEventTemplate(gCurrentEvent, t);
  });
}

// Limit and Thin Data bring their own controller for the walk; Velocity and Channel pass
// gLaneController itself, which leaves it unchanged.
void RunLimit() { RunValueWalk(ValueOperation<kUndoKindLimit, LimitTrackValues>, gLimitSettings.controller); }
void RunVelocity() { RunValueWalk(ValueOperation<kUndoKindVelocity, ChangeTrackVelocities>, gLaneController); }
void RunThinData() { RunValueWalk(ValueOperation<kUndoKindThin, ThinTrackData>, gThinSettings.controller); }
void RunChannel() { RunValueWalk(ValueOperation<kUndoKindChannel, SetTrackChannel>, gLaneController); }
