// A playing node never sees its list change under it: each step builds a
// new list from the old one and hands it over (ReplaceChannelAutomation).
#include "windows/mixer_automation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "audio/audio_time.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "editors/automation_lanes.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/fader_law.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/edit_while_playing.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/sysex_records.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "model/section_flags.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "midi/files/port_changes.h"
#include "midi/ports/output_names.h"
#include "core/pascal_strings.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "plugins/plugin_insert.h"
#include "windows/assign_slider_dialog.h"
#include "windows/mixer_midi.h"
#include "windows/mixer_automation_rewrite.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"

namespace {

struct RecordingStep {
  const OutputChannel* channel;
  int32_t tick;
  int32_t which;
  bool failed;
};

// The points of one step into the owner's list; a missing channel data is
// made first.
bool RecordInto(Handle* owner, const RecordingStep& step) {
  if (*owner == 0 && NewAudioChannelData(owner, gAudioEngine.AudioDeviceSampleRate()) != noErr) return false;
  const auto* record = static_cast<const AudioChannelData*>(TbHandleDeref(*owner));
  if (record == nullptr) return false;
  const float rate = record->sampleRate;
  Handle list = 0;
  if (record->automation != 0 && CloneHandleChecked(record->automation, &list) != noErr) return false;
  TickSamplePosition cache{};
  const int64_t frame = TicksToSamples(step.tick, &cache, false, 0, rate);
  const bool channelValues = ShowsChannelValues();
  const auto gain = uint16_t(gFaderLawTable[size_t(GetStripLevel(channelValues) & 127)]);
  const uint8_t* pan = GetStripPanAddress(channelValues);
  const uint16_t panValue = pan != nullptr ? *pan : 64;
  const auto send = uint16_t(channelValues ? 0 : gMixerPage - 1);
  OSErr status = noErr;
  if ((step.which & kRecordLevel) != 0)
    status = AddAutomationPoint(&list, gain, frame, panValue,
                                channelValues ? kAutomationVolume : kAutomationSendVolume, send);
  if (status == noErr && (step.which & kRecordPan) != 0)
    status = AddAutomationPoint(&list, gain, frame, panValue, channelValues ? kAutomationPan : kAutomationSendPan,
                                send);
  if (status != noErr) {
    if (list != 0) TbHandleDispose(list);
    return false;
  }
  return ReplaceChannelAutomation(*owner, list) == noErr;
}

void RecordTrack(void* data) {
  auto* step = static_cast<RecordingStep*>(data);
  if (gCurrentTrack == nullptr || TrackTableOutput(gCurrentTrack) != step->channel) return;
  if (!RecordInto(&gCurrentTrack->audioData, *step)) step->failed = true;
}

// The first of the current track's events from the tick on (with
// atTickOnly, at the tick) for which found(event, length) holds, or null.
template <typename Found>
TrackEvent* FindTrackEvent(int32_t tick, bool atTickOnly, Found found) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return nullptr;
  auto* first = reinterpret_cast<TrackEvent*>(block.start);
  for (TrackEvent* e = FindEventAtOrAfter(first, block.end, tick); e != nullptr && EventHeadInBlock(e, block.end);) {
    if (atTickOnly && e->time != tick) break;
    const int32_t length = CheckedEventLength(e, block.end);
    if (length <= 0) break;
    if (found(e, length)) return e;
    e = reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(e) + length);
  }
  return nullptr;
}

template <typename Found>
TrackEvent* FindEventAtTick(int32_t tick, Found found) {
  return FindTrackEvent(tick, true, found);
}

// The current track's controller event of that status and number at the
// tick, or null.
ShortEvent* ControllerAt(int32_t tick, uint8_t status, uint8_t controller) {
  return reinterpret_cast<ShortEvent*>(FindEventAtTick(tick, [&](TrackEvent* e, int32_t length) {
    const auto* event = reinterpret_cast<const ShortEvent*>(e);
    return length == kShortEventSize && event->status == status && event->data1 == controller;
  }));
}

// Whether the current track already holds that whole message (0xF0
// through 0xF7) at the tick.
bool HasSysexAt(int32_t tick, const std::vector<uint8_t>& message) {
  const size_t stored = message.size() - 1;  // the records keep it without its 0xF0
  return FindEventAtTick(tick, [&](TrackEvent* e, int32_t length) {
           if ((e->status & 0xF0) != kEventKindSysex || size_t(length) < sizeof(SysexMessageHead) + stored)
             return false;
           const auto* at = reinterpret_cast<const uint8_t*>(e);
           return LoadField<uint32_t>(at, offsetof(SysexMessageHead, messageLength)) == stored &&
                  std::memcmp(at + sizeof(SysexMessageHead), message.data() + 1, stored) == 0;
         }) != nullptr;
}

