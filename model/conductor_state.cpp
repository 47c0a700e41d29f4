// The state in force at a tick. Walks stop at the first type-0 record, which
// GetConductorList guarantees to lie inside the block.
#include "model/conductor_state.h"

#include "core/memory_helpers.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/tempo_table.h"

// Works out the meter, tempo, key and master volume at a tick by replaying a section's conductor
// events over its header defaults. ApplyConductorEvent is the single step that the meter walk and
// the full-state walk share. The walks compare times from the front of the list, so they rely on
// its events being in time order. GetMeterAtTime and GetCurrentConductorStateAt write the shared
// gConductorState, while the other functions fill the state passed to them.
ConductorState gConductorState;

void ApplyConductorEvent(const ConductorEvent* event, ConductorState* state) {
  switch (event->type) {
    case kConductorTimeSignature:
      state->beatsPerBar = event->flags & kConductorBeatsMask;
      // The bar length comes from the event as stored; only the header defaults have theirs
      // multiplied out.
      state->clocksPerBeat = event->value;
      state->clocksPerBar = event->clocksPerBar;
      break;
    case kConductorTempo:
      state->tempo = int16_t(event->value);
      state->effectiveTempo = int16_t(ScaleTempo(state->tempo, 0));
      break;
    case kConductorKeySignature:
      state->key = ConductorKeyByte(event);
      break;
    case kConductorMasterVolume:
      state->masterVolume = int16_t(event->value);
      // This points into the list itself, so it holds only while that block stays in place.
      state->volumeEvent = const_cast<ConductorEvent*>(event);
      break;
    default:
      break;
  }
}

int32_t InitMeterFromSection(const Section* section, ConductorState* state) {
  int32_t beats = section != nullptr ? section->defaultBeatsPerBar : 0;
  int32_t clocks = section != nullptr ? section->defaultClocksPerBeat : 0;
  state->beatsPerBar = beats == 0 ? 1 : beats;
  state->clocksPerBeat = clocks == 0 ? 1 : clocks;
  // With 4 beats of 480 clocks this gives 1920; a null section gives 1 * 1 = 1.
  state->clocksPerBar = state->beatsPerBar * state->clocksPerBeat;
  return state->clocksPerBar;
}

namespace {

// Replaces a list that cannot be a conductor list with a new default one.
void ReplaceConductorList(Section* section) {
  // CreateConductorList takes no section, so the one being repaired stands in as the current
  // section during the call.
  Section* current = gCurrentSection;
  gCurrentSection = section;
  DisposeHandleAndClear(&section->conductorList);
  CreateConductorList();
  gCurrentSection = current;
}

ConductorEvent* SkipToTimeSignature(ConductorEvent* e) {
  while (e->type != kConductorEnd && e->type != kConductorTimeSignature) ++e;
  return e;
}

}  // namespace

ConductorEvent* FirstTimeSignatureEvent(Section* section, ConductorState* state) {
  InitMeterFromSection(section, state);
  ConductorEvent* list = GetConductorList(section);
  if (section != nullptr && list->type >= kConductorFirstBadType) {
    ReplaceConductorList(section);
    // The old pointer led into the disposed list, so it has to be fetched again.
    list = GetConductorList(section);
  }
  return SkipToTimeSignature(list);
}

ConductorEvent* NextTimeSignatureEvent(ConductorEvent* e) {
  return SkipToTimeSignature(NextConductorEvent(e));
}

ConductorEvent* GetMeterAtTime(int32_t tick) {
  ConductorEvent* e = FirstTimeSignatureEvent(gCurrentSection, &gConductorState);
  // A signature exactly at the tick counts: with signatures at 0 and 1920, tick 1920 applies both,
  // tick 1919 only the first.
  while (e->type != kConductorEnd && e->time <= tick) {
    ApplyConductorEvent(e, &gConductorState);
    e = NextTimeSignatureEvent(e);
  }
  return e;
}

ConductorEvent* ApplyEventsAtTick(ConductorEvent* position, int32_t tick, ConductorState* state) {
  ConductorEvent* e = position;
  // Position must already be past all earlier events, since an event before the tick ends the loop
  // at once.
  while (e->type != kConductorEnd && e->time == tick) {
    if (e->type == kConductorTempo || e->type == kConductorMasterVolume) ApplyConductorEvent(e, state);
    ++e;
  }
  return e;
}

ConductorEvent* GetConductorStateAt(int32_t tick, Section* section, ConductorState* state) {
  InitMeterFromSection(section, state);
  // Without a section, tempo and key keep the caller's values, so the state must be initialised
  // beforehand.
  state->tempo = section != nullptr ? int16_t(section->defaultTempo) : state->tempo;
  state->key = section != nullptr ? section->defaultKey : state->key;
  state->masterVolume = GetMasterOutputVolume();
  // Stays null when no volume event applies, which marks masterVolume as the output's own setting.
  state->volumeEvent = nullptr;
  ConductorEvent* e = GetConductorList(section);
  while (e->type != kConductorEnd && e->time < tick) {
    ApplyConductorEvent(e, state);
    ++e;
  }
  e = ApplyEventsAtTick(e, tick, state);
  // Needed when no tempo event was met, as the default tempo has not been scaled yet.
  state->effectiveTempo = int16_t(ScaleTempo(state->tempo, 0));
  return e;
}

ConductorEvent* GetCurrentConductorStateAt(int32_t tick) {
  return GetConductorStateAt(tick, gCurrentSection, &gConductorState);
}

uint8_t GetKeyAt(int32_t tick, ConductorState* state) {
  uint8_t key = gCurrentSection != nullptr ? gCurrentSection->defaultKey : 0;
  // A key change at 960 is not seen when asked for tick 960, but is for 961.
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd && e->time < tick;
       ++e) {
    if (e->type == kConductorKeySignature) key = ConductorKeyByte(e);
  }
  state->key = key;
  return key;
}
