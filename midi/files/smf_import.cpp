#include "midi/files/smf_import.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "midi/files/smf_format.h"
#include "core/pascal_strings.h"
#include "docs/file_layer.h"
#include "docs/recent_files.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/clock/time_base.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/event_list_sort.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/tempo_map.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/tempo_tables.h"
#include "model/time_code.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kMaxImportedTracks = 31;
constexpr int32_t kLatestTick = 0x7FFFFF00;
constexpr int32_t kSectionNameLength = 31;
constexpr int32_t kMarkerTextLength = 255;
constexpr int32_t kStandardMidiFileTempo = 1200;  // 120.0 BPM, a file's tempo until it sets one
// Marker kinds.
constexpr uint8_t kMarkerPlain = 1;
constexpr uint8_t kMarkerLyric = 2;
constexpr uint8_t kMarkerCopyright = 3;
// Room for the events a chunk's bytes can make: three bytes (a delta, 0xF0
// and a zero length) make a SysEx record of 40 bytes, the most any bytes of
// a file grow by.
constexpr int32_t kRecordBytesPerFileByte = 14;
constexpr int32_t kRecordBufferSlack = 4096;

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// One import.
struct SmfImport {
  int32_t format;
  int32_t division;
  bool smpte;
  bool merge;
  int32_t startTick;
  bool firstChunk;
  bool nameSet;      // this chunk held a track-name event
  int32_t endTime;   // the chunk's end-of-track tick
  int32_t lastTick;  // of the last event read
  MidiInputQueue* queue;  // whose record buffer the parser fills
  // Events only, the song left as it is: meta events other than the
  // track's end are passed over, and a message a file cannot hold ends the
  // reading instead of being skipped.
  bool eventsOnly;
};

// The queue whose record buffer an import fills, one import at a time.
MidiInputQueue* ImportQueue() {
  static MidiInputQueue queue;
  queue.thru.forcedChannel = kThruChannelKept;
  return &queue;
}

// The recording settings a file's replay needs, set for its time and put
// back after.
class ReplaySettings {
 public:
  ReplaySettings()
      : criteria_(gRecordCriteria.load()), punchOutHit_(gPunchOutHitTick), pairOldest_(gPairOldestNote) {
    gRecordCriteria = kRecordEverything;
    gPairOldestNote = false;
  }
  ~ReplaySettings() {
    gPunchOutHitTick = punchOutHit_;
    gRecordCriteria = criteria_;
    gPairOldestNote = pairOldest_;
  }
  ReplaySettings(const ReplaySettings&) = delete;
  ReplaySettings& operator=(const ReplaySettings&) = delete;

 private:
  int32_t criteria_;
  int32_t punchOutHit_;
  bool pairOldest_;
};

int32_t SmfTimeToTicks(const SmfImport& import, int64_t time) {
  int64_t tick;
  if (import.smpte) {
    tick = SubframesToTicks(int32_t(std::min<int64_t>(time, kLatestTick)));
  } else {
    tick = (time * gDocClocksPerQuarter + import.division / 2) / import.division + 1;
  }
  if (import.startTick > 0) tick += import.startTick - 1;
  return int32_t(std::clamp<int64_t>(tick, 1, kLatestTick));
}

// The text of a meta event, cut to `limit` characters, as a length-prefixed
// string.
void MetaText(const uint8_t* data, int32_t length, int32_t limit, Str255 out) {
  const int32_t n = std::min({length, limit, 255});
  out[0] = uint8_t(n);
  std::memcpy(out + 1, data, size_t(n));
}

void AddMarkerFromText(const uint8_t* data, int32_t length, int32_t tick, uint8_t kind, bool locked) {
  Str255 text;
  MetaText(data, length, kMarkerTextLength, text);
  while (text[0] > 0 && text[text[0]] <= 32) --text[0];
  if (text[0] > 0) AddMarker(text, tick, kind, locked, 0);
}