// Whether the current track holds a message of the knob's SysEx template at
// any tick and of any value: equal to the template filled at the knob's
// lowest value in every byte that filling it at the highest leaves alone
// (the value and the checksum are the bytes that change).
bool HasTemplateEvent(const OutputChannel* channel, Handle knobTemplate) {
  std::vector<uint8_t> lowest, highest;
  const uint8_t* event = SliderTemplateEvent(knobTemplate);
  if (!FillSysExTemplate(event, 0, channel->slotChannel[0], &lowest) ||
      !FillSysExTemplate(event, 127, channel->slotChannel[0], &highest) || lowest.size() != highest.size())
    return false;
  const size_t stored = lowest.size() - 1;  // the records keep it without its 0xF0
  return FindTrackEvent(0, false, [&](TrackEvent* e, int32_t length) {
           if ((e->status & 0xF0) != kEventKindSysex || size_t(length) < sizeof(SysexMessageHead) + stored)
             return false;
           const auto* at = reinterpret_cast<const uint8_t*>(e);
           if (LoadField<uint32_t>(at, offsetof(SysexMessageHead, messageLength)) != stored) return false;
           for (size_t k = 0; k < stored; ++k)
             if (lowest[k + 1] == highest[k + 1] && at[sizeof(SysexMessageHead) + k] != lowest[k + 1]) return false;
           return true;
         }) != nullptr;
}

// A controller value into the current track at the tick: the event of the
// same number already there takes the value, else a new one goes in.
bool RecordController(int32_t tick, uint8_t channel, uint8_t controller, uint8_t value) {
  const auto status = uint8_t(kEventKindController | (channel & 0x0F));
  if (ShortEvent* event = ControllerAt(tick, status, controller)) {
    event->data2 = value;
    return true;
  }
  return InsertShortEvent(tick, kEventKindController, uint8_t(channel & 0x0F), controller, value) == noErr;
}

// A knob that sends its SysEx template records the filled message, once
// at a tick; a template that cannot be filled records nothing.
bool RecordTemplate(int32_t tick, const OutputChannel* channel, Handle knobTemplate, int32_t value) {
  std::vector<uint8_t> message;
  if (!FillSysExTemplate(SliderTemplateEvent(knobTemplate), value, channel->slotChannel[0], &message)) return true;
  if (HasSysexAt(tick, message)) return true;
  Handle bytes = 0;
  if (TbHandleFromBytes(message.data(), &bytes, int32_t(message.size())) != noErr) return false;
  const bool kept = InsertSysexEvent(bytes, tick) >= 0;
  TbHandleDispose(bytes);
  return kept;
}

// One knob's value: its controller event, or its template's message.
bool RecordKnob(int32_t tick, const OutputChannel* channel, MixerKnob knob) {
  const bool volume = knob == MixerKnob::kVolume;
  const int32_t value = volume ? std::clamp<int32_t>(OutputVolume(channel), 0, 127) : channel->pan & 0x7F;
  const uint8_t templateBit = volume ? kOutputVolumeByTemplate : kOutputPanByTemplate;
  if ((channel->bankFlags & templateBit) != 0)
    return RecordTemplate(tick, channel, volume ? channel->storedSysex2 : channel->storedSysex, value);
  const uint8_t controller = (volume ? channel->volumeController : channel->panController) & 0x7F;
  return RecordController(tick, channel->slotChannel[0], controller, uint8_t(value));
}

// The step's knobs into the current track, the edit bracketed so that the
// playing clock never walks a list that moved.
bool RecordKnobs(const RecordingStep& step) {
  BeginTrackEdit();
  bool kept = true;
  if ((step.which & kRecordLevel) != 0) kept = RecordKnob(step.tick, step.channel, MixerKnob::kVolume);
  if (kept && (step.which & kRecordPan) != 0) kept = RecordKnob(step.tick, step.channel, MixerKnob::kPan);
  EndTrackEdit();
  return kept;
}

// A MIDI output's move as events of the tracks that play through it.
void RecordMidiTrack(void* data) {
  auto* step = static_cast<RecordingStep*>(data);
  if (gCurrentTrack == nullptr || TrackTableOutput(gCurrentTrack) != step->channel) return;
  if (!RecordKnobs(*step)) step->failed = true;
}

