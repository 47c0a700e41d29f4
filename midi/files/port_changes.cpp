// The rows are only ever walked within their eight entries and the labels
// kept beside them are length-prefixed copies cut to their field, so a
// song whose destinations are many or strangely named cannot push the
// dialog past its rows. Every change of an output record happens under the
// engine lock, after playback was stopped, so the clock never reads a
// half-changed slot.
#include "midi/files/port_changes.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "midi/files/metronome_settings.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_names.h"
#include "midi/ports/output_type_labels.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/drum_set_store.h"
#include "model/device_types.h"
#include "model/iterators.h"
#include "model/menu_switches.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/program_name_lists.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

// With kChangeOnlySelected set, selected main outputs all take the new pair of row 0, and the
// program-name entries and program-wide destinations are left alone. Song tracks go through the
// rows either way.
uint8_t gPortChangeOptions = 0;

namespace {

// Where the rows lie in the settings block.
constexpr int32_t kOldPortsAt = 112, kNewPortsAt = 120, kOldTypesAt = 128, kNewTypesAt = 136;
constexpr ResType kPortChangeType = FourCC("pChg");
constexpr int32_t kMaxExtraDestinations = 64;
constexpr int32_t kChannels = 64;
bool IsMidiKind(uint8_t type) {
  return type == kLegacyMidiPort || type == kMidiPortByNumber || type == kDeviceTypeMidiPort;
}

// Rows below this count were filled by gathering and have a label. It stops at kPortChangeRows,
// and ClearPortChangeRows sets it back to 0.
int32_t gGathered = 0;
std::array<std::array<uint8_t, 64>, kPortChangeRows> gRowLabels{};
std::array<ExtraDestination, kMaxExtraDestinations> gExtras{};
int32_t gExtraCount = 0;

// The capacity includes the length byte, so a 64-byte field keeps at most 63 characters. A null
// text gives an empty name.
void CopyCut(uint8_t* field, int32_t capacity, ConstStringPtr text) {
  if (text == nullptr) {
    field[0] = 0;
    return;
  }
  CopyPascalStringMax(text, field, int16_t(capacity - 1));
}

// The 2-byte memory of where a plug-in or audio destination of this label
// went last time, from the preferences.
bool RememberedChange(ConstStringPtr label, DestinationPair* out) {
  // The label is the resource's name, so an empty one cannot be looked up. On failure `out` stays
  // untouched and the caller picks its own fallback.
  if (label == nullptr || label[0] == 0 || gPrefsResFile == -1) return false;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(gPrefsResFile);
  Handle stored = TbResourceGetNamed(kPortChangeType, label);
  bool found = false;
  if (stored != 0) {
    // Two bytes are read below, type first and then port, so a shorter record counts as not found.
    if (TbHandleSize(stored) >= 2) {
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(stored));
      *out = {bytes[0], bytes[1]};
      found = true;
    }
    TbResourceRelease(stored);
  }
  // The current resource file is shared state; other resource calls rely on it, so it is put back
  // after the lookup.
  if (previous != -1) TbResourceFileUse(previous);
  return found;
}

// The counterpart of RememberedChange: it stores type and port, in that byte order, under the
// label. Only the owner of the preferences writes.
void RememberChange(ConstStringPtr label, DestinationPair pair) {
  if (label == nullptr || label[0] == 0 || !OwnsPreferences()) return;
  UsePreferencesFileReadWrite();
  if (gPrefsResFile == -1) return;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(gPrefsResFile);
  const uint8_t bytes[2] = {pair.type, pair.port};
  Handle block = 0;
  if (TbHandleFromBytes(bytes, &block, 2) == noErr) {
    SaveResourceRecord(block, kPortChangeType, TbResourceUniqueId(kPortChangeType), label, false);
    TbHandleDispose(block);
  }
  if (previous != -1) TbResourceFileUse(previous);
}

DestinationPair DefaultDestination() { return {gDefaultDeviceType, gDefaultPort}; }