void SetTempoFromFile(int32_t tick, const uint8_t* data) {
  const uint32_t micros = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
  if (micros == 0) return;  // no such tempo: skipped
  int32_t tempo = int32_t((600000000u + micros / 2) / micros);
  if (tempo < kMinTempo) tempo = kStandardMidiFileTempo;
  tempo = std::min(tempo, kMaxTempo);
  if (tick == 1) {
    gCurrentSection->defaultTempo = uint16_t(tempo);
    NoteConductorListChanged();
  } else {
    SetTempoAt(tick, tempo);
  }
}

void SetMeterFromFile(int32_t tick, const uint8_t* data) {
  const int32_t numerator = data[0];
  const int32_t power = data[1];
  if (numerator == 0 || power == 0 || power > 30) return;
  const int32_t clocksPerBeat = (4 * gDocClocksPerQuarter) >> power;
  // Finer than the song's clock can count, or a bar longer than a meter holds.
  if (clocksPerBeat < 1 || clocksPerBeat * numerator > 0xFFFF) return;
  if (tick == 1) {
    gConductorEditStart = 1;
    gConductorEditEnd = 1;
    DeleteConductorEventsInRange(kConductorTimeSignature);
  }
  gConductorState.beatsPerBar = numerator;
  gConductorState.clocksPerBar = clocksPerBeat * numerator;
  SetMeterAt(tick);
}

void SetKeyFromFile(int32_t tick, const uint8_t* data) {
  const int8_t sharps = int8_t(data[0]);
  if (sharps > 7 || sharps < -7) return;
  gConductorState.key = sharps >= 0 ? uint8_t(sharps) : uint8_t((sharps + 12) | 0x40);
  SetKeySignatureAt(tick);
}

void SetSmpteOffsetFromFile(const uint8_t* data) {
  Section* section = gCurrentSection;
  section->smpteOffset[0] = data[0] & 0x1F;
  section->smpteOffset[1] = data[1];
  section->smpteOffset[2] = data[2];
  section->smpteOffset[3] = data[3];
  section->smpteOffset[4] = uint8_t((data[4] * 80 + 50) / 100);
  const uint8_t rate = (data[0] >> 5) & 0x03;
  if (gSmpteFormat != rate || section->smpteFormat != rate) {
    // The song's own rate: what the document keeps and the tempo map counts in.
    SetSmpteFormat(rate);
    LoadTempoTables();
  }
}

// One meta event whose data lies wholly in the chunk. True at the end of
// the track.
bool ReadSmfMetaEvent(SmfImport& import, int32_t tick, uint8_t type, const uint8_t* data, int32_t length) {
  const bool conductor = !import.merge && gMemoryErrorPending == 0;
  switch (type) {
    case kMetaText:
      if (!import.nameSet) {
        Str255 name;
        MetaText(data, length, kTrackNameLength, name);
        SetTrackName(gCurrentTrack, name);
      }
      break;
    case kMetaTrackName: {
      Str255 name;
      if (import.firstChunk) {
        if (gCurrentSection->name[0] == 0 || !import.merge) {
          MetaText(data, length, kSectionNameLength, name);
          std::memcpy(gCurrentSection->name, name, size_t(name[0]) + 1);
        }
      } else {
        MetaText(data, length, kTrackNameLength, name);
        SetTrackName(gCurrentTrack, name);
      }
      import.nameSet = true;
      break;
    }
    case kMetaCopyright:
      AddMarkerFromText(data, length, tick, kMarkerCopyright, false);
      break;
    case kMetaLyric:
      AddMarkerFromText(data, length, tick, kMarkerLyric, false);
      break;
    case kMetaMarker:
    case kMetaCuePoint:
      if (gMemoryErrorPending == 0) AddMarkerFromText(data, length, tick, kMarkerPlain, type == kMetaCuePoint);
      break;
    case kMetaEndOfTrack:
      import.endTime = tick;
      return true;
    case kMetaTempo:
      // A tempo shorter than its three bytes is no tempo.
      if (conductor && length >= 3) SetTempoFromFile(tick, data);
      break;
    case kMetaSmpteOffset:
      if (!import.merge && length >= 5) SetSmpteOffsetFromFile(data);
      break;
    case kMetaTimeSignature:
      if (conductor && length >= 2) SetMeterFromFile(tick, data);
      break;
    case kMetaKeySignature:
      if (conductor && length >= 1) SetKeyFromFile(tick, data);
      break;
    default:
      break;
  }
  return false;
}

