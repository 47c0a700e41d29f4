// Racks saved with a song. An image records what the host cannot ask the
// plug-in again: the list's identity and file of each plug-in, the host's
// settings of it, and the plug-in's own values (its chunk when it keeps
// its state as one, else its program and every parameter). Restoring
// creates the plug-ins through the plug-in list's reference rules, so a
// moved or renamed library is still found.
#include "plugins/saved_racks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/rack_image.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/preset_lists.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/plugin_references.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/vst2.h"

namespace {

constexpr uint16_t kEditorNotVisible = 255;
// The open orders a song can give its editors: 1 (frontmost) up to this.
constexpr uint16_t kMostOpenEditors = 254;
constexpr uint16_t kRacksStoredFrom = 887;

// The plug-in keeps its state as a chunk: a VST 2 plug-in that says so, a
// CLAP plug-in with the state extension.
bool KeepsStateAsChunk(const PluginInstance* p) {
  if (p->effect != nullptr) return (p->effect->flags & effFlagsProgramChunks) != 0;
  return p->clapPlugin != nullptr && p->extState != nullptr;
}

int32_t CurrentProgram(PluginInstance* p) { return p->effect != nullptr ? GetProgram(p) : p->currentProgram; }

// The program-name record of a plug-in without a chunk.
Handle MakeProgramNameRecord(const char* name) {
  uint8_t record[kProgramNameRecordSize] = {};
  WriteBE32(record, 1);
  const size_t length = std::min<size_t>(strnlen(name, kLongestProgramName), kLongestProgramName);
  record[kProgramNameAt] = uint8_t(length);
  std::memcpy(record + kProgramNameAt + 1, name, length);
  Handle made = 0;
  return TbHandleFromBytes(record, &made, kProgramNameRecordSize) == noErr ? made : 0;
}

// One record in memory order, its handles already made (the caller's when
// the record cannot be appended).
std::vector<uint8_t> RecordOf(PluginInstance* p, const PluginListEntry* entry, Handle* handles, OSErr* status) {
  PluginInstanceSettings settings;
  SavePluginSettings(p, &settings);
  const int32_t parameters = std::max(p->parameters, 0);
  void* chunk = nullptr;
  const int32_t chunkSize = KeepsStateAsChunk(p) ? GetPluginState(p, &chunk, true) : 0;
  std::vector<uint8_t> record(size_t(kRecordFixedSize) + 4 * size_t(parameters) + size_t(chunkSize), 0);
  uint8_t* r = record.data();
  StoreField<uint32_t>(r, kRecordUniqueId, entry != nullptr ? entry->uniqueId : 0);
  StoreField<uint32_t>(r, kRecordParameterCount, uint32_t(parameters));
  StoreField<int32_t>(r, kRecordHostWord, settings.hostWord);
  StoreField<uint32_t>(r, kRecordOptions, settings.optionFlags & ~kRecordOptionSkipParameters);
  StoreField<int32_t>(r, kRecordProgram, CurrentProgram(p));
  StoreField<int16_t>(r, kRecordMidiOptions, settings.midiOptions);
  // The editor's window: its corner and far corner, and its place among
  // the open editors (or not visible); 0, 0 when it has none.
  StoredEditorPlace place;
  const bool placed = GetStoredEditorPlace(p, &place) && (place.x != 0 || place.y != 0);
  StoreField<uint16_t>(r, kRecordEditorState, placed && place.openOrder != 0 ? place.openOrder : kEditorNotVisible);
  if (placed) {
    StoreField<int16_t>(r, kRecordEditorTopLeft, place.y);
    StoreField<int16_t>(r, kRecordEditorTopLeft + 2, place.x);
    StoreField<int16_t>(r, kRecordEditorBottomRight, int16_t(place.y + place.height));
    StoreField<int16_t>(r, kRecordEditorBottomRight + 2, int16_t(place.x + place.width));
  }
  StoreField<uint32_t>(r, kRecordChunkSize, uint32_t(chunkSize));
  StoreField<int32_t>(r, kRecordBankWord, settings.bankSelect);
  StoreField<int16_t>(r, kRecordTypeMask, settings.midiKindFilter);
  StoreField<int16_t>(r, kRecordChannelMask, settings.midiChannelMask);
  std::memcpy(r + kRecordControllerMask, settings.controllerMask, kRecordControllerBytes);
  StoreField<int32_t>(r, kRecordOutputPort, p->midiOutputPort);
  r[kRecordInputs] = uint8_t(std::clamp(p->inputs, 0, 255));
  r[kRecordOutputs] = uint8_t(std::clamp(p->outputs, 0, 255));
  r[kRecordKind] = uint8_t((entry != nullptr ? entry->kind : kPluginKindVst) - 1);
  r[kRecordBypass] = p->bypassed.load();
  r[kRecordWantsMidi] = p->wantsMidi;
  r[kRecordColour] = settings.rackColour;
  r[kRecordOutputExtra] = uint8_t(p->midiOutputExtra);
  StoreField<uint32_t>(r, kRecordVendorVersion, entry != nullptr ? entry->version : 0);
  StoreField<int32_t>(r, kRecordOutputKind, p->midiOutputKind);
  if (p->laneParameter != kNoLaneParameter)
    StoreField<int32_t>(r, kRecordLaneParameter, LaneParameterToRecord(p->laneParameter));
  for (int32_t i = 0; i < parameters; ++i)
    StoreField<float>(r, kRecordFixedSize + 4 * size_t(i), std::clamp(GetParameterValue(p, i), 0.0f, 1.0f));
  if (chunkSize > 0) std::memcpy(r + kRecordFixedSize + 4 * size_t(parameters), chunk, size_t(chunkSize));

  if (entry != nullptr && entry->fileReference != 0) *status = TbHandleDuplicate(entry->fileReference, &handles[0]);
  if (*status == noErr && chunkSize == 0) {
    char name[kParameterTextSize] = {};
    GetCurrentProgramName(p, name);
    handles[2] = MakeProgramNameRecord(name);
    if (handles[2] == 0) *status = kErrMemFull;
  }
  StoreField<Handle>(r, kRecordAlias, handles[0]);
  StoreField<Handle>(r, kRecordProgramName, handles[2]);
  return record;
}

void DisposeHandles(Handle* handles) {
  for (int32_t i = 0; i < 3; ++i)
    if (handles[i] != 0) TbHandleDispose(handles[i]);
}

void WriteHeader(uint8_t* header, const PluginInstance* head) {
  StoreField<float>(header, kRackSend, head->intToFloat);
  StoreField<float>(header, kRackWet, head->floatToInt);
  header[kRackPinCount] = std::min<uint8_t>(head->pinCount, uint8_t(kRackPins));
  StoreField<uint32_t>(header, kRackVersion, kRackImageVersion);
  for (int32_t pin = 0; pin < header[kRackPinCount]; ++pin) {
    header[kRackPinKinds + pin] = head->pinKinds[pin];
    header[kRackPinChannels + pin] = head->pinChannels[pin];
    header[kRackPinExtras + pin] = head->pinExtras[pin];
  }
  StoreField<uint32_t>(header, kRackStereoMask, head->stereoPins);
  uint16_t post = 0;
  for (int32_t pair = 0; pair < kRackSideChainCount; ++pair) {
    header[kRackSideChains + pair] = uint8_t(head->slotTableA[pair]);
    if (head->slotTableB[pair] != 0) post = uint16_t(post | 1u << pair);
  }
  StoreField<uint16_t>(header, kRackPostFlags, post);
  StoreField<uint16_t>(header, kRackDry, head->dryGain);
}

// The name the question and the reports give a record's plug-in: its
// file's name, else its list name, else the four characters of its id.
void RecordPluginName(const uint8_t* record, StringPtr name) {
  name[0] = 0;
  const Handle alias = RackRecordHandle(record, kRecordAlias);
  if (alias != 0 && GetAliasPathPString(alias, name, 256, 0) == noErr && name[0] != 0) return;
  const uint32_t id = LoadField<uint32_t>(record, kRecordUniqueId);
  if (FindPluginNameById(id, name) == noErr) return;
  name[0] = 4;
  for (int32_t i = 0; i < 4; ++i) name[1 + i] = uint8_t(id >> (24 - 8 * i));
}

// The user's answers in this run: the question is asked once per plug-in,
// and its answer holds for every rack that names the plug-in.
std::map<uint32_t, bool> gRemoveAnswers;

// True when the user removes the reference to a plug-in that cannot be
// loaded (invalid: found but failed).
bool RemoveMissingPlugin(const uint8_t* record, bool invalid) {
  const uint32_t id = LoadField<uint32_t>(record, kRecordUniqueId);
  if (!IsPluginIdAsked(id)) gRemoveAnswers.erase(id);
  if (auto answer = gRemoveAnswers.find(id); answer != gRemoveAnswers.end()) return answer->second;
  Str255 name;
  RecordPluginName(record, name);
  const bool asked = IsPluginIdAsked(id);
  const bool remove = (AskKeepPluginReference(name, id, invalid) & 0xFF) == 1;
  if (!asked) gRemoveAnswers[id] = remove;
  return remove;
}

// Lists the plug-in file the record's alias names, when the list has no
// entry for it (a song made with a plug-in the scan never saw).
bool ListRecordFile(const uint8_t* record) {
  const Handle alias = RackRecordHandle(record, kRecordAlias);
  FileSpec spec = {};
  bool changed = false;
  if (alias == 0 || ResolveAliasToSpec(alias, &spec, &changed) != noErr) return false;
  if (FindPluginEntryByFile(&spec) >= 0) return false;
  Handle reference = 0;
  if (TbHandleDuplicate(alias, &reference) != noErr) return false;
  const uint8_t kind = uint8_t(record[kRecordKind] + 1);
  const uint32_t member = kind == kPluginKindShellMember ? LoadField<uint32_t>(record, kRecordUniqueId) : 0;
  const int32_t before = gPluginCount;
  Str255 name;
  GetFileSpecPathPString(&spec, name, 64, 0);
  const OSErr status = AddPluginFile(&spec, reference, -1, kind, 0, name, nullptr, member, 0.0);
  return status == noErr && gPluginCount > before;
}

// Creates the record's plug-in at the end of the channel's rack.
OSErr CreateRecordPlugin(Handle channelData, const uint8_t* record) {
  PluginReference reference = {};
  reference.uniqueId = LoadField<uint32_t>(record, kRecordUniqueId);
  reference.kindMinusOne = record[kRecordKind];
  if (uint8_t(reference.kindMinusOne + 1) == kPluginKindShellMember) reference.shellMemberId = reference.uniqueId;
  reference.fileReference = RackRecordHandle(record, kRecordAlias);
  Str255 name;
  RecordPluginName(record, name);
  // An image always records its plug-in's kind and file, as a reference of
  // a document in the current format does.
  const uint8_t flags = gDocHeader.documentFlags;
  gDocHeader.documentFlags |= kDocFlagCurrentFormat;
  OSErr status = ResolvePluginReference(&reference, channelData, name);
  if ((status == kErrFileNotFound || status == kMsgPluginNotLoaded) && ListRecordFile(record))
    status = ResolvePluginReference(&reference, channelData, name);
  gDocHeader.documentFlags = flags;
  return status;
}

// The record's values given to the plug-in just made from it.
void ApplyRecord(PluginInstance* p, const uint8_t* record) {
  PluginInstanceSettings settings;
  SavePluginSettings(p, &settings);
  settings.hostWord = LoadField<int32_t>(record, kRecordHostWord);
  settings.optionFlags = LoadField<uint32_t>(record, kRecordOptions) & ~kRecordOptionSkipParameters;
  settings.midiOptions = LoadField<int16_t>(record, kRecordMidiOptions);
  settings.bankSelect = LoadField<int32_t>(record, kRecordBankWord);
  settings.midiKindFilter = LoadField<int16_t>(record, kRecordTypeMask);
  settings.midiChannelMask = LoadField<int16_t>(record, kRecordChannelMask);
  std::memcpy(settings.controllerMask, record + kRecordControllerMask, kRecordControllerBytes);
  settings.rackColour = record[kRecordColour];
  const int32_t program = LoadField<int32_t>(record, kRecordProgram);
  const bool programInRange = program >= 0 && program < p->programs;
  if (programInRange) settings.program = program;
  RestorePluginSettings(p, &settings);

  const uint32_t parameters = LoadField<uint32_t>(record, kRecordParameterCount);
  const uint32_t chunkSize = LoadField<uint32_t>(record, kRecordChunkSize);
  // A program is loaded only when it is not the one playing: loading one
  // resets what a plug-in keeps beside its parameters.
  if (programInRange && program != CurrentProgram(p)) SetProgram(p, program);
  if (chunkSize > 0 && KeepsStateAsChunk(p))
    SetPluginState(p, record + kRecordFixedSize + 4 * size_t(parameters), int32_t(chunkSize), true);
  // The factory list is checked against the plug-in read back and, with
  // Map to presets on, the presets become the port's program names again
  // (the list built first: a song keeps no list of its own).
  RestorePluginPreset(p, (p->midiOptions & kMidiOptionProgramToHost) != 0 && p->presetList == 0);
  const bool skipParameters = (LoadField<uint32_t>(record, kRecordOptions) & kRecordOptionSkipParameters) != 0;
  if (chunkSize == 0 && !skipParameters) {
    const uint32_t count = std::min<uint32_t>(parameters, uint32_t(std::max(p->parameters, 0)));
    for (uint32_t i = 0; i < count; ++i)
      SetPluginParameter(p, int32_t(i), LoadField<float>(record, kRecordFixedSize + 4 * size_t(i)),
                         ParameterSource::kStoredRack);
  }
  if (record[kRecordBypass] != 0) SetPluginBypass(p, true, 0);
  p->wantsMidi = record[kRecordWantsMidi];
  int32_t port = LoadField<int32_t>(record, kRecordOutputPort);
  int32_t kind = LoadField<int32_t>(record, kRecordOutputKind);
  int32_t extra = record[kRecordOutputExtra];
  AccessPluginMidiOutput(p, &port, &kind, &extra, true);
  // The editor's place: a window at 0, 0 is none (every earlier song); an
  // open order past the most editors a song can hold is a damaged one and
  // opens nothing.
  StoredEditorPlace place;
  place.y = LoadField<int16_t>(record, kRecordEditorTopLeft);
  place.x = LoadField<int16_t>(record, kRecordEditorTopLeft + 2);
  const uint16_t state = LoadField<uint16_t>(record, kRecordEditorState);
  place.openOrder = state != kEditorNotVisible && state <= kMostOpenEditors ? state : 0;
  if (place.x != 0 || place.y != 0) SetStoredEditorPlace(p, place);
  // A lane's parameter the plug-in no longer has (another version of it,
  // or a damaged song) leaves the lane to choose afresh.
  int32_t lane = 0;
  if (LaneParameterFromRecord(LoadField<int32_t>(record, kRecordLaneParameter), &lane) &&
      (lane >= 0 ? lane < p->parameters && lane <= INT16_MAX : lane >= kParamInputScale))
    p->laneParameter = int16_t(lane);
}

// The header's levels, routing and side-chains given to the rack's head.
void ApplyHeader(PluginInstance* head, const uint8_t* header) {
  head->intToFloat = LoadField<float>(header, kRackSend);
  head->floatToInt = LoadField<float>(header, kRackWet);
  head->dryGain = LoadField<uint16_t>(header, kRackDry);
  head->stereoPins = LoadField<uint32_t>(header, kRackStereoMask);
  head->pinCount = header[kRackPinCount];
  for (int32_t pin = 0; pin < kRackPins; ++pin)
    SetChainOutputRouting(head, pin, header[kRackPinChannels + pin], header[kRackPinKinds + pin],
                          header[kRackPinExtras + pin]);
  const uint16_t post = LoadField<uint16_t>(header, kRackPostFlags);
  for (int32_t pair = 0; pair < kRackSideChainCount; ++pair) {
    uint8_t postFlag = uint8_t((post >> pair) & 1u);
    AccessPluginSlotTables(head, int8_t(header[kRackSideChains + pair]), pair, &postFlag, true);
  }
}

// A copy of the image's bytes: restoring calls into plug-ins, which may
// move any relocatable block.
std::vector<uint8_t> ImageBytes(Handle image) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(image, &size));
  return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// What a restore pass over the song did.
