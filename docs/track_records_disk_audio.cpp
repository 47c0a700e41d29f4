// Audio channel data, regions and automation lists on disk. Every walk
// takes whole records inside the block only.
#include "docs/track_records_disk_audio.h"

#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/document_read_bounds.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/outputs_table_records.h"
#include "model/time_code.h"
#include "model/track_event.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr int32_t kOldAudioDataSize = 68;
constexpr int32_t kOldAudioDataSizeLong = 70;

constexpr int32_t kOldRegionSize = 64;
constexpr int32_t kMiddleRegionSize = 128;
constexpr uint16_t kMiddleRegionsFrom = 1568;
constexpr uint16_t kCurrentRegionsFrom = 1617;

constexpr uint16_t kDefaultAutomationVolume = 100;
constexpr uint16_t kDefaultPan = 63;

// Copies between two separate buffers; the ranges must not overlap, and the source keeps its
// bytes.
void MoveBytes(uint8_t* to, const uint8_t* from, int32_t toOffset, int32_t fromOffset, int32_t count) {
  std::memcpy(to + toOffset, from + fromOffset, size_t(count));
}
}  // namespace

// The offsets are those of the current layout, so an older block must go through
// WidenAudioChannelData first. There is no size check here: the block must reach at least byte 90.
// The kind only decides whether the fields from 82 are two 16-bit or two 32-bit values.
void SwapAudioChannelData(void* data, int32_t kind) {
  auto* p = static_cast<uint8_t*>(data);
  SwapField32(p, 0);
  SwapField32(p, kAudioDataSampleRate);
  SwapField32(p, 70);
  SwapField32(p, 74);
  SwapField16(p, 78);
  SwapField16(p, 80);
  if (kind == kKindWithShortFields) {
    SwapField16(p, 82);
    SwapField16(p, 84);
  } else {
    SwapField32(p, 82);
    SwapField32(p, 86);
  }
}

OSErr WidenAudioChannelData(Handle data, int32_t kind) {
  const int32_t size = TbHandleSize(data);
  if (size == kAudioDataSize) return noErr;
  if (size != kOldAudioDataSize && size != kOldAudioDataSizeLong) return kErrAudioDataSize;
  const auto* source = static_cast<const uint8_t*>(TbHandleDeref(data));
  if (source == nullptr) return TbMemoryLastError();
  // Every move below reads from this untouched copy, so the order of the moves does not matter and
  // clearing an old place cannot lose a value.
  std::vector<uint8_t> old(source, source + size);
  std::vector<uint8_t> widened(kAudioDataSize, 0);
  std::memcpy(widened.data(), old.data(), old.size());
  uint8_t* w = widened.data();
  MoveBytes(w, old.data(), 70, 4, 12);
  MoveBytes(w, old.data(), 86, 20, 4);
  if (kind == kAudioRecordKindTrack) {
    MoveBytes(w, old.data(), 82, 16, 4);
  } else {
    // Bytes 16 to 19 land at 82 to 85 for either kind of record; what differs is that this branch
    // also carries the fields at 24 and 28.
    MoveBytes(w, old.data(), 82, 16, 2);
    MoveBytes(w, old.data(), 84, 18, 2);
    MoveBytes(w, old.data(), 94, 24, 4);
    MoveBytes(w, old.data(), 102, 28, 4);
  }
  // Pairs of old and new offsets. The new places are 8 bytes apart, so the 4 bytes between
  // neighbours stay zero, and each old place is cleared after its copy.
  const int32_t handles[][2] = {{40, 110}, {44, 118}, {48, 126}, {52, 134}, {56, 142}, {60, 150}};
  for (const auto& h : handles) {
    MoveBytes(w, old.data(), h[1], h[0], 4);
    std::memset(w + h[0], 0, 4);
  }
  // The handle's contents are replaced only after the resize succeeds, and its address is fetched
  // again because the block may have moved.
  const OSErr err = SetHandleSizeChecked(data, kAudioDataSize);
  if (err != noErr) return err;
  std::memcpy(TbHandleDeref(data), widened.data(), widened.size());
  return noErr;
}

void SwapAudioRegions(void* regions, int32_t size) {
  auto* p = static_cast<uint8_t*>(regions);
  for (int32_t at = 0; at + kRegionSize <= size; at += kRegionSize) {
    uint8_t* r = p + at;
    for (int32_t field : {0, 4, 8, 12, 16, 20, 24, 32, 40, 44, 48, 64, 68}) SwapField32(r, size_t(field));
    SwapField16(r, 60);
    SwapField16(r, 62);
    SwapField64(r, kRegionLength);
  }
}