// Resolving works on a copy, so gathering never alters the track. The label is used only when the
// destination is reported missing.
void GatherTrack(Track* track, void*) {
  DestinationPair pair{track->deviceType, track->outputPort};
  ResolveOutputTypeAndPort(&pair.type, &pair.port);
  Str255 label;
  if (IsDestinationMissing(pair.type, pair.port, label)) AddMissingDestination(pair, label);
}

// The entries in use of the program-name list, each visited with its own
// destination.
template <typename Visit>
void ForEachProgramNameEntry(Visit visit) {
  if (gProgramNameList == 0) return;
  const int32_t entries = TbHandleSize(gProgramNameList) / kProgramEntrySize;
  for (int32_t n = 0; n < entries; ++n) {
    // The handle is dereferenced again for each entry, because a visit may cause the block to move
    // and leave an earlier pointer stale.
    auto* entry = static_cast<ProgramNameEntry*>(TbHandleDeref(gProgramNameList)) + n;
    if (entry->names != 0) visit(entry);
  }
}

// The pair is mapped in locals and written back only when a row changed it, so an unmatched track
// keeps its stored, unresolved values.
void MapTrack(Track* track, void* data) {
  auto* changed = static_cast<bool*>(data);
  uint8_t type = track->deviceType, port = track->outputPort;
  if (MapPortPair(&type, &port) < 0) return;
  track->deviceType = type;
  track->outputPort = port;
  *changed = true;
}

// The undoable step is a plain function without arguments, so its options and result travel
// through this record. `changed` only ever gathers true values during a run and becomes the result
// of ApplyPortChanges.
struct ApplyContext {
  bool replaceNames;
  bool changeProgramPorts;
  bool changed;
};
ApplyContext gApply{};

void MapOutputs() {
  const bool onlySelected = (gPortChangeOptions & kChangeOnlySelected) != 0;
  const DestinationPair first = NewPortPair(0);
  const int32_t records = OutputRecordCount();
  for (int32_t index = 0; index < records; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    bool slotChanged = false;
    // The scope lasts for one pass of the loop, so the engine is held for one record at a time and
    // not for the whole table.
    const EngineEditScope edit;
    if (onlySelected) {
      // The rows' old pairs play no part here: any selected main output not yet on row 0's new
      // pair is moved there.
      if ((output->flags & kOutputSelected) && index < gMainOutputCount &&
          (output->slotType[0] != first.type || output->slotPort[0] != first.port)) {
        output->slotType[0] = first.type;
        output->slotPort[0] = first.port;
        // Only slot 0 receives the new destination, so the other slots are switched off; otherwise
        // they would go on naming their former ones.
        output->slotMask = 1;
        RefreshPortId(output, 0);
        slotChanged = true;
      }
    } else {
      const bool main = index < gMainOutputCount;
      for (int32_t slot = 0; slot < kOutputSlots; ++slot) {
        // A main output maps only the slots in its mask: with mask 5, slots 0 and 2. Records past
        // the main outputs have all their slots mapped, whatever the mask says.
        if (main && (output->slotMask & (1u << slot)) == 0) continue;
        if (MapPortPair(&output->slotType[slot], &output->slotPort[slot]) < 0) continue;
        // The port id belongs to the port the slot named before, so it has to be renewed after the
        // pair changes.
        RefreshPortId(output, slot);
        slotChanged = true;
      }
    }
    // Only a main output that really moved and is no aux buss is named anew, and only if the
    // caller asked for it.
    if (slotChanged && (output->flags & kOutputAuxBuss) == 0 && index < gMainOutputCount && gApply.replaceNames)
      SetOutputName(output, nullptr);
    SetOutputPortsOfEntry(output);
    gApply.changed |= slotChanged;
  }
}

void MapProgramNameEntries() {
  ForEachProgramNameEntry([](ProgramNameEntry* entry) {
    if (MapPortPair(&entry->deviceType, &entry->port) < 0) return;
    gApply.changed = true;
    // Only an entry that now goes to a port of the port table takes a new id; for other types
    // destinationId is left as it was.
    if (entry->deviceType != kDeviceTypeMidiPort) return;
    int16_t id = 0;
    uint16_t mask = 0;
    GetPortIdAndChannelMask(entry->port, &id, &mask);
    entry->destinationId = uint16_t(id);
  });
}