struct RestorePass {
  uint16_t version;
  std::string where;  // the rack being restored, for a report
  bool anyRestored = false;
};

void ReportDamagedRack(const RestorePass& pass) {
  const std::string text = "The plug-in rack of " + pass.where + " in \u201C" + SpecFileName(&gDocumentSpec) +
                           "\u201D is damaged: it was left out and is kept as the file stores it.";
  ReportErrorText(kErrRecordBadSize, CStringToPascal(text.c_str()));
}

// The channel data's stored rack played again when it can be; a stored
// rack that stays (damaged, or kept for a missing plug-in) is held in the
// form of the current version, so that a save writes what was read.
void RestoreStoredRack(Handle channelData, RestorePass* pass) {
  AudioChannelData* channel = AudioChannelDataOf(channelData);
  if (channel == nullptr || (channel->flags & kAudioDataSavedRack) == 0) return;
  const Handle stored = LoadField<Handle>(channel, kAudioDataRack);
  int32_t size = 0;
  const auto* form = static_cast<const uint8_t*>(TbHandleDerefSized(stored, &size));
  Handle image = 0;
  const OSErr status = ReadRackBlock(form, size, pass->version, &image);
  if (status == kErrRecordBadSize) {
    ReportDamagedRack(*pass);
    return;
  }
  if (status != noErr) {
    ReportError(status);
    return;
  }
  channel->flags &= uint8_t(~kAudioDataSavedRack);
  StoreField<uint64_t>(channel, kAudioDataRack, 0);
  if (RestoreRackFromHandle(channelData, image) == RackRestore::kRestored) {
    TbHandleDispose(stored);
    pass->anyRestored = true;
  } else {
    std::vector<uint8_t> current;
    Handle kept = 0;
    if (WriteRackBlock(image, &current) == noErr &&
        TbHandleFromBytes(current.data(), &kept, int32_t(current.size())) == noErr) {
      TbHandleDispose(stored);
    } else {
      kept = stored;
    }
    channel = AudioChannelDataOf(channelData);
    StoreField<Handle>(channel, kAudioDataRack, kept);
    channel->flags |= kAudioDataSavedRack;
  }
  DisposeRackImage(&image);
}