// Feeds one byte to the parser; false when the record buffer is full.
bool Feed(SmfImport& import, uint8_t byte, int32_t tick, bool* complete = nullptr) {
  return ParseRecordByte(import.queue, byte, tick, complete);
}

// The events of one chunk into the record buffer. kMsgMidiFileError when
// the chunk's own lengths run past it; what was read stays.
OSErr ReplayChunk(SmfImport& import, const SmfChunk& chunk) {
  const uint8_t* p = chunk.begin;
  const uint8_t* end = chunk.begin + chunk.length;
  int64_t time = 0;
  while (p < end) {
    int32_t delta = 0;
    if (!ReadVarLenQuantity(&p, end, &delta)) return kMsgMidiFileError;
    time = std::min<int64_t>(time + delta, kLatestTick);
    if (p >= end) return kMsgMidiFileError;
    const int32_t tick = SmfTimeToTicks(import, time);
    import.lastTick = tick;
    const uint8_t lead = *p;
    if (lead < 0xF0) {
      if (lead < 0x80 && RecordParserStatus() == 0) return kMsgMidiFileError;  // data with no status
      bool complete = false;
      bool first = true;
      while (!complete) {
        if (p >= end) return kMsgMidiFileError;
        uint8_t byte = *p++;
        // Inside a message a 0xFF is data, not a meta event.
        if (byte == 0xFF && !first) byte = 0x7F;
        if ((byte & 0x80) && !first) return kMsgMidiFileError;
        first = false;
        if (!Feed(import, byte, tick, &complete)) return noErr;
      }
    } else if (lead == 0xF0 || lead == 0xF7) {
      ++p;
      int32_t count = 0;
      if (!ReadVarLenQuantity(&p, end, &count) || count > end - p) return kMsgMidiFileError;
      // 0xF7 continues a message still open, or sends its bytes as they are.
      if (lead == 0xF0 || !RecordParserInMessage()) {
        if (!Feed(import, 0xF0, tick)) return noErr;
      }
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t byte = p[i];
        if (byte != 0xF7 && (byte & 0x80)) continue;  // no status byte inside a message
        if (!Feed(import, byte, tick)) return noErr;
      }
      p += count;
    } else if (lead == 0xFF) {
      if (end - p < 2) return kMsgMidiFileError;
      const uint8_t type = p[1];
      p += 2;
      int32_t length = 0;
      if (!ReadVarLenQuantity(&p, end, &length) || length > end - p) return kMsgMidiFileError;
      if (RecordParserInMessage()) FinishParsedSysex(import.queue);
      if (import.eventsOnly) {
        if (type == kMetaEndOfTrack) {
          import.endTime = tick;
          return noErr;
        }
      } else if (ReadSmfMetaEvent(import, tick, type, p, length)) {
        return noErr;
      }
      p += length;
    } else if (import.eventsOnly) {
      return kMsgMidiFileError;
    } else {
      // A message a file cannot hold: skipped up to the next channel message.
      ++p;
      while (p < end && !(*p >= 0x80 && *p <= 0xA0)) ++p;
    }
  }
  return noErr;
}