struct MixerEventStep {
  const OutputChannel* channel;
  int32_t tick;
  uint8_t kind, data1, data2;
  bool failed;
};

void RecordEventIntoTrack(void* data) {
  auto* step = static_cast<MixerEventStep*>(data);
  if (gCurrentTrack == nullptr || TrackTableOutput(gCurrentTrack) != step->channel) return;
  const uint8_t channel = step->channel->slotChannel[0] & 0x0F;
  const auto status = uint8_t(step->kind | channel);
  const bool controller = step->kind == kEventKindController;
  BeginTrackEdit();
  auto* there = reinterpret_cast<ShortEvent*>(FindEventAtTick(step->tick, [&](TrackEvent* e, int32_t length) {
    const auto* event = reinterpret_cast<const ShortEvent*>(e);
    return length == kShortEventSize && event->status == status && (!controller || event->data1 == step->data1);
  }));
  if (there != nullptr) {
    there->data1 = step->data1;
    there->data2 = step->data2;
  } else if (InsertShortEvent(step->tick, step->kind, channel, step->data1, step->data2) != noErr) {
    step->failed = true;
  }
  EndTrackEdit();
}

// The drag being recorded: its strip, the controls it moves (the page's,
// with the send number) and the tick it started at.
struct DragRecording {
  bool on;
  const OutputChannel* channel;
  int32_t index;  // the strip's: group members and shift moves change the current one
  int32_t which;
  bool channelValues;
  uint16_t send;
  int32_t startTick;
};
DragRecording gDragRecording{};

// Whether the event is a point of a control the drag moves.
bool IsDraggedControl(const AutomationEvent& e) {
  const DragRecording& d = gDragRecording;
  AutomationEvent key{};
  key.index = d.send;
  for (const int32_t control : {kRecordLevel, kRecordPan}) {
    if ((d.which & control) == 0) continue;
    const bool level = control == kRecordLevel;
    key.kind = d.channelValues ? (level ? kAutomationVolume : kAutomationPan)
                               : (level ? kAutomationSendVolume : kAutomationSendPan);
    if (e.kind == key.kind && AutomationEventsMatch(e, key)) return true;
  }
  return false;
}

// The frame of the tick on the owner's time line.
int64_t OwnerFrame(Handle owner, int32_t tick) {
  const AudioChannelData* record = AudioChannelDataOf(owner);
  if (record == nullptr) return 0;
  TickSamplePosition cache{};
  return TicksToSamples(tick, &cache, false, 0, record->sampleRate);
}

// Every list the strip records into, as RecordMixerAutomation chooses it.
template <typename Visit>
void ForEachRecordingOwner(const OutputChannel* channel, int32_t index, Visit visit) {
  if (FindOutputDriver(channel->slotType[0]) == nullptr) return;
  if ((channel->flags & kOutputAuxBuss) != 0 || index >= gMainOutputCount) {
    if (channel->audioData != 0) visit(channel->audioData);
    return;
  }
  struct Context {
    const OutputChannel* channel;
    Visit* visit;
  } context{channel, &visit};
  ForEachTrack(
      [](void* data) {
        auto* c = static_cast<Context*>(data);
        if (gCurrentTrack != nullptr && TrackTableOutput(gCurrentTrack) == c->channel && gCurrentTrack->audioData != 0)
          (*c->visit)(gCurrentTrack->audioData);
      },
      &context);
}

// "Automation:", item 17 of the mixer's labels: without its colon, the name
// of a track made to take a strip's moves.
constexpr int32_t kMixerLabelAutomation = 17;

// The current section's tracks (by index) that play through main output
// `index` or another member of its group.
std::vector<int32_t> TracksOfGroup(int32_t index) {
  struct Context {
    std::vector<bool> members;
    std::vector<int32_t> tracks;
  } context{std::vector<bool>(size_t(std::max(gMainOutputCount, 0)), false), {}};
  ForEachGroupMember(index, [&context](int32_t member, OutputChannel*) { context.members[size_t(member)] = true; });
  ForEachTrack(
      [](void* data) {
        auto* c = static_cast<Context*>(data);
        if (gCurrentTrack == nullptr || TrackTableOutput(gCurrentTrack) == nullptr) return;
        const int32_t output = GetTrackOutputIndex();
        if (output >= 0 && size_t(output) < c->members.size() && c->members[size_t(output)])
          c->tracks.push_back(GetCurrentTrackIndex());
      },
      &context);
  return context.tracks;
}