void RestoreTrackRacks(Track* track, void* data) {
  auto* pass = static_cast<RestorePass*>(data);
  const Handle slots[] = {track->audioData, track->audioData2};
  pass->where = "track " + std::to_string(track->number + 1);  // as the Tracks window numbers it
  for (Handle slot : slots) RestoreStoredRack(slot, pass);
}

}  // namespace

OSErr FindPluginNameById(uint32_t uniqueId, StringPtr name) {
  for (int32_t i = 0; i < gPluginCount; ++i) {
    const PluginListEntry* entry = PluginEntryAt(i);
    if (entry == nullptr || entry->uniqueId != uniqueId) continue;
    CopyPascalStringMax(entry->name, name, int16_t(sizeof entry->name - 1));
    return noErr;
  }
  return kErrFileNotFound;
}

Handle SaveRackToHandle(Handle channelData, OSErr* status) {
  *status = noErr;
  PluginInstance* head = ChannelRackHead(channelData);
  if (head == nullptr) return 0;
  std::vector<uint8_t> image(kRackHeaderSize, 0);
  WriteHeader(image.data(), head);
  std::vector<Handle> owned;
  uint32_t count = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next) {
    Handle handles[3] = {};
    const std::vector<uint8_t> record = RecordOf(p, PluginEntryAt(p->listIndex), handles, status);
    if (*status != noErr) {
      DisposeHandles(handles);
      break;
    }
    image.insert(image.end(), record.begin(), record.end());
    owned.insert(owned.end(), handles, handles + 3);
    ++count;
  }
  StoreField<uint32_t>(image.data(), kRackCount, count);
  Handle made = 0;
  // Memory that ran out part way leaves the records done; none, no image.
  if (count == 0 || TbHandleFromBytes(image.data(), &made, int32_t(image.size())) != noErr) {
    for (Handle h : owned)
      if (h != 0) TbHandleDispose(h);
    if (*status == noErr) *status = kErrMemFull;
    return 0;
  }
  return made;
}