// Replays a chunk's events into the import's record buffer, which the
// caller disposes of; *hasEvents when it recorded any. The record buffer's
// own status, or the replay's.
OSErr RecordSmfChunk(SmfImport& import, const SmfChunk& chunk, bool* hasEvents) {
  import.nameSet = false;
  import.endTime = 0;
  import.lastTick = 0;
  const int64_t bytes = int64_t(chunk.length) * kRecordBytesPerFileByte + kRecordBufferSlack;
  const OSErr allocated = AllocateRecordBufferOfSize(import.queue, int32_t(std::min<int64_t>(bytes, 0x7FFFFFF0)));
  if (allocated != noErr) return allocated;
  OpenRecordBuffer(import.queue);
  ResetRecordParser();
  const OSErr status = ReplayChunk(import, chunk);
  FinishParsedSysex(import.queue);
  ResetRecordParser();
  *hasEvents = RecordedBytes(import.queue) > 0;
  CloseRecordBuffer(import.queue);
  // Notes the file never ends sound to the end of the chunk.
  gPunchOutHitTick = import.endTime != 0 ? import.endTime : import.lastTick + 1;
  return status;
}

// Reads the next track chunk into the current track.
OSErr ReadSmfTrack(SmfImport& import, SmfFile& file) {
  SmfChunk chunk = {};
  OSErr status = FindSmfChunk(&file, "MTrk", &chunk);
  if (status != noErr) {
    gWalkAbort = 1;
    return status;
  }
  {
    const ReplaySettings settings;
    bool hasEvents = false;
    status = RecordSmfChunk(import, chunk, &hasEvents);
    if (import.queue->record.buffer == 0) return status;
    if (hasEvents) {
      const OSErr merged = MergeRecordBuffer(import.queue, 0, 0, true);
      if (merged != noErr) {
        gWalkAbort = 1;
        status = merged;
      }
    }
    DisposeRecordBuffer(import.queue);
  }
  const int32_t end = std::max(import.endTime, GetEventsEndTick(gCurrentTrack->eventList, 0));
  if (end > gCurrentTrack->endTick) {
    // The file says where the track ends: locked there.
    gCurrentTrack->endTick = end;
    gCurrentTrack->trackFlags = uint8_t((gCurrentTrack->trackFlags & ~kTrackFlagKeep) | kTrackFlagEndLocked);
    UpdateSectionEndBar();
  }
  return status;
}

// A track's one MIDI channel: stored when all its channel events share it,
// 255 when it has none.
void FindTrackChannel(Track* track) {
  const EventBlock block = EventBlockOf(track->eventList);
  int32_t channel = -1;
  for (uint8_t* at = block.start; at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), block.end);) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    const int32_t length = e->time == 0 ? 0 : CheckedEventLength(e, block.end);
    if (length == 0) break;
    if (e->status >= 0x80 && e->status < 0xF0) {
      if (channel >= 0 && channel != (e->status & 0x0F)) return;  // mixed: unchanged
      channel = e->status & 0x0F;
    }
    at += length;
  }
  track->channel = channel < 0 ? 255 : uint8_t(channel);
}

void NameSectionAfterFile(const FileSpec* spec) {
  if (spec == nullptr || gCurrentSection->name[0] != 0) return;
  const std::string name = SpecFileName(spec);
  const int32_t n = std::min<int32_t>(int32_t(name.size()), kSectionNameLength);
  gCurrentSection->name[0] = uint8_t(n);
  std::memcpy(gCurrentSection->name + 1, name.data(), size_t(n));
}

