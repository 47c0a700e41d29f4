// Inserting a plug-in: the target channel, its channel data made on
// demand, the instantiation at the end of the rack as one undoable step,
// and the wiring that lets an instrument hear its tracks.
#include "plugins/plugin_insert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/track_audio_files.h"
#include "core/ui_hooks.h"
#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "midi/files/port_changes.h"
#include "midi/files/program_names.h"
#include "midi/ports/output_edits.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/program_name_lists.h"
#include "model/section_flags.h"
#include "model/track_names.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"

// An insertion runs in three stages. GetTargetChainForInsert turns a window or output row into a
// channel data handle, InsertPluginIntoChannel puts its arguments into gInsert and runs
// InsertOperation directly or through the undo wrapper, and ConnectInsertedPlugin then finds the
// new instance as the last of the rack and sets up its ports, tracks and routing. The steps lean
// on shared state: the current section and track, the output rows (main outputs first, aux busses
// after them) and the one pending request. The remaining functions look for a free aux bus, point
// tracks at a soft synth and rebuild its program lists.
Handle gInsertTarget = 0;

namespace {

constexpr int16_t kDefaultSampleBits = 16;
constexpr int32_t kMultitimbralChannels = 16;
constexpr uint8_t kOutputModeFromTrack = 11;
// The block size plug-ins are made with while no device tells its own.
constexpr int32_t kDefaultBlockFrames = 512;

// The insertion an undoable step runs (its operation takes no arguments).
struct InsertRequest {
  int32_t flags;
  float driverRate;
  Handle channelData;
  int32_t listIndex;
  int32_t synthPort;
  int32_t undoKind;
  // Written by InsertOperation and read by InsertPluginIntoChannel once the step has run, since
  // the operation cannot return a value.
  OSErr status;
};
// Holds one request at a time. InsertOperation reads it by reference until its end, so an
// insertion must not start inside another.
InsertRequest gInsert{};

// Compares the slot's address, not the handle in it, so it also works for a slot that is still
// empty.
bool IsCurrentTrackSlot(const Handle* slot) {
  return HasCurrentTrack() && (slot == &gCurrentTrack->audioData || slot == &gCurrentTrack->audioData2);
}

// Needs a current track; the caller checks HasCurrentTrack first.
Handle* CurrentTrackSlot() {
  return (gCurrentTrack->audioFlags & kTrackAudioSecondSlot) ? &gCurrentTrack->audioData2 : &gCurrentTrack->audioData;
}

// The rate of the audio driver; every driver of a run plays at the
// device's rate.
float DriverRate() {
  const float rate = gAudioEngine.AudioDeviceSampleRate();
  return rate > 0.0f ? rate : kDefaultDeviceSampleRate;
}

// Null for an empty chain, otherwise the instance whose next is null.
PluginInstance* LastInChain(PluginInstance* head) {
  while (head != nullptr && head->next != nullptr) head = head->next;
  return head;
}

// The output row (main output or aux bus) whose channel data this is; -1
// for a track's.
int32_t OutputRowOfData(Handle data) {
  // A zero handle would match the first row that has no channel data, so the caller passes a live
  // one.
  for (int32_t i = 0; i < OutputRecordCount(); ++i)
    if (GetOutputRecord(i)->audioData == data) return i;
  return -1;
}

void RedrawRackWindows() {
  gWindows.InvalidateMixerWindow();
  gWindows.InvalidateTracksWindow();
}

void InsertOperation() {
  InsertRequest& r = gInsert;
  if (r.undoKind >= 0) SetCurrentUndoKind(r.undoKind);
  AudioChannelData* channel = AudioChannelDataOf(r.channelData);
  float rate = channel->sampleRate;
  if (r.driverRate != 0.0f) rate = r.driverRate;
  PluginInstance* head = ChannelRackHead(r.channelData);
  OSErr status = InstantiatePlugin(nullptr, r.listIndex, rate, EngineBlockFrames(), &head, 0);
  // Stored before the status is looked at, so a head that InstantiatePlugin handed back is kept
  // whatever it returned. A rack that is still empty is not written.
  if (head != nullptr) SetChannelRackHead(r.channelData, head);
  // A plug-in without audio inputs counts as inserted and goes on to be wired like the others.
  if (status == kMsgPluginNoAudioInputs) status = noErr;
  r.status = status;
  if (status != noErr) {
    // Nothing changed: undo passes over the step.
    if (r.undoKind >= 0) SetCurrentUndoKind(kUndoKindPassedOver);
    return;
  }
  ConnectInsertedPlugin((r.flags & kInsertKeepPlayingNoWiring) == 0, r.channelData, r.synthPort, r.listIndex);
  RedrawRackWindows();
  // The metronome's instrument leaves the document unmarked, unlike an insertion on any other
  // port.
  if (r.synthPort != kMetronomeSynthPort) gDocumentDirty = 1;
}

}  // namespace