// Each destination is mapped separately through locals, so one without a matching row keeps its
// value while the others change.
void MapProgramDestinations() {
  uint8_t type = gNewTrackAudioDeviceType, port = gNewTrackAudioPort;
  if (MapPortPair(&type, &port) >= 0) {
    gNewTrackAudioDeviceType = type;
    gNewTrackAudioPort = port;
  }
  type = gMetronomeAudioOutput.deviceType;
  port = gMetronomeAudioOutput.port;
  if (MapPortPair(&type, &port) >= 0) {
    gMetronomeAudioOutput.deviceType = type;
    gMetronomeAudioOutput.port = port;
  }
  type = gClickSettings.deviceType;
  port = gClickSettings.port;
  if (MapPortPair(&type, &port) >= 0) {
    gClickSettings.deviceType = type;
    gClickSettings.port = port;
    // This reads the click's type and port from gClickSettings, so it must come after both have
    // been stored.
    StoreMetronomePortId();
  }
  type = gDefaultDeviceType;
  port = gDefaultPort;
  if (MapPortPair(&type, &port) >= 0) {
    gDefaultDeviceType = type;
    gDefaultPort = port;
  }
}

void ApplyPortChangesStep() {
  SetCurrentUndoKind(kUndoKindChangePorts);
  MapOutputs();
  const bool onlySelected = (gPortChangeOptions & kChangeOnlySelected) != 0;
  bool tracksChanged = false;
  ForEachSongTrack(MapTrack, &tracksChanged);
  gApply.changed |= tracksChanged;
  if (onlySelected) return;
  if (gApply.changeProgramPorts) MapProgramNameEntries();
  MapProgramDestinations();
}

}  // namespace

// A row is spread over four parallel byte arrays in the settings block. Row 2 has its old port at
// 114, new port at 122, old type at 130 and new type at 138. A row out of range reads as off, port
// 0.
DestinationPair OldPortPair(int32_t row) {
  if (row < 0 || row >= kPortChangeRows) return {kDeviceTypeOff, 0};
  return {gSettingsBlock[kOldTypesAt + row], gSettingsBlock[kOldPortsAt + row]};
}
DestinationPair NewPortPair(int32_t row) {
  if (row < 0 || row >= kPortChangeRows) return {kDeviceTypeOff, 0};
  return {gSettingsBlock[kNewTypesAt + row], gSettingsBlock[kNewPortsAt + row]};
}
// The range check matters because the arrays adjoin: writing old port row 8 would land at 120, the
// new port of row 0.
void SetOldPortPair(int32_t row, DestinationPair pair) {
  if (row < 0 || row >= kPortChangeRows) return;
  gSettingsBlock[kOldTypesAt + row] = pair.type;
  gSettingsBlock[kOldPortsAt + row] = pair.port;
}
void SetNewPortPair(int32_t row, DestinationPair pair) {
  if (row < 0 || row >= kPortChangeRows) return;
  gSettingsBlock[kNewTypesAt + row] = pair.type;
  gSettingsBlock[kNewPortsAt + row] = pair.port;
}

// Besides the rows this resets the labels, the gathered count and the extra destinations.
// Gathering does not clear anything itself, so call this first to start from an empty list.
void ClearPortChangeRows() {
  for (int32_t row = 0; row < kPortChangeRows; ++row) {
    SetOldPortPair(row, {kDeviceTypeOff, 0});
    SetNewPortPair(row, {kDeviceTypeOff, 0});
    gRowLabels[size_t(row)][0] = 0;
  }
  gGathered = 0;
  ClearExtraDestinations();
}

int32_t GatheredPortChangeRows() { return gGathered; }
// The result points into the row's own storage, so its text changes when the rows are cleared or
// gathered again.
ConstStringPtr GatheredRowLabel(int32_t row) {
  static constexpr auto kNoLabel = PStringLiteral("");
  if (row < 0 || row >= kPortChangeRows) return kNoLabel;
  return gRowLabels[size_t(row)].data();
}