// A new song from the file in place of the current section, under a
// section number that no other section, undo step or clipboard holds. Slot
// 0 and a block the undo store still refers to are emptied in place; any
// other section is freed and made anew in its slot.
OSErr ReplaceCurrentSection(int32_t trackCount) {
  ApplyTempoFromControl(kTempoScaleUnity);
  if (gCurrentSection != nullptr) gCurrentSection->sectionNumber = 0;  // free for the new song
  const bool keepBlock = gCurrentSection != nullptr && (gCurrentSectionIndex == 0 || UndoHoldsSongData());
  if (!keepBlock) DisposeCurrentSection(nullptr);
  FindFreeSectionNumber();
  if (keepBlock) {
    ClearSection(gCurrentSectionHandle);
    CreateMarkerList();
    CreateConductorList();
  } else {
    const OSErr status = CreateSection(kSectionHeaderSize + trackCount * kTrackRecordSize);
    if (gCurrentSection == nullptr) return status != noErr ? status : kErrMemFull;
    gCurrentSection->playFlags |= kSectionChanged;
  }
  ResetSectionTracks(trackCount);
  if (gCurrentSection->trackCount != trackCount) return kErrMemFull;
  gCurrentSection->recordTrack = -1;
  // The step is taken once the new song's tracks exist, so that Undo gives
  // back a song of empty tracks rather than records never initialised. A
  // block kept for the undo store is already in its history.
  if (!keepBlock) RunUndoableAllTracks(SetUndoKindImport);
  return noErr;
}

}  // namespace

bool ReadVarLenQuantity(const uint8_t** position, const uint8_t* end, int32_t* value) {
  const uint8_t* p = *position;
  uint32_t result = 0;
  while (p < end) {
    const uint8_t byte = *p++;
    // Bits past 32 fall off the top, as they would in any 32-bit reader.
    result = result << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) {
      *position = p;
      *value = std::max(int32_t(result), 0);
      return true;
    }
  }
  return false;
}

OSErr FindSmfChunk(SmfFile* file, const char id[4], SmfChunk* out) {
  const OSErr failure = std::memcmp(id, "MThd", 4) == 0 ? kMsgNotMidiFile : kMsgMidiFileError;
  for (;;) {
    if (file->size - file->position < 8) return failure;
    const uint8_t* head = file->data + file->position;
    const uint32_t length = BigEndian32(head + 4);
    if (length & 0x80000000u || int64_t(length) > file->size - file->position - 8) return failure;
    file->position += 8 + int32_t(length);
    if (std::memcmp(head, id, 4) == 0) {
      *out = {head + 8, int32_t(length)};
      return noErr;
    }
  }
}

void SetUndoKindImport() { SetCurrentUndoKind(kUndoKindImport); }

OSErr ReadSmfTrackEvents(SmfFile* file, uint16_t division, Handle* events) {
  *events = 0;
  SmfChunk chunk = {};
  if (const OSErr status = FindSmfChunk(file, "MTrk", &chunk); status != noErr) return status;
  SmfImport import = {};
  import.queue = ImportQueue();
  import.smpte = (division & 0x8000) != 0;
  import.division = division == 0 ? 1 : division;
  import.merge = true;
  import.eventsOnly = true;
  const ReplaySettings settings;
  bool hasEvents = false;
  OSErr status = RecordSmfChunk(import, chunk, &hasEvents);
  if (import.queue->record.buffer == 0) return status != noErr ? status : kErrMemFull;
  if (status == noErr) {
    EndOpenRecordedNotes(import.queue);
    status = SortTrackEvents(import.queue->record.buffer);
  }
  if (status == noErr) status = TbHandleDuplicate(import.queue->record.buffer, events);
  DisposeRecordBuffer(import.queue);
  return status;
}