int32_t EngineBlockFrames() {
  AudioDriverOps* driver = FindOutputDriver(gAudioDeviceType);
  const int32_t frames = driver != nullptr ? gAudioEngine.AudioDriverBlockFrames(driver) : 0;
  return frames > 0 ? frames : kDefaultBlockFrames;
}

PluginInstance* ChannelRackHead(Handle channelData) {
  const AudioChannelData* channel = AudioChannelDataOf(channelData);
  // With any of the rack bits set, the bytes at kAudioDataRack are not taken for a pointer.
  if (channel == nullptr || (channel->flags & kAudioDataRackBits) != 0) return nullptr;
  PluginInstance* head = nullptr;
  // The head is kept as raw bytes inside the channel data; copying it out makes no assumption
  // about alignment at that offset.
  std::memcpy(&head, reinterpret_cast<const uint8_t*>(channel) + kAudioDataRack, sizeof head);
  return head;
}

void SetChannelRackHead(Handle channelData, PluginInstance* head) {
  AudioChannelData* channel = AudioChannelDataOf(channelData);
  if (channel == nullptr) return;
  auto* bytes = reinterpret_cast<uint8_t*>(channel);
  // All eight bytes are cleared first, so that a four-byte pointer leaves no old bytes behind it.
  std::memset(bytes + kAudioDataRack, 0, 8);
  std::memcpy(bytes + kAudioDataRack, &head, sizeof head);
  if (head != nullptr) LinkChainToOwner(head, 0, channelData);
}

// The slot should be empty: its old handle is overwritten, not disposed. On failure the slot stays
// as it was.
OSErr NewAudioChannelData(Handle* slot, float sampleRate) {
  const bool trackSlot = IsCurrentTrackSlot(slot);
  Handle data = 0;
  const OSErr status = AllocAudioChannelData(&data);
  if (status != noErr) return status;
  AudioChannelData* channel = AudioChannelDataOf(data);
  channel->sampleRate = sampleRate;
  if (channel->format.bits == 0) channel->format.bits = kDefaultSampleBits;
  // ConnectInsertedPlugin reads this flag later to choose between wiring a track and wiring an
  // output row.
  if (!trackSlot) channel->flags |= kAudioDataNotTrackSlot;
  *slot = data;
  return noErr;
}

// Returns 0 for a missing track or row, an unknown kind, a failed allocation, or an empty slot
// with doNotCreate. In the last two cases the index and assignment are already filled in, so the
// caller tests the handle, not those.
Handle GetTargetChainForInsert(int32_t targetKind, int32_t index, bool doNotCreate, int32_t* outIndex,
                               int32_t* outAssignment) {
  Handle* slot = nullptr;
  float rate = 0.0f;
  switch (targetKind) {
    case kInsertTargetTrack:
    case kInsertTargetEffectsWindow:
    case kInsertTargetEffectsWindowDrop:
      // The effects window shows no channel of its own yet: its target is
      // the current track, as when it shows none.
      if (!HasCurrentTrack()) return 0;
      // The index given out packs section and track: section 2, track 5 gives 2 << 8 | 5 = 517.
      slot = CurrentTrackSlot();
      rate = DriverRate();
      *outIndex = gCurrentSectionIndex << 8 | gCurrentTrackNumber;
      *outAssignment = kAssignTrack;
      break;
    case kInsertTargetOutput: {
      // A negative index stands for the current output.
      const int32_t row = index < 0 ? gCurrentOutputIndex : index;
      OutputChannel* output = GetOutputRecord(row);
      if (output == nullptr) return 0;
      // Rows from gMainOutputCount up are aux busses: with 4 main outputs, row 6 is aux bus 2.
      if (row >= gMainOutputCount) {
        *outIndex = row - gMainOutputCount;
        *outAssignment = kAssignAux;
      } else {
        // A main output can take plug-ins only when its device type has an output driver.
        if (FindOutputDriver(output->slotType[0]) == nullptr) return 0;
        *outIndex = row;
        *outAssignment = kAssignMainOutput;
      }
      slot = &output->audioData;
      rate = DriverRate();
      break;
    }
    default:
      return 0;
  }
  if (*slot == 0 && !doNotCreate && NewAudioChannelData(slot, rate) != noErr) return 0;
  return *slot;
}