// Once kMaxExtraDestinations entries are held, further ones are dropped silently.
void AddExtraDestination(uint8_t type, uint8_t port, ConstStringPtr name) {
  if (gExtraCount >= kMaxExtraDestinations) return;
  ExtraDestination& extra = gExtras[size_t(gExtraCount++)];
  CopyCut(extra.name, sizeof extra.name, name);
  extra.pair = {type, port};
}
int32_t ExtraDestinationCount() { return gExtraCount; }
const ExtraDestination* GetExtraDestination(int32_t n) {
  return n >= 0 && n < gExtraCount ? &gExtras[size_t(n)] : nullptr;
}
void ClearExtraDestinations() { gExtraCount = 0; }

// Compares names by how often each character occurs, ignoring order, and takes the port with the
// smallest sum of differences. The first and last characters of the label are left out.
bool FindClosestPortByName(ConstStringPtr name, DestinationPair* out) {
  if (name == nullptr || name[0] < 2) return false;
  std::array<int32_t, 256> wanted{};
  for (int32_t i = 2; i < name[0]; ++i) ++wanted[name[i]];
  // A port must score below this limit. For a 7-character label "(Synth)" it is 6: port "Synth 1"
  // differs by a space and a digit, distance 2, and qualifies; "XYZ" shares no letter, distance 8,
  // and does not.
  const int32_t limit = name[0] - 1;
  int32_t best = -1, bestDistance = limit;
  const int32_t capacity = PortTableCapacity();
  for (int32_t index = 0; index < capacity; ++index) {
    const MidiPort* port = PortTableEntry(index);
    // An end entry (hash 0) names no port, whatever its presence field holds.
    if (port == nullptr || port->hash == 0 || port->presence == kPortAbsent) continue;
    std::array<int32_t, 256> counts = wanted;
    // The stored length byte is capped so that the loop never reads past the name field.
    const int32_t length = port->name[0] < kPortNameMaximum ? port->name[0] : kPortNameMaximum;
    for (int32_t i = 1; i <= length; ++i) --counts[port->name[i]];
    int32_t distance = 0;
    for (int32_t c : counts) distance += std::abs(c);
    // The strict comparison gives a tie to the port with the lower index.
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  if (best < 0) return false;
  *out = {kDeviceTypeMidiPort, uint8_t(best)};
  return true;
}

// Fills the next row with the missing pair, its label and a proposed replacement. MIDI kinds
// propose the port with the closest name; plug-in and audio kinds propose the remembered choice,
// or else the default destination; other kinds propose off.
void AddMissingDestination(DestinationPair pair, ConstStringPtr label) {
  for (int32_t row = 0; row < gGathered; ++row)
    if (OldPortPair(row) == pair) return;
  // When the rows are full, a further destination is ignored and does not become an extra
  // destination either.
  if (gGathered >= kPortChangeRows) return;
  const int32_t row = gGathered++;
  SetOldPortPair(row, pair);
  CopyCut(gRowLabels[size_t(row)].data(), 64, label);
  DestinationPair proposal{kDeviceTypeOff, 0};
  if (IsMidiKind(pair.type)) {
    if (!FindClosestPortByName(label, &proposal)) proposal = {kDeviceTypeOff, 0};
  } else if (IsPluginOrAudioKind(pair.type)) {
    if (!RememberedChange(label, &proposal)) proposal = DefaultDestination();
  }
  SetNewPortPair(row, proposal);
  AddExtraDestination(pair.type, pair.port, label);
}

// Outputs come first, then program-name entries, then tracks, and this order decides who gets a
// row when there are more missing destinations than rows.
int32_t GatherMissingDestinations() {
  ForEachOutputSlot(
      [](OutputChannel* output, int32_t slot, void*) {
        DestinationPair pair{output->slotType[slot], output->slotPort[slot]};
        ResolveOutputTypeAndPort(&pair.type, &pair.port);
        Str255 label;
        if (IsDestinationMissing(pair.type, pair.port, label)) AddMissingDestination(pair, label);
      },
      nullptr);
  ForEachProgramNameEntry([](ProgramNameEntry* entry) {
    if (entry->deviceType != kLegacyMidiPort) return;
    DestinationPair pair{entry->deviceType, entry->port};
    ResolveOutputTypeAndPort(&pair.type, &pair.port);
    Str255 label;
    if (IsDestinationMissing(pair.type, pair.port, label)) AddMissingDestination(pair, label);
  });
  ForEachSongTrack(GatherTrack, nullptr);
  return gGathered;
}

// Looks up the resolved pair among the old pairs and, on a match, overwrites the caller's values
// with the new pair. Returns the row, or -1 when nothing was changed.
int32_t MapPortPair(uint8_t* type, uint8_t* port) {
  DestinationPair pair{*type, *port};
  ResolveOutputTypeAndPort(&pair.type, &pair.port);
  for (int32_t row = 0; row < kPortChangeRows; ++row) {
    if (OldPortPair(row) != pair) continue;
    const DestinationPair next = NewPortPair(row);
    // The first matching row decides, even if it changes nothing. Cleared rows map off to off and
    // end here, so an off destination stays off and the song is not marked as changed.
    if (next == pair) return -1;
    *type = next.type;
    *port = next.port;
    gDocumentDirty = 1;
    return row;
  }
  return -1;
}

// Playback stops before any record is touched, and gApply is filled before the step that reads it.
// The result tells whether any output, track or program-name entry changed; changes to the
// program-wide destinations alone do not count.
bool ApplyPortChanges(bool replaceNames, bool changeProgramPorts) {
  StopPlaybackForEdit(1);
  gApply = {replaceNames, changeProgramPorts, false};
  RunUndoableOnAllSections(ApplyPortChangesStep, true);
  for (int32_t row = 0; row < kPortChangeRows; ++row) {
    const DestinationPair old = OldPortPair(row);
    // The choice is stored even if the row changed nothing in the song, ready to be proposed the
    // next time this label is missing. Rows that were not gathered have no label to store it
    // under.
    if (IsPluginOrAudioKind(old.type) && row < gGathered) RememberChange(GatheredRowLabel(row), NewPortPair(row));
  }
  gWindows.InvalidateMixerWindow();
  gWindows.InvalidateTracksWindow();
  return gApply.changed;
}

// Returns the lowest channel that no track's first output and no main output with audio data uses
// on this destination: with 0, 1 and 3 taken, it is 2. Without keepDefault the pair also becomes
// the default destination.
int32_t FindFreeChannel(uint8_t type, uint8_t port, bool keepDefault) {
  if (!keepDefault) {
    gDefaultDeviceType = type;
    gDefaultPort = port;
  }
  struct Used {
    uint8_t type, port;
    std::array<bool, kChannels> channels;
  } used{type, port, {}};
  ForEachSongTrack(
      [](Track* track, void* data) {
        auto* u = static_cast<Used*>(data);
        int32_t trackPort = 0, trackType = 0, channel = 0;
        GetTrackOutput(0, &trackPort, &trackType, &channel, track);
        if (trackType == u->type && trackPort == u->port && channel >= 0 && channel < kChannels)
          u->channels[size_t(channel)] = true;
      },
      &used);
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    if (output == nullptr || output->audioData == 0) continue;
    if (output->slotType[0] == type && output->slotPort[0] == port && output->slotChannel[0] < kChannels)
      used.channels[output->slotChannel[0]] = true;
  }
  for (int32_t channel = 0; channel < kChannels; ++channel)
    if (!used.channels[size_t(channel)]) return channel;
  // The two modes report a full destination differently: -1 with keepDefault, otherwise 64, one
  // past the last channel.
  return keepDefault ? -1 : kChannels;
}

