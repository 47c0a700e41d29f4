// The outputs table on disk. Handle words of a record are presence words in
// the file; on reading they are taken aside and cleared before anything
// else, so a table is never left holding a handle that was not read.
#include "docs/output_records.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/document_read_bounds.h"
#include "docs/document_write_steps.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/track_records_disk_audio.h"
#include "docs/track_records_disk_audio_form.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/midi_hooks.h"
#include "model/output_groups.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr int32_t kOldOutputSize = 128;
constexpr uint16_t kFirstOldOutputs = 513;
constexpr uint16_t kLastOldOutputs = 1120;
constexpr uint16_t kAudioDataFrom = 1136;
constexpr uint16_t kBussNibbleBefore = 1536;
constexpr int32_t kSysexHeaderEnd = 30;

// Handle and pointer words of a record, and the index of its vibrato state
// in this run's table: cleared on disk unless they are presence words.
constexpr int32_t kRunTimeWords[] = {38, 46, 50, 54, offsetof(OutputChannel, vibratoState)};
// The mixer's column of a strip is numbered afresh from the hidden flags
// beside it, which are kept.
constexpr size_t kColumnAt = offsetof(OutputChannel, displayColumn);
constexpr size_t kColumnSize = sizeof(OutputChannel::displayColumn);
constexpr int32_t kRoutinesFrom = 180;
constexpr int32_t kRoutinesSize = 32;

void ClearWord(uint8_t* record, int32_t offset) { std::memset(record + offset, 0, 4); }

// A record's owned blocks, released.
void ReleaseRecordBlocks(OutputChannel* record) {
  FreeChannelHandles(record);
  ReleaseAudioData(&record->audioData);
}

void ReleaseTable(Handle table) {
  if (table == 0) return;
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(table));
  const int32_t count = TbHandleSize(table) / kOutputChannelSize;
  for (int32_t i = 0; i < count && records != nullptr; ++i) ReleaseRecordBlocks(&records[i]);
  TbHandleDispose(table);
}

// The stored records of a version as current 256-byte records (file order);
// false for a table of partial records.
bool ConvertOutputTable(const std::vector<uint8_t>& stored, uint16_t version, std::vector<uint8_t>* out) {
  const bool old = version >= kFirstOldOutputs && version <= kLastOldOutputs;
  const size_t storedSize = old ? kOldOutputSize : kOutputChannelSize;
  if (stored.size() % storedSize != 0) return false;
  const size_t count = stored.size() / storedSize;
  out->assign(count * kOutputChannelSize, 0);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* r = out->data() + i * kOutputChannelSize;
    std::memcpy(r, stored.data() + i * storedSize, storedSize);
    if (old) r[0] &= uint8_t(~kOutputAuxBuss);  // these tables had no aux busses
    if (version < kCurrentLayoutVersion) {
      const int32_t moves[][2] = {{160, 244}, {108, 34}, {112, 42}, {172, 50}};
      for (const auto& m : moves) std::memcpy(r + m[1], r + m[0], 4);
      for (int32_t cleared : {38, 46, 54, 108, 112, 160, 172, 248}) ClearWord(r, cleared);
    }
  }
  return true;
}

struct RecordPresence {
  uint32_t audioData;
  uint32_t sysex;
  uint32_t sysex2;
};

// The stored SysEx block a presence word announces, in memory order.
Handle ReadStoredSysex(uint32_t presence, bool convert) {
  if (presence == 0) return 0;
  const Handle block = ReadPresentBlock(presence);
  if (block == 0) return 0;
  if (convert && SwapStoredSysex(TbHandleDeref(block), TbHandleSize(block), false) != noErr) {
    TbHandleDispose(block);
    NoteDocumentDamage(kErrRecordBadSize);
    return 0;
  }
  return block;
}