OSErr ImportStandardMidiFile(const uint8_t* data, int32_t size, bool merge, UndoOperation undoOperation,
                             int32_t startTick, const FileSpec* spec) {
  SmfFile file = {data, data != nullptr ? size : 0, 0};
  SmfChunk header = {};
  OSErr status = FindSmfChunk(&file, "MThd", &header);
  if (status == noErr && header.length < kSmfHeaderLength) status = kMsgNotMidiFile;
  if (status != noErr) return status;
  // A new song may go into an empty slot; a merge needs a section.
  if (gCurrentSection == nullptr && (merge || startTick > 0)) return kErrParam;
  SmfImport import = {};
  import.queue = ImportQueue();
  import.format = BigEndian16(header.begin);
  const int32_t declared = BigEndian16(header.begin + 2);
  const uint16_t division = BigEndian16(header.begin + 4);
  import.smpte = (division & 0x8000) != 0;
  import.division = division == 0 ? 1 : division;
  import.merge = merge || startTick > 0;
  import.startTick = startTick;
  int32_t count = import.format == 0 ? declared : (declared == 0 ? 1 : declared - 1);
  count = std::min(count, kMaxImportedTracks);

  // A snapshot the store cannot take clears the history and says so; the
  // import itself still goes ahead.
  if (import.merge && undoOperation != nullptr) RunUndoableAllTracks(undoOperation);
  if (!import.merge) {
    status = ReplaceCurrentSection(std::max(count, 1));
    if (status != noErr) return status;
  } else if (startTick == 0 && (import.format != 0 || count > 1)) {
    if (!AppendEmptyTrack()) return kErrMemFull;
    FindFreeTrackNumber();
    RegisterTrackNumber(nullptr);
  } else if (gCurrentTrack == nullptr || gCurrentTrack == &gDummyTrack) {
    if (!AppendEmptyTrack()) return kErrMemFull;
  }
  const int32_t home = gCurrentSection->currentTrackIndex;
  gWalkAbort = 0;
  import.firstChunk = true;
  status = ReadSmfTrack(import, file);
  import.firstChunk = false;
  if (import.format != 0 && status == noErr) {
    // The first chunk is the conductor's: its events join the first track
    // once every track is read.
    Handle conductorEvents = gCurrentTrack->eventList;
    gCurrentTrack->eventList = 0;
    for (int32_t n = 0; n < count && status == noErr; ++n) {
      if (import.merge && startTick == 0) {
        if (n > 0) {
          if (!AppendEmptyTrack()) {
            status = kErrMemFull;
            break;
          }
          FindFreeTrackNumber();
          RegisterTrackNumber(nullptr);
        }
      } else if (startTick == 0) {
        SetCurrentTrackIndex(n);
      }
      status = ReadSmfTrack(import, file);
      if (import.merge && startTick == 0 && spec != nullptr && TrackNameIsDefault()) {
        SetCurrentTrackNameFromSpec(spec);
      }
    }
    SetCurrentTrackIndex(home);
    if (conductorEvents != 0) {
      const OSErr merged = MergeEventsInRange(0, 0, conductorEvents, false);
      if (status == noErr) status = merged;
      TbHandleDispose(conductorEvents);
    }
  } else if (import.format == 0 && spec != nullptr && (!import.merge || TrackNameIsDefault())) {
    SetCurrentTrackNameFromSpec(spec);
  }
  NameSectionAfterFile(spec);
  if (!import.merge) {
    for (int32_t n = 0; n < gCurrentSection->trackCount; ++n) {
      SetCurrentTrackIndex(n);
      if (gCurrentTrack->eventList != 0) FindTrackChannel(gCurrentTrack);
    }
    SetCurrentTrackIndex(0);
  }
  SnapTimeSignaturesToBars();
  if (status == noErr) gDocumentDirty = 1;
  return status;
}

OSErr ImportMidiFile(const FileSpec* spec, bool merge, UndoOperation undoOperation, int32_t startTick) {
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenRead, &file);
  if (status != noErr) return status;
  uint64_t size = 0;
  status = GetFileSize64(file, &size);
  if (status == noErr && size > uint64_t(0x7FFFFFF0)) status = kErrMemFull;
  std::vector<uint8_t> bytes;
  if (status == noErr) {
    bytes.resize(size_t(size));
    int32_t count = int32_t(size);
    if (count > 0) status = ReadFileBytes(file, &count, bytes.data());
  }
  CloseFile(file);
  if (status != noErr) return status;
  status = ImportStandardMidiFile(bytes.data(), int32_t(bytes.size()), merge, undoOperation, startTick, spec);
  if (status == noErr && !merge && startTick == 0) AddRecentFile(kRecentMidiFiles, spec, 0);
  return status;
}