// A new track of the current section that plays through main output
// `index` alone, named "Automation"; its index, or -1 when the section has
// no room for it.
int32_t MakeAutomationTrack(int32_t index) {
  const OutputChannel* channel = GetOutputRecord(index);
  if (gCurrentSection == nullptr || channel == nullptr || !FindFreeTrackNumber() || !AppendEmptyTrack()) return -1;
  RegisterTrackNumber(nullptr);
  Track* track = gCurrentTrack;
  const uint8_t type = channel->slotType[0];
  track->outputPort = channel->slotPort[0];
  track->channel = channel->slotChannel[0];
  RouteTrackThroughOutput(track, index, type);
  if (FindOutputDriver(type) != nullptr) track->audioFlags |= kTrackAudioUsesTable;
  AssignTrackOutputs();
  UpdateCurrentChannel();
  Str255 name;
  CopyPascalString(GetMixerLabel(kMixerLabelAutomation), name);
  if (name[0] > 0) --name[0];
  SetTrackName(track, name);
  gDocumentDirty = 1;
  gWindows.InvalidateTracksWindow();
  return GetCurrentTrackIndex();
}

// Whether the current track already holds a value of a control the drag
// moves: a point of its kind for an output on an audio driver; else an event
// of the knob's controller on the output's slot-0 channel, or of its SysEx
// template (whatever its value).
bool TrackHoldsDraggedControl(const OutputChannel* channel) {
  if (FindOutputDriver(channel->slotType[0]) != nullptr) {
    const AudioChannelData* record = gCurrentTrack->audioData != 0 ? AudioChannelDataOf(gCurrentTrack->audioData) : nullptr;
    if (record == nullptr || record->automation == 0) return false;
    int32_t size = 0;
    const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(record->automation, &size));
    for (int32_t i = 0; events != nullptr && i < size / kAutomationEventSize; ++i)
      if (events[i].time < kAutomationScanLimit && IsDraggedControl(events[i])) return true;
    return false;
  }
  for (const MixerKnob knob : {MixerKnob::kVolume, MixerKnob::kPan}) {
    const bool volume = knob == MixerKnob::kVolume;
    if ((gDragRecording.which & (volume ? kRecordLevel : kRecordPan)) == 0) continue;
    const uint8_t templateBit = volume ? kOutputVolumeByTemplate : kOutputPanByTemplate;
    if ((channel->bankFlags & templateBit) != 0) {
      if (HasTemplateEvent(channel, volume ? channel->storedSysex2 : channel->storedSysex)) return true;
      continue;
    }
    const auto status = uint8_t(kEventKindController | (channel->slotChannel[0] & 0x0F));
    const uint8_t controller = (volume ? channel->volumeController : channel->panController) & 0x7F;
    if (FindTrackEvent(0, false, [&](TrackEvent* e, int32_t length) {
          const auto* event = reinterpret_cast<const ShortEvent*>(e);
          return length == kShortEventSize && event->status == status && event->data1 == controller;
        }) != nullptr)
      return true;
  }
  return false;
}

// Before a recorded drag moves them, the values of the strips of the
// dragged strip's group go, at the song's first tick, into each of their
// tracks that holds none yet: the song played from its start then begins
// as it sounded before the drag. With no track to take the moves, a new
// "Automation" track plays through the strip. False when none could be
// made.
bool PrepareRecordingTracks(int32_t index) {
  const int32_t savedTrack = GetCurrentTrackIndex();
  std::vector<int32_t> tracks = TracksOfGroup(index);
  bool ready = true;
  if (tracks.empty()) {
    const int32_t made = MakeAutomationTrack(index);
    if (made >= 0) tracks.push_back(made);
    ready = made >= 0;
  }
  for (const int32_t track : tracks) {
    SetCurrentTrackIndex(track);
    const int32_t output = GetTrackOutputIndex();
    OutputChannel* channel = GetOutputRecord(output);
    if (channel == nullptr || TrackHoldsDraggedControl(channel)) continue;
    gCurrentOutputIndex = output;
    const RecordingStep step{channel, kSongFirstTick, gDragRecording.which, false};
    if (FindOutputDriver(channel->slotType[0]) != nullptr) {
      RecordInto(&gCurrentTrack->audioData, step);
    } else if (ShowsChannelValues()) {
      RecordKnobs(step);
    }
  }
  gCurrentOutputIndex = index;
  if (savedTrack >= 0) SetCurrentTrackIndex(savedTrack);
  return ready;
}

}  // namespace