Handle GetTargetForInsertAndRedraw(int32_t targetKind, int32_t index, bool doNotCreate, int32_t* outIndex,
                                   int32_t* outAssignment) {
  // The popup opens where the pointer is: there is no shared rectangle to
  // convert.
  return GetTargetChainForInsert(targetKind, index, doNotCreate, outIndex, outAssignment);
}

OSErr InsertPluginIntoChannel(int32_t flags, float driverRate, Handle channelData, int32_t listIndex,
                              int32_t synthPort, int32_t undoKind) {
  // InsertOperation uses the channel data without a check of its own, so a dead handle has to be
  // turned away here.
  if (AudioChannelDataOf(channelData) == nullptr) return kErrParam;
  if ((flags & kInsertKeepPlayingNoWiring) == 0) gPlayEngine.StopPlaybackForEdit(0);
  gInsert = InsertRequest{flags, driverRate, channelData, listIndex, synthPort, undoKind, noErr};
  if (undoKind >= 0) {
    // A step the undo wrapper could not run is reported as lack of memory; the status in gInsert
    // is not consulted then.
    if (RunUndoableKeepLocators(InsertOperation) == 0) return kErrMemFull;
  } else {
    InsertOperation();
  }
  return gInsert.status;
}

// Must follow the instantiation directly, because the new instance is recognised only by being
// last in the rack.
void ConnectInsertedPlugin(bool wireInstrument, Handle channelData, int32_t synthPort, int32_t listIndex) {
  PluginInstance* head = ChannelRackHead(channelData);
  PluginInstance* added = LastInChain(head);
  PluginListEntry* entry = PluginEntryAt(listIndex);
  if (added == nullptr || entry == nullptr) return;
  AudioChannelData* channel = AudioChannelDataOf(channelData);
  const bool trackChannel = (channel->flags & kAudioDataNotTrackSlot) == 0;
  const int32_t row = trackChannel ? -1 : OutputRowOfData(channelData);
  const bool aux = row >= gMainOutputCount;

  // The MIDI assignment, and the routing the new instance takes over: the
  // device type, its port, and the channel on it.
  uint8_t routeChannel = 0, routeKind = kPinNotRouted, routeExtra = 0;
  int32_t port = 0, kind = 0, extra = 0;
  if (!trackChannel) {
    kind = aux ? kAssignAux : kAssignMainOutput;
    port = aux ? row - gMainOutputCount : row;
    if (const OutputChannel* output = GetOutputRecord(row)) {
      routeKind = output->slotType[0];
      routeChannel = output->slotPort[0];
      routeExtra = output->slotChannel[0];
    }
  } else {
    kind = kAssignTrack;
    port = gCurrentSectionIndex << 8 | gCurrentTrackNumber;
    // Walks to the instance in front of the new one, whose routing is taken over. In a rack A, B,
    // new it stops at B; when the new instance is alone it stops at the new one itself and reads
    // that one's routing.
    const PluginInstance* before = head;
    while (before != nullptr && before->next != added && before != added) before = before->next;
    GetPluginOutputRouting(before != nullptr ? before : added, 0, &routeChannel, &routeKind, &routeExtra, false);
  }
  // Every insertion gets the assignment of its track or output here. An instrument that obtains a
  // synth port has it replaced further down.
  AccessPluginMidiOutput(added, &port, &kind, &extra, true);
  if (synthPort != kMetronomeSynthPort) NoteRecentlyUsedPlugin(listIndex);

  const bool instrument = (entry->stateFlags & kPluginStateInstrument) != 0;
  // Only the instance FindChainInstrument reports gets a port. An instrument added to a rack where
  // another one is reported skips both branches and keeps the routing read above.
  if (instrument && FindChainInstrument(head) == added) {
    channel->flags |= kAudioDataHoldsInstrument;
    // Ports run from 1 to kMetronomeSynthPort. Anything else goes in as -1, and the number
    // AssignSynthPort writes back is used.
    int32_t number = synthPort > 0 && synthPort <= kMetronomeSynthPort ? synthPort : -1;
    // Noted before AssignSynthPort can overwrite the number, because the choice of tracks below
    // depends on whether the caller named a port.
    const bool hadPort = number > 0;
    if (AssignSynthPort(channelData, &number, trackChannel ? -1 : row) == noErr && number > 0) {
      entry->synthPort = uint8_t(number);
      added->synthPortId = uint8_t(number);
      port = number;
      kind = kSynthPortKind;
      AccessPluginMidiOutput(added, &port, &kind, &extra, true);
      if (number != kMetronomeSynthPort) RefreshSynthProgramLists(uint8_t(number), added);
    }
    if (wireInstrument && number > 0 && synthPort != kMetronomeSynthPort) {
      const bool multitimbral = (entry->optionFlags & kPluginOptionMultitimbral) != 0;
      // There are three cases. An instrument on an output points a run of tracks at the port, one
      // on a track without a given port points just that track at channel 0, and one on a track
      // with a given port points the run but spares a current track that already plays a soft
      // synth.
      if (!trackChannel || !hadPort) {
        if (!trackChannel)
          AssignSynthOutputs(number, multitimbral ? kMultitimbralChannels : 1, false);
        else
          PointTrackAtSynth(number, 0);
      } else {
        AssignSynthOutputs(number, multitimbral ? kMultitimbralChannels : 1, true);
      }
      if ((entry->optionFlags & kPluginOptionFlag16) != 0 && HasCurrentTrack())
        gCurrentTrack->outputCount = kOutputModeFromTrack;
      if (trackChannel) SetTrackNameFromSynth(channelData, head);
    }
    // The rack is now fed by the synth port itself; port 0 is stored when none was obtained.
    routeKind = kDeviceTypeSoftSynth;
    routeChannel = uint8_t(number > 0 ? number : 0);
    routeExtra = 0;
  } else if (!instrument && (routeKind == kPinNotRouted || FindOutputDriver(routeKind) == nullptr)) {
    // An effect on a channel whose output reaches no audio driver plays
    // through the default device.
    routeKind = uint8_t(gAudioDeviceType);
    routeChannel = 0;
    routeExtra = 0;
  }
  // Called with the head, not the new instance, so the routing is set for the chain and not just
  // for its last member.
  SetChainOutputRouting(head, 0, routeChannel, routeKind, routeExtra);
  // Headless, the editor does not open; nobody asked for it by name here,
  // so nothing is said.
  if ((added->editorFlags & kEditorExists) != 0) OpenPluginEditorWindow(added, synthPort);
  gWindows.InvalidateMixerWindow();
}