// Adds a main output for the destination and routes the track through it. With a null track the
// output is only added, and the caller finds it as the last main output.
OSErr AssignNewOutputToTrack(Track* track, uint8_t type, uint8_t port, int32_t channel) {
  OutputChannel record;
  int16_t id = 0;
  uint16_t mask = 0;
  if (type == kDeviceTypeMidiPort) GetPortIdAndChannelMask(port, &id, &mask);
  InitOutputRecord(&record, channel, type, port, nullptr, id);
  // The output follows its synth wherever the synth's port is numbered.
  if (type == kDeviceTypeSoftSynth) record.synthInstance = gPluginHost.GetSynthPortInstance(port);
  OSErr status = noErr;
  {
    const EngineEditScope edit;
    status = AddOutput(&record);
  }
  if (status != noErr || track == nullptr) return status;
  // Reached only after a successful add, when the new output is the last main one.
  RouteTrackThroughOutput(track, gMainOutputCount - 1, type);
  return noErr;
}

void RouteTrackThroughOutput(Track* track, int32_t index, uint8_t type) {
  // The high byte of an entry holds the output's index, so index 3 is stored as 0x0300; the low
  // byte becomes 0.
  track->outputs[0] = uint16_t(index << 8);
  if (track->outputCount == 0) track->outputCount = 1;
  track->playFlags |= kTrackMultiOutput;
  track->deviceType = type;
  // UpdateTrackKind takes no track and is made to work on this one by switching gCurrentTrack,
  // which must be restored afterwards.
  Track* const current = gCurrentTrack;
  gCurrentTrack = track;
  UpdateTrackKind();
  gCurrentTrack = current;
  // A drum track shows the drum names of the instrument it plays now.
  if (track->drumSet != 0) ApplyDrumNamesForOutput(track, nullptr);
}