RackRestore RestoreRackFromHandle(Handle channelData, Handle image) {
  const std::vector<uint8_t> bytes = ImageBytes(image);
  std::vector<int32_t> records;
  if (!RackRecordOffsets(bytes.data(), int32_t(bytes.size()), &records)) return RackRestore::kKept;
  int32_t position = 0;
  for (int32_t at : records) {
    const uint8_t* record = bytes.data() + at;
    const int32_t before = CountPluginChain(ChannelRackHead(channelData));
    OSErr status = CreateRecordPlugin(channelData, record);
    PluginInstance* head = ChannelRackHead(channelData);
    const bool made = CountPluginChain(head) > before;
    if (status == kMsgPluginNoAudioInputs && made) status = noErr;
    if (status == noErr && made) {
      ApplyRecord(GetNthPluginInChain(head, before), record);
      ++position;
      continue;
    }
    // Whatever a failed creation left in the rack goes again.
    while (PluginInstance* left = GetNthPluginInChain(head, before)) {
      bool closed = false;
      SetChannelRackHead(channelData, nullptr);
      head = RemoveNthInstance(head, before, &closed, left->listIndex);
      SetChannelRackHead(channelData, head);
    }
    if (status == kErrParam) continue;
    if (status == kErrFileNotFound || status == kMsgPluginNotLoaded || status == noErr) {
      if (!RemoveMissingPlugin(record, status == kMsgPluginNotLoaded)) {
        // The rack stays as the song stores it, an instrument's mark with it.
        const uint8_t instrument = AudioChannelDataOf(channelData)->flags & kAudioDataHoldsInstrument;
        RemoveAllPluginsOfChannel(channelData, nullptr);
        AudioChannelDataOf(channelData)->flags |= instrument;
        return RackRestore::kKept;
      }
    } else {
      ReportError(status);
    }
    if (AudioChannelData* channel = AudioChannelDataOf(channelData))
      ReindexAutomationAfterRemoval(channel->automation, position);
  }
  PluginInstance* head = ChannelRackHead(channelData);
  if (head != nullptr) {
    ApplyHeader(head, bytes.data());
    LinkChainToOwner(head, 0, channelData);
  }
  // A rack whose instrument the user removed plays no port any more.
  AudioChannelData* channel = AudioChannelDataOf(channelData);
  if (FindChainInstrument(head) != nullptr) channel->flags |= kAudioDataHoldsInstrument;
  else channel->flags &= uint8_t(~kAudioDataHoldsInstrument);
  return RackRestore::kRestored;
}