bool BeginMixerRecording(int32_t which) {
  gDragRecording.on = false;
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (!IsAutomationRecording() || channel == nullptr || gCurrentOutputIndex >= MixerMasterIndex()) return true;
  const bool channelValues = ShowsChannelValues();
  const auto send = uint16_t(channelValues ? 0 : gMixerPage - 1);
  gDragRecording = {false, channel, gCurrentOutputIndex, which, channelValues, send, gTickCount.load()};
  if (gCurrentOutputIndex < gMainOutputCount && !PrepareRecordingTracks(gCurrentOutputIndex)) return false;
  gDragRecording.on = true;
  ForEachRecordingOwner(channel, gCurrentOutputIndex, [](Handle owner) {
    const int64_t from = OwnerFrame(owner, gDragRecording.startTick);
    RewriteChannelAutomation(owner, [&](AutomationEvent& e) {
      if (IsDraggedControl(e) && int64_t(e.time) >= from) e.flags = uint8_t(e.flags | kAutomationEventOff);
      return true;
    });
  });
  return true;
}

void EndMixerDragRecording() {
  if (!gDragRecording.on) return;
  gDragRecording.on = false;
  const int32_t endTick = gTickCount.load();
  ForEachRecordingOwner(gDragRecording.channel, gDragRecording.index, [endTick](Handle owner) {
    const int64_t first = OwnerFrame(owner, gDragRecording.startTick), last = OwnerFrame(owner, endTick);
    RewriteChannelAutomation(owner, [&](AutomationEvent& e) {
      if ((e.flags & kAutomationEventOff) == 0 || !IsDraggedControl(e)) return true;
      if (int64_t(e.time) >= first && int64_t(e.time) <= last) return false;
      e.flags = uint8_t(e.flags & ~kAutomationEventOff);
      return true;
    });
  });
}

bool IsAutomationRecording() {
  return (gSettingsBlock[kSettingAutomation] & kAutomationRecordingOn) != 0 && gPlaying != 0;
}

bool RecordMixerAutomation(int32_t tick, int32_t which) {
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (channel == nullptr) return true;
  RecordingStep step{channel, tick, which, false};
  if (FindOutputDriver(channel->slotType[0]) == nullptr) {
    // MIDI has no sends.
    if (gCurrentOutputIndex >= gMainOutputCount || !ShowsChannelValues()) return true;
    ForEachTrack(RecordMidiTrack, &step);
    return !step.failed;
  }
  if ((channel->flags & kOutputAuxBuss) != 0 || gCurrentOutputIndex >= gMainOutputCount) {
    step.failed = !RecordInto(&channel->audioData, step);
  } else {
    ForEachTrack(RecordTrack, &step);
  }
  return !step.failed;
}

bool RecordMasterVolume(int32_t tick, int32_t volume, int32_t previous) {
  constexpr int32_t kFirstTick = 1;
  if (gCurrentSection == nullptr) return false;
  BeginConductorEdit();
  bool earlier = false;
  for (ConductorEvent* e = GetConductorList(gCurrentSection);; e = NextConductorEvent(e)) {
    if (e->type == kConductorMasterVolume) break;
    if (e->time > kFirstTick || e->type == kConductorEnd) {
      earlier = true;
      break;
    }
  }
  OSErr status = noErr;
  if (earlier && tick > kFirstTick) status = SetMasterVolumeAt(previous, kFirstTick);
  if (status == noErr) status = SetMasterVolumeAt(volume, std::max(tick, kFirstTick));
  EndConductorEdit(kFirstTick);
  return status == noErr;
}

bool WriteStripValuesToCurrentTrack(int32_t tick) {
  OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (channel == nullptr || gCurrentTrack == nullptr || !ShowsChannelValues()) return true;
  const RecordingStep step{channel, tick, kRecordLevel | kRecordPan, false};
  if (FindOutputDriver(channel->slotType[0]) == nullptr) return RecordKnobs(step);
  return RecordInto(&gCurrentTrack->audioData, step);
}

bool RecordMixerEvent(uint8_t kind, int32_t tick, uint8_t data1, uint8_t data2) {
  const OutputChannel* channel = GetOutputRecord(gCurrentOutputIndex);
  if (channel == nullptr || FindOutputDriver(channel->slotType[0]) != nullptr) return true;
  MixerEventStep step{channel, tick, uint8_t(kind & 0xF0), uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F), false};
  ForEachTrack(RecordEventIntoTrack, &step);
  return !step.failed;
}