Handle FindOrCreateAuxTarget(int32_t* outRow, bool fromLast, bool includeHidden) {
  *outRow = -1;
  const int32_t count = gAuxChannelCount;
  for (int32_t k = 0; k < count; ++k) {
    // With 3 busses, fromLast visits 2, 1, 0 and otherwise 0, 1, 2.
    const int32_t bus = fromLast ? count - 1 - k : k;
    const int32_t row = gMainOutputCount + bus;
    OutputChannel* output = GetOutputRecord(row);
    if (output == nullptr) continue;
    (void)includeHidden;  // no aux bus is hidden from the mixer yet
    if (output->audioData == 0 || ChannelRackHead(output->audioData) == nullptr) {
      int32_t index = 0, assignment = 0;
      *outRow = row;
      // The row is already set here, so a failed allocation returns 0 with a valid row; test the
      // handle.
      return GetTargetChainForInsert(kInsertTargetOutput, row, false, &index, &assignment);
    }
  }
  // A search from the last position never makes a new bus.
  if (fromLast || AnyAuxWithoutRack(true, includeHidden) != 0) return 0;
  const OutputChannel* master = GetMasterOutput();
  const uint8_t type = master != nullptr ? master->slotType[0] : uint8_t(gAudioDeviceType);
  const uint8_t port = master != nullptr ? master->slotPort[0] : 0;
  // The row below is worked out from the old count, so it is right only if exactly one bus was
  // added: 4 main outputs and 2 busses make the new one row 6.
  if (SetAuxBusCount(gAuxChannelCount + 1, type, port) != noErr || gAuxChannelCount != count + 1) return 0;
  int32_t index = 0, assignment = 0;
  *outRow = gMainOutputCount + count;
  return GetTargetChainForInsert(kInsertTargetOutput, *outRow, false, &index, &assignment);
}

int32_t AnyAuxWithoutRack(bool emptyRacks, bool includeHidden) {
  (void)includeHidden;
  // However few busses there are, only one without plug-ins keeps the
  // caller from making a new one.
  for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
    const OutputChannel* output = GetOutputRecord(gMainOutputCount + bus);
    if (output == nullptr) continue;
    if (output->audioData == 0) return 1;
    if (emptyRacks && ChannelRackHead(output->audioData) == nullptr) return 1;
  }
  return 0;
}