void RestoreSavedRacks(uint16_t documentVersion) {
  if (documentVersion < kRacksStoredFrom) return;
  RestorePass pass{documentVersion, {}, false};
  ForEachSongTrack(RestoreTrackRacks, &pass);
  const int32_t channels = gMainOutputCount + gAuxChannelCount;
  for (int32_t row = 0; row < channels; ++row) {
    const OutputChannel* output = GetOutputRecord(row);
    if (output == nullptr) continue;
    pass.where = row < gMainOutputCount ? "main output " + std::to_string(row + 1)
                                        : "aux bus " + std::to_string(row - gMainOutputCount + 1);
    RestoreStoredRack(output->audioData, &pass);
  }
  // The ports of the song's instruments play the instances now live.
  if (pass.anyRestored) RebuildSynthPorts();
  OpenDocumentPluginWindows();
}

void WireSavedRacks() {
  gPluginHost.SaveRackForDocument = [](Handle channelData, Handle* form) {
    *form = 0;
    OSErr status = noErr;
    Handle image = SaveRackToHandle(channelData, &status);
    if (image == 0) return ChannelRackHead(channelData) == nullptr ? noErr : status;
    std::vector<uint8_t> bytes;
    status = WriteRackBlock(image, &bytes);
    if (status == noErr) status = TbHandleFromBytes(bytes.data(), form, int32_t(bytes.size()));
    DisposeRackImage(&image);
    return status;
  };
  gPluginHost.RestoreSavedRacks = RestoreSavedRacks;
}
