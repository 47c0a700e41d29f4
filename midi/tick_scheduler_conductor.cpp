// Following the conductor list of the chain's first section while playing.
// The stored conductor position is used only while it lies on a record of
// the section's list; otherwise it is sought again from the conductor tick,
// so an edited or moved list never leads the walk outside its block.
#include "midi/tick_scheduler_conductor.h"

#include <algorithm>

#include "midi/engine_counters.h"
#include "midi/midi_clock.h"
#include "midi/midi_packet.h"
#include "midi/outputs_table.h"
#include "model/tempo_scale.h"
#include "midi/tick_scheduler.h"
#include "midi/tick_scheduler_fields.h"
#include "midi/transport_state.h"
#include "model/conductor_list.h"
#include "model/track_outputs.h"
#include "platform/memory.h"

uint8_t gMasterVolumeSetting = 0;
// Starts at unity, so ScaleByMasterVolume passes values unchanged until SetMasterVolume first
// runs.
std::atomic<int32_t> gMasterScale{4096};
std::atomic<int32_t> gMasterGainWord{4096};

namespace {

constexpr int32_t kUnityScale = 4096;

// The section's list as a range of whole records, or an empty range.
bool ConductorRange(Section* section, ConductorEvent** first, ConductorEvent** end) {
  // On false the caller's pointers are left untouched, so they must not be used.
  if (section->conductorList == 0 || !IsConductorListSound(section)) return false;
  *first = GetConductorList(section);
  *end = *first + section->conductorBytesUsed / kConductorEventSize;
  return true;
}

// The stored position when it is one of the list's records, else sought again.
ConductorEvent* ValidPosition(Section* section) {
  ConductorEvent* position = ChainConductorPosition(section);
  // Null is not sought again here: the conductor stays unfollowed until RepeatConductor or the
  // re-seek in FollowConductor stores a position.
  if (position == nullptr) return nullptr;
  ConductorEvent* first = nullptr;
  ConductorEvent* end = nullptr;
  // Being inside the range is not enough, the address must also fall on a record boundary: with
  // 10-byte records an offset of 30 passes and 25 does not.
  if (ConductorRange(section, &first, &end) && position >= first && position <= end &&
      (reinterpret_cast<uint8_t*>(position) - reinterpret_cast<uint8_t*>(first)) % kConductorEventSize == 0) {
    return position;
  }
  // The search starts one tick past the conductor tick, so it passes over events at or before the
  // current tick and still finds a tempo due on the next.
  position = FindConductorEventAtOrAfter(section, gConductorTick.load(std::memory_order_relaxed) + 1);
  SetChainConductorPosition(section, position);
  return position;
}

// Every event due at the conductor tick.
void PlayDueConductorEvents(Section* section) {
  ConductorEvent* e = ValidPosition(section);
  if (e == nullptr) return;
  const int32_t tick = gConductorTick.load(std::memory_order_relaxed);
  // Using <= rather than == catches up on events whose ticks were passed over. The end record
  // stops the walk and stays the stored position, which FollowConductor tests for.
  while (e->type != kConductorEnd && e->time <= tick) {
    switch (e->type) {
      case kConductorTimeSignature:
        gBeatsPerBar.store(int16_t(e->flags & kConductorBeatsMask), std::memory_order_relaxed);
        gClocksPerBeat.store(int16_t(e->value), std::memory_order_relaxed);
        break;
      case kConductorKeySignature:
        gKeySignature.store(int16_t(e->value), std::memory_order_relaxed);
        break;
      case kConductorMasterVolume:
        // Both bits are masked but only the first may be set: a setting of 1 plays the event, 5
        // (plays and overridden) skips it.
        if ((gMasterVolumeSetting & (kMasterVolumePlays | kMasterVolumeOverridden)) == kMasterVolumePlays) {
          gEngineEvents.fetch_or(kEngineMasterVolumePlayed);
          ApplyMasterVolume(e->value, true);
        }
        break;
      default:
        break;  // a tempo took effect one tick ahead
    }
    e = NextConductorEvent(e);
  }
  SetChainConductorPosition(section, e);
}

// A repeating conductor list starts again at tick 1 with the
// section's defaults.
bool RepeatConductor(Section* section) {
  // The loop length is the first tick that no longer belongs to the list: with 769, tick 768 goes
  // on and tick 769 becomes tick 1.
  if ((section->playFlags & kSectionConductorRepeats) == 0) return false;
  if (gConductorTick.load(std::memory_order_relaxed) < gConductorLoopLength.load(std::memory_order_relaxed)) {
    return false;
  }
  gConductorTick.store(1, std::memory_order_relaxed);
  SetChainConductorPosition(section, FindConductorEventAtOrAfter(section, 1));
  // A default of 0 counts as 1, so neither the bar nor the beat gets a length of zero.
  gBeatsPerBar.store(int16_t(section->defaultBeatsPerBar ? section->defaultBeatsPerBar : 1));
  gClocksPerBeat.store(int16_t(section->defaultClocksPerBeat ? section->defaultClocksPerBeat : 1));
  gKeySignature.store(int16_t(section->defaultKey));
  if (!TransportRequestHas(kTransportFixedTempo)) SetEngineTempo(section->defaultTempo);
  return true;
}

// The tempo events of the next tick already give this tick its
// length, when the song is its own tempo source.
void ApplyTempoOneTickAhead(Section* section) {
  const bool ownTempo = (gSyncFlags.load(std::memory_order_relaxed) & kSyncFlagClockFromSong) != 0 ||
                        gExternalSync.load(std::memory_order_relaxed) == 0;
  if (!ownTempo) return;
  ConductorEvent* e = ValidPosition(section);
  if (e == nullptr) return;
  const int32_t next = gConductorTick.load(std::memory_order_relaxed) + 1;
  // PlayDueConductorEvents has already moved past the current tick, so testing for equality is
  // enough. The advanced position is not stored: the same records are walked again next tick, when
  // their meter, key and volume events take effect.
  for (; e->type != kConductorEnd && e->time == next; e = NextConductorEvent(e)) {
    if (e->type == kConductorTempo) ApplyConductorTempoToClock(e->value);
  }
}

}  // namespace