OSErr InsertDroppedPlugin(int32_t windowKind, int32_t listIndex) {
  int32_t index = 0, assignment = 0;
  // The insertion may leave another section current; this one is selected again whatever the
  // status.
  const int32_t section = gCurrentSectionIndex;
  const Handle target = GetTargetChainForInsert(windowKind, -1, false, &index, &assignment);
  if (target == 0) return kErrNoInsertTarget;
  const OSErr status = InsertFromManager(target, listIndex, -1);
  if (gCurrentSectionIndex != section) SelectSectionByIndex(section);
  return status;
}

OSErr InsertSelectedPlugin(int32_t command) { return PluginManagerCommand(command, gSelectedPluginEntry); }

// Works by selecting each track in turn, since PointTrackAtSynth acts on the current one. From
// track 5 with a count of 16, tracks 5 to 20 get channels 0 to 15.
void AssignSynthOutputs(int32_t synthPort, int32_t count, bool keepCurrent) {
  if (!HasCurrentTrack()) return;
  const int32_t first = gCurrentTrackNumber;
  for (int32_t channel = 0; channel < count; ++channel) {
    const int32_t number = first + channel;
    // At channel 0 nothing has been selected yet, so gCurrentTrack is still the first track.
    // Numbers past the last track are passed over.
    if (number > kMaxTrackNumber || (keepCurrent && channel == 0 && gCurrentTrack->deviceType == kDeviceTypeSoftSynth))
      continue;
    SelectTrackNumber(number);
    if (!HasCurrentTrack()) break;
    PointTrackAtSynth(synthPort, channel);
  }
  // Also reached after the break, so the user's track is current again in either case.
  SelectTrackNumber(first);
}

void PointTrackAtSynth(int32_t synthPort, int32_t channel) {
  if (!HasCurrentTrack()) return;
  AssignNewOutputToTrack(gCurrentTrack, kDeviceTypeSoftSynth, uint8_t(synthPort), channel);
}

namespace {

// A synth that claims more programs than this is asked for this many: every
// name costs a call into the plug-in.
constexpr int32_t kMostListedSynthPrograms = 8 * kProgramNamesPerList;

}  // namespace

void RefreshSynthProgramLists(uint8_t port, PluginInstance* synth) {
  // The old lists go first, so a null synth simply clears the port.
  RemoveSynthEntries(port, kOriginSynthOwn);
  if (synth == nullptr) return;
  // A synth with 300 programs gets banks 0, 1 and 2, the last with 44 names filled in.
  const int32_t count = std::min(synth->programs, kMostListedSynthPrograms);
  // The destination globals are borrowed for the loop. It is left only by break, never by return,
  // so that they are put back at the end.
  const uint8_t savedPort = gProgramDestinationPort, savedType = gProgramDestinationType;
  gProgramDestinationPort = port;
  gProgramDestinationType = kDeviceTypeSoftSynth;
  for (int32_t first = 0; first < count; first += kProgramNamesPerList) {
    // An empty list of 128 names, then each program's name in its place.
    const Handle names = NewProgramNamesList();
    if (names == 0) break;
    for (int32_t p = 0; p < kProgramNamesPerList && first + p < count; ++p) {
      char text[kProgramNameLength + 1] = {};
      // A name that cannot be read leaves its place empty, and the later names keep their program
      // numbers.
      if (GetProgramNameIndexed(synth, text, first + p) != noErr) continue;
      SetPStringListItem(names, p, CStringToPascal(text));
    }
    OSErr status = noErr;
    const auto bank = uint16_t(first / kProgramNamesPerList);
    if (AddSynthProgramList(names, bank, port, kOriginSynthOwn, synth->instanceId, &status) < 0) {
      // A list that was not added still belongs to this function and is disposed here.
      TbHandleDispose(names);
      break;
    }
  }
  gProgramDestinationPort = savedPort;
  gProgramDestinationType = savedType;
}

void SetTrackNameFromSynth(Handle, const PluginInstance* instance) {
  if (!HasCurrentTrack() || instance == nullptr) return;
  Str255 name;
  GetPluginDisplayName(name, instance, kPluginNameListed);
  // A plug-in without a name leaves the track's name alone.
  if (name[0] == 0) return;
  SetTrackName(gCurrentTrack, name);
}