// Regions take 64 bytes before version 1568, 128 bytes up to 1616 and the current size from 1617,
// where only the size is checked. A block of 192 bytes is thus 3 regions in version 1500 but is
// refused in version 1568, as 64 bytes are left over.
OSErr WidenAudioRegions(Handle regions, uint16_t version) {
  if (version >= kCurrentRegionsFrom) return TbHandleSize(regions) % kRegionSize == 0 ? noErr : kErrRecordBadSize;
  const int32_t stored = version < kMiddleRegionsFrom ? kOldRegionSize : kMiddleRegionSize;
  const int32_t size = TbHandleSize(regions);
  if (size % stored != 0) return kErrRecordBadSize;
  const int32_t count = size / stored;
  if (count == 0) return noErr;
  const auto* old = static_cast<const uint8_t*>(TbHandleDeref(regions));
  std::vector<uint8_t> widened(size_t(count) * kRegionSize, 0);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = widened.data() + i * kRegionSize;
    std::memcpy(r, old + i * stored, size_t(stored));
    if (version < kMiddleRegionsFrom) {
      std::memcpy(r + 64, r + 8, 4);
      // The block is still in file order, so the integer is read and its float form written
      // big-endian. A value of 1000 puts the bytes 44 7A 00 00 at 68. Integers beyond 24 bits may
      // be rounded.
      const float estimate = float(int32_t(ReadBE32(r + 64)));
      uint32_t bits = 0;
      std::memcpy(&bits, &estimate, 4);
      WriteBE32(r + 68, bits);
    }
    // Pairs of old and new offsets. Field 8 is copied and also kept; the other three are cleared
    // once moved. With 128 cleared too, the eight bytes from 128, read big-endian, give the value
    // of field 8.
    const int32_t moves[][2] = {{8, 132}, {36, 136}, {52, 144}, {56, 152}};
    for (const auto& m : moves) std::memcpy(r + m[1], r + m[0], 4);
    for (int32_t cleared : {128, 36, 52, 56}) std::memset(r + cleared, 0, 4);
  }
  const OSErr err = SetHandleSizeChecked(regions, int32_t(widened.size()));
  if (err != noErr) return err;
  std::memcpy(TbHandleDeref(regions), widened.data(), widened.size());
  return noErr;
}

void SwapAutomationList(void* list, int32_t size) {
  auto* p = static_cast<uint8_t*>(list);
  for (int32_t at = 0; at + kAutomationEventSize <= size; at += kAutomationEventSize) {
    uint8_t* e = p + at;
    SwapField32(e, 0);
    SwapField32(e, 4);
    // The kind is a single byte and reads the same in either order. The width matters: volume 100
    // and pan 63 are stored as 00 64 00 3F, and swapping them as one 32-bit field would exchange
    // the two values.
    if (e[kAutomationKindOffset] == kAutomationEffect) {
      SwapField32(e, 8);
    } else {
      SwapField16(e, 8);
      SwapField16(e, 10);
    }
    SwapField16(e, 14);
  }
}

OSErr TrimAutomationList(Handle list) {
  const int32_t size = TbHandleSize(list);
  if (size % kAutomationEventSize != 0) return kErrRecordBadSize;
  int32_t records = size / kAutomationEventSize;
  auto* p = static_cast<uint8_t*>(TbHandleDeref(list));
  while (records > 0 && p[(records - 1) * kAutomationEventSize + kAutomationKindOffset] == 0) --records;
  if (records == size / kAutomationEventSize) return noErr;  // no trailing terminator run
  // The run of kind 0 records at the end shrinks to one. With 10 records of which the last 4 have
  // kind 0, the seventh gets the end time and 7 are kept. If every record has kind 0, one end
  // record remains.
  StoreField<uint32_t>(p, size_t(records * kAutomationEventSize), kAutomationEnd);
  TbHandleResize(list, (records + 1) * kAutomationEventSize);
  return TbMemoryLastError();
}

// Turns the track's volume and pan controllers into an automation list timed in milliseconds. Each
// record carries both values, so a change of one repeats the latest value of the other. Even a
// track without events yields a start record and an end record. The caller receives a new handle,
// or 0 when it cannot be made.
Handle BuildAutomationFromControllers() {
  uint16_t volume = kDefaultAutomationVolume;
  uint16_t pan = kDefaultPan;
  if (const OutputChannel* output = GetOutputRecord(GetTrackOutputIndex())) {
    volume = uint16_t(output->volume);
    pan = output->pan;
  }
  std::vector<uint8_t> list;
  // Volume and pan are captured by reference, so they must be updated before the call that records
  // them.
  auto add = [&](uint32_t time, uint8_t kind) {
    uint8_t e[kAutomationEventSize] = {};
    StoreField<uint32_t>(e, 0, time);
    StoreField<uint16_t>(e, 8, volume);
    StoreField<uint16_t>(e, 10, pan);
    e[kAutomationKindOffset] = kind;
    list.insert(list.end(), e, e + kAutomationEventSize);
  };
  add(0, kAutomationVolume);
  const EventBlock block = CurrentTrackEventBlock();
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    // A length of 0 would keep the walk on the same event for ever; what was gathered so far is
    // still returned.
    if (length == 0) break;
    const auto* c = reinterpret_cast<const ShortEvent*>(e);
    if ((e->status & 0xF0) == kEventKindController && (c->data1 == kVolumeController || c->data1 == kPanController)) {
      int64_t ms = 0;
      TickToMilliseconds(e->time, &ms);
      if (c->data1 == kVolumeController) volume = c->data2;
      if (c->data1 == kPanController) pan = c->data2;
      add(uint32_t(ms), c->data1 == kVolumeController ? kAutomationVolume : kAutomationPan);
    }
    e = EventAfter(e, length);
  }
  // Kind 0 marks the end record, the same mark TrimAutomationList looks for.
  add(kAutomationEnd, 0);
  Handle h = 0;
  if (TbHandleFromBytes(list.data(), &h, int32_t(list.size())) != noErr) return 0;
  return h;
}