// A linear walk from the list's start. When no event is late enough it returns the end record, so
// callers must check the type before using the event.
ConductorEvent* FindConductorEventAtOrAfter(Section* section, int32_t tick) {
  ConductorEvent* first = nullptr;
  ConductorEvent* end = nullptr;
  if (!ConductorRange(section, &first, &end)) return nullptr;
  ConductorEvent* e = first;
  while (e->type != kConductorEnd && e->time < tick) e = NextConductorEvent(e);
  return e;
}

void ApplyConductorTempoToClock(int32_t tempo) {
  // The tempo word is stored even under a fixed tempo; only the tick length is then left alone.
  gTempoWord.store(uint16_t(tempo), std::memory_order_relaxed);
  if (!TransportRequestHas(kTransportFixedTempo)) SetTickLengthForTempo(ScaleTempo(tempo, 0));
}

// The order matters. Due events come first, so one standing at the loop length is applied and then
// replaced by the section's defaults; after a repeat the second call lets meter, key and volume
// events at tick 1 override those defaults.
void FollowConductor(Section* first) {
  PlayDueConductorEvents(first);
  if (RepeatConductor(first)) {
    PlayDueConductorEvents(first);
  } else {
    ApplyTempoOneTickAhead(first);
  }
  ConductorEvent* position = ChainConductorPosition(first);
  // The re-seek waits until the stored position is null or at the end record. Swapping the two
  // flag bits makes each request count once.
  if ((position == nullptr || position->type == kConductorEnd) &&
      (first->sectionFlags & kChainSectionReseekConductor)) {
    first->sectionFlags = uint8_t((first->sectionFlags & ~kChainSectionReseekConductor) |
                                  kChainSectionConductorReseeked);
    SetChainConductorPosition(first, FindConductorEventAtOrAfter(first, gConductorReseekTick.load()));
    PlayDueConductorEvents(first);
  }
}

// Positions outside 0..127 are clamped first. Position 64 gives 4096 x 2.03162 = 8321.5, truncated
// to 8321, about a quarter of unity.
uint16_t FaderLawGain(int32_t position) {
  const int32_t v = std::clamp(position, 0, 127);
  // f = v^2 x 2.03162, capped at unity; positions 0 and 1 are their own gain.
  if (v <= 1) return uint16_t(v);
  const float f = float(v) * float(v) * 2.03162f;
  return uint16_t(std::min(int32_t(f), 0x8000));
}

int32_t ScaleByMasterVolume(int32_t value, int32_t deviceType) {
  if (deviceType == kDeviceTypeSoftSynth || deviceType == kDeviceTypeRewire) return value;
  const int32_t master = gMasterScale.load(std::memory_order_relaxed);
  if (master == kUnityScale) return value;
  if (master == 0) return 0;
  // With the master at 64 the scale is 2064, so a volume of 100 becomes 206400 / 4096 = 50.
  return value * master / kUnityScale;
}

void SetMasterVolume(int32_t value, bool send) {
  // The master's record comes after those of the main outputs and the aux channels.
  const int32_t masterIndex = gMainOutputCount + gAuxChannelCount;
  OutputChannel* master = GetOutputRecord(masterIndex);
  // Must be read before the record and gMasterScale are overwritten below, since the test for a
  // change needs the old value.
  const int32_t previous = master != nullptr ? master->volume : gMasterScale.load() * 127 / kUnityScale;
  // The record keeps the value as given; only the gain and the scale use the clamped one.
  if (master != nullptr) master->volume = int16_t(value);
  const int32_t v = std::clamp(value, 0, 127);
  const int32_t gain = FaderLawGain(v);
  if (master != nullptr) master->gain = uint32_t(gain);
  // Adding 63 rounds to nearest, and 127 gives exactly 4096, the value ScaleByMasterVolume takes
  // as unity.
  gMasterScale.store((v * kUnityScale + 63) / 127);
  gMasterGainWord.store(gain * kUnityScale / 0x8000);
  // Scale and gain are already refreshed here; an unchanged value only saves the option bit and
  // the messages.
  if (value == previous) return;
  if (master != nullptr) master->options |= kOutputVolumeFromController;
  if (!send) return;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output == nullptr) break;
    const uint8_t type = output->slotType[0];
    if (type == kDeviceTypeSoftSynth || type == kDeviceTypeRewire) continue;
    if ((output->options & kOutputPlayedByAudibleTrack) == 0 || output->volumeController != 7) continue;
    MidiSendRoutine routine = SendRoutineFromId(output->slotRoutine[0]);
    if (routine == nullptr) continue;
    // Works from the output's own stored volume and the scale set above, so repeated master
    // changes do not build up in output->volume.
    const int32_t scaled = std::clamp(ScaleByMasterVolume(output->volume, type), 0, 127);
    // A control change on the slot's channel: the low four bits join 0xB0, so channel value 3
    // gives status 0xB3.
    MidiPacket packet = {0x80, 9, 0, {uint8_t(0xB0 | (output->slotChannel[0] & 0x0F)), 7, uint8_t(scaled)}};
    routine(&packet, output->slotPort[0]);
  }
}