// The blocks that follow the table for one stored record, given to record
// `kept` of the table, or read past when the record was dropped (-1).
void ReadRecordBlocks(int32_t kept, const RecordPresence& presence, uint16_t version, bool convert) {
  if (OutputChannel* record = GetOutputRecord(kept)) {
    record->leftLevel = 0;
    record->rightLevel = 0;
  }
  if (presence.audioData != 0) {
    if (version < kAudioDataFrom) return;
    Handle data = presence.audioData;
    ReadAudioChannelData(version, &data, kAudioRecordKindTrack, false, kAnyAudioFileIndex);
    OutputChannel* record = GetOutputRecord(kept);
    if (record == nullptr) {
      ReleaseAudioData(&data);
      return;
    }
    record->audioData = data;
    if (version < kBussNibbleBefore) {
      record->sends[0].flags = uint8_t((record->sends[0].flags & 0xF0) | ((kept - gMainOutputCount + 1) & 0x0F));
    }
    return;
  }
  Handle first = ReadStoredSysex(presence.sysex, convert);
  Handle second = IsFileIoOk() ? ReadStoredSysex(presence.sysex2, convert) : 0;
  OutputChannel* record = GetOutputRecord(kept);
  if (record == nullptr) {
    DisposeHandleAndClear(&first);
    DisposeHandleAndClear(&second);
    return;
  }
  record->storedSysex = first;
  record->storedSysex2 = second;
  if (!IsFileIoOk()) FreeChannelHandles(record);
}

// The main outputs that the last table read dropped: tracks read after the
// table may still name them.
struct DroppedOutputs {
  int32_t first = 0;
  int32_t count = 0;
};
DroppedOutputs gDropped;

// Where stored record i went in the table (-1: dropped).
int32_t KeptIndex(int32_t i) {
  if (i < gDropped.first) return i;
  return i < gDropped.first + gDropped.count ? -1 : i - gDropped.count;
}

// A table holds at most kMaxMainOutputs main outputs. An over-full one keeps
// its first ones, its aux busses and its master; the others are dropped.
void DropExcessMainOutputs(Handle table) {
  const int32_t count = TbHandleSize(table) / kOutputChannelSize;
  auto* records = static_cast<OutputChannel*>(TbHandleDeref(table));
  const int32_t main = CountMainOutputs(records, count);
  gDropped = {kMaxMainOutputs, main > kMaxMainOutputs ? main - kMaxMainOutputs : 0};
  if (gDropped.count == 0) return;
  std::memmove(records + kMaxMainOutputs, records + main, size_t(count - main) * sizeof(OutputChannel));
  SetHandleSizeChecked(table, (count - gDropped.count) * kOutputChannelSize);
}

// The last main output kept for an entry that named a dropped one.
void MoveTrackOffDroppedOutputs(Track* track, void*) {
  if (!TrackUsesOutputsTable(track)) return;
  ForEachTrackOutputEntry(track, [](Track* t, int32_t i) {
    if (t->outputs[i] == kNoOutputEntry) return;
    const int32_t index = t->outputs[i] >> 8;
    if (index >= gDropped.first && index < gDropped.first + gDropped.count) {
      t->outputs[i] = uint16_t((gDropped.first - 1) << 8);
    }
  });
}

// An audio channel node on a dropped output goes to the last one kept; one
// on an aux buss or the master follows its record.
int32_t MoveNodeOffDroppedOutputs(AudioChannelNode* node, void*) {
  const int32_t index = gPluginHost.GetAudioNodeOutputIndex(node);
  if (index < gDropped.first) return 0;
  const int32_t kept = KeptIndex(index);
  gPluginHost.SetAudioNodeOutputIndex(node, int16_t(kept < 0 ? gDropped.first - 1 : kept));
  return 0;
}
}  // namespace

void SwapOutputChannel(void* record) {
  auto* r = static_cast<uint8_t*>(record);
  SwapField16(r, 82);
  for (int32_t at = 90; at <= 104; at += 2) SwapField16(r, size_t(at));
  SwapField16(r, 106);
  SwapField32(r, 116);
  for (int32_t at : {122, 124, 126}) SwapField16(r, size_t(at));
  for (int32_t at = 128; at <= 156; at += 4) SwapField16(r, size_t(at));
  SwapField32(r, 168);
  SwapField16(r, 176);
  StoreField<uint16_t>(r, 164, 0);
}

OSErr SwapStoredSysex(void* record, int32_t size, bool toFile) {
  auto* r = static_cast<uint8_t*>(record);
  if (size < kSysexHeaderEnd) return kErrRecordBadSize;
  uint32_t dataLength = LoadField<uint32_t>(r, 10);
  if (!toFile) dataLength = Swap32(dataLength);
  const int64_t trailer = kSysexHeaderEnd + ((int64_t(dataLength) + 1) & ~int64_t{1});
  if (trailer + 4 > size) return kErrRecordBadSize;
  for (int32_t at : {16, 20, 24, 6, 10}) SwapField32(r, size_t(at));
  SwapField32(r, size_t(trailer));
  return noErr;
}