int32_t FindMainOutput(uint8_t type, uint8_t port, uint8_t channel) {
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    // Only the first slot is compared, and it must be switched on in the mask.
    if ((output->slotMask & 1) && output->slotType[0] == type && output->slotPort[0] == port &&
        output->slotChannel[0] == channel)
      return index;
  }
  return -1;
}

OSErr AssignOutputToTrack(Track* track, uint8_t type, uint8_t port, bool forSlot7) {
  int32_t channel = FindFreeChannel(type, port, true);
  // With every channel taken, the track shares channel 0 instead of failing.
  if (channel < 0) channel = 0;
  // A channel can be free and still have an output, since outputs without audio data do not count
  // as using it. Such an output is reused rather than doubled.
  int32_t found = FindMainOutput(type, port, uint8_t(channel));
  if (found < 0) {
    const OSErr status = AssignNewOutputToTrack(nullptr, type, port, channel);
    if (status != noErr) return status;
    found = gMainOutputCount - 1;
  }
  constexpr int32_t kSecondAudioSlot = 7;
  // The second audio slot only gets its entry and flag; the track's device type, port and kind
  // continue to describe its first output.
  if (forSlot7) {
    track->outputs[kSecondAudioSlot] = uint16_t(found << 8);
    track->audioFlags |= kTrackAudioSecondSlot;
    return noErr;
  }
  track->deviceType = type;
  track->outputPort = port;
  track->outputs[0] = uint16_t(found << 8);
  if (track->outputCount == 0) track->outputCount = 1;
  track->playFlags |= kTrackMultiOutput;
  track->kind = 1;
  return noErr;
}

bool GetTrackSlot7Destination(uint8_t* port, uint8_t* type, uint8_t* channel) {
  constexpr int32_t kSecondAudioSlot = 7;
  const Track* track = gCurrentTrack;
  if (track == nullptr || (track->audioFlags & kTrackAudioSecondSlot) == 0) return false;
  const int32_t index = track->outputs[kSecondAudioSlot] >> 8;
  // An entry may name a place beyond the main outputs, so the index is checked before the record
  // is fetched. Whenever false is returned, the three results are left unset.
  if (index >= gMainOutputCount) return false;
  const OutputChannel* output = GetOutputRecord(index);
  *port = output->slotPort[0];
  *type = output->slotType[0];
  *channel = output->slotChannel[0];
  return true;
}