void SwapMidiPortTable(void* table, int32_t size) {
  auto* p = static_cast<uint8_t*>(table);
  for (int32_t at = 0; at + kPortRecordSize <= size; at += kPortRecordSize) {
    for (int32_t field : {0, 2, 38}) SwapField16(p, size_t(at + field));
    for (int32_t field : {42, 50}) SwapField32(p, size_t(at + field));
  }
}

OSErr WriteOutputTable(bool convert) {
  const int32_t count = OutputRecordCount();
  std::vector<uint8_t> table = HandleBytes(count > 0 ? gOutputsHandle : 0);
  table.resize(size_t(count) * kOutputChannelSize);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = table.data() + i * kOutputChannelSize;
    std::vector<uint8_t> record(r, r + kOutputChannelSize);
    for (int32_t offset : {34, 42, 244}) StorePresence(record, offset);
    for (int32_t offset : kRunTimeWords) ClearWord(record.data(), offset);
    std::memset(record.data() + kColumnAt, 0, kColumnSize);
    std::memset(record.data() + kRoutinesFrom, 0, kRoutinesSize);
    // Set while the song's blocks are locked for playing or writing.
    record[offsetof(OutputChannel, options)] &= uint8_t(~kOutputPlayedByAudibleTrack);
    if (convert) SwapOutputChannel(record.data());
    std::memcpy(r, record.data(), kOutputChannelSize);
  }
  if (WriteBlockBytes(table) != noErr) return WriteStatus();
  for (int32_t i = 0; i < count && WriteStatus() == noErr; ++i) {
    const OutputChannel* record = GetOutputRecord(i);
    if (record->audioData != 0) {
      WriteAudioChannelData(record->audioData, kAudioRecordKindTrack);
      continue;
    }
    for (Handle sysex : {record->storedSysex, record->storedSysex2}) {
      if (sysex == 0) continue;
      std::vector<uint8_t> bytes = HandleBytes(sysex);
      if (convert && SwapStoredSysex(bytes.data(), int32_t(bytes.size()), true) != noErr) return kErrRecordBadSize;
      if (WriteBlockBytes(bytes) != noErr) break;
    }
  }
  return WriteStatus();
}

OSErr ReadOutputTableBlock(uint16_t version, bool convert) {
  gDropped = {};
  const Handle stored = ReadPresentBlock(1);
  if (stored == 0) return gFileError;
  std::vector<uint8_t> records;
  const bool sound = ConvertOutputTable(HandleBytes(stored), version, &records);
  TbHandleDispose(stored);
  if (!sound) return NoteDocumentDamage(kErrRecordBadSize);
  const int32_t count = int32_t(records.size() / kOutputChannelSize);
  std::vector<RecordPresence> presence(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = records.data() + i * kOutputChannelSize;
    presence[size_t(i)] = {LoadField<uint32_t>(r, 244), LoadField<uint32_t>(r, 34), LoadField<uint32_t>(r, 42)};
    for (int32_t offset : {34, 42, 244}) ClearWord(r, offset);
    for (int32_t offset : kRunTimeWords) ClearWord(r, offset);
    std::memset(r + kColumnAt, 0, kColumnSize);
    std::memset(r + kRoutinesFrom, 0, kRoutinesSize);
    if (convert) SwapOutputChannel(r);
  }
  Handle table = 0;
  if (TbHandleFromBytes(records.data(), &table, int32_t(records.size())) != noErr) {
    gMemoryErrorPending = kErrMemFull;
    gWalkAbort = 1;
    return kErrMemFull;
  }
  DropExcessMainOutputs(table);
  ReleaseTable(gOutputsHandle);
  gOutputsHandle = table;
  LockHandleHigh(gOutputsHandle);
  gPlayEngine.ResetMasterRecord(false);
  for (int32_t i = 0; i < gMainOutputCount; ++i) SetOutputPortsOfEntry(GetOutputRecord(i));
  RenumberMixerColumns();
  NumberUnnumberedChains();
  RebuildChannelGroups();
  for (int32_t i = 0; i < count && IsFileIoOk(); ++i) {
    ReadRecordBlocks(KeptIndex(i), presence[size_t(i)], version, convert);
  }
  return gFileError;
}

void MoveTracksOffDroppedOutputs() {
  if (gDropped.count == 0) return;
  ForEachSongTrack(MoveTrackOffDroppedOutputs, nullptr);
  gPluginHost.ForEachAudioChannelNode(MoveNodeOffDroppedOutputs, nullptr);
  gDropped = {};
}

OSErr ReadOutputTable(uint16_t version) { return ReadOutputTableBlock(version, true); }
