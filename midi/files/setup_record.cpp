// A record grown to its full size is grown with zeros, so that a short
// record from an older program never saves whatever memory followed it,
// and a preferences file without the record gets one, so that the settings
// last from its first run on; a stored meter is taken only when it makes a beat at least one clock long,
// since clocks per bar alone would divide by zero.
#include "midi/files/setup_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/preferences_resources.h"
#include "midi/clock/midi_clock.h"
#include "midi/files/metronome_settings.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "midi/sync/sync_out.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/tempo_table.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"

uint8_t gCarriedSetup[kSetupRecordSize] = {};
float gAudioSampleRate = 44100.0f;
int16_t gRecordBitDepth = 16;
Str255 gAudioDeviceName = {};
bool gSetupLoaded = false;

namespace {

constexpr uint8_t kSetupRecordName[] = "\x05Setup";

// Offsets of the fields the program owns.
enum : int32_t {
  kMetronomeFlagBits = 5,
  kClicks = 6,  // beat status, beat note, bar velocity, beat velocity, beat duration, bar status, bar note, bar duration
  kAccentsAt = 15,
  kDefaultPortAt = 21,
  kClocksPerQuarterAt = 22,
  kMidiOptionsAt = 26,
  kClickTypeAt = 27,
  kClickPortAt = 28,
  kNewTrackTypeAt = 31,
  kNewTrackAudioAt = 32,
  kNewTrackPortIdAt = 48,
  kPlayOptionsAt = 82,
  kAudioDeviceNameAt = 124,  // length-prefixed, in a field of sizeof(Str255) bytes
  kSampleRateFixedAt = 384,
  kSampleRateAt = 392,
  kSendSongPositionAt = 396,
  kMetronomePortIdAt = 398,
  kTempoAt = 400,
  kMetronomePortIdCopyAt = 402,
  kMetronomeRoutingAt = 404,
  kMetronomeAudioAt = 406,
  kClocksPerBarAt = 408,
  kBeatsPerBarAt = 410,
  kSectionByteAt = 413,
};

// The carried bytes: (offset, width), each read back only when the record
// reaches it.
struct Span {
  int32_t offset, width;
};
constexpr Span kCarriedSpans[] = {{0, 3},   {4, 1},   {14, 1},  {24, 2},  {30, 1},   {36, 1},  {46, 2},
                                  {83, 3},  {86, 34}, {120, 4}, {388, 2}, {397, 1}, {414, 16},
                                  {430, 4}, {434, 4}};
constexpr int32_t kCarriedTail = kSendSongPositionAt;  // carried spans from here on are gated by length
// Carried bits of the sync option bytes and the second play-options byte's
// bit that never survives a run.
constexpr uint8_t kSyncOptionBits = 0x22, kSecondSyncOptionBits = 0x1E;
constexpr uint8_t kPlayOptionsClearedBit = 0x20;

constexpr uint8_t kFlagBitsRecordOnly = 0x02, kFlagBitsLegacyKind = 0x04, kFlagBitsBit4 = 0x08;
constexpr uint8_t kClickFlagBit4 = 0x10;
constexpr double kFixedOne = 65536.0;
// A larger stored rate is damage; the fallbacks take over.
constexpr float kMaxSampleRate = 10000000.0f;

uint8_t MetronomeFlagBits() {
  const uint8_t flags = gClickSettings.flags;
  uint8_t bits = 0;
  if (flags & kClickFlagBit4) bits |= kFlagBitsBit4;
  if (flags & kClickLegacyKind) bits |= kFlagBitsLegacyKind;
  if (flags & kClickRecordOnly) bits |= kFlagBitsRecordOnly;
  return bits;
}

void FillClicks(uint8_t* r) {
  const ClickSettings& c = gClickSettings;
  const uint8_t clicks[] = {c.beat.status, c.beat.note,   c.bar.velocity, c.beat.velocity,
                            c.beat.duration, c.bar.status, c.bar.note,    c.bar.duration};
  std::memcpy(r + kClicks, clicks, sizeof clicks);
  for (int32_t i = 0; i < 3; ++i) {
    r[kAccentsAt + 2 * i] = c.accents[i].beat;
    r[kAccentsAt + 2 * i + 1] = c.accents[i].velocity;
  }
}

void ApplyClicks(const uint8_t* r) {
  ClickSettings& c = gClickSettings;
  const uint8_t* k = r + kClicks;
  c.beat.status = k[0], c.beat.note = k[1], c.bar.velocity = k[2], c.beat.velocity = k[3];
  c.beat.duration = k[4], c.bar.status = k[5], c.bar.note = k[6], c.bar.duration = k[7];
  for (int32_t i = 0; i < 3; ++i) c.accents[i] = {r[kAccentsAt + 2 * i], r[kAccentsAt + 2 * i + 1]};
  c.deviceType = r[kClickTypeAt];
  c.port = r[kClickPortAt];
  gClickPort.store(c.port, std::memory_order_relaxed);
  c.flags &= uint8_t(~kClickRecordOnly);
}

void ApplyCarried(const uint8_t* record, int32_t size) {
  for (const Span& span : kCarriedSpans) {
    if (span.offset >= kCarriedTail && size <= span.offset) continue;
    std::memcpy(gCarriedSetup + span.offset, record + span.offset, size_t(span.width));
  }
  gCarriedSetup[24] &= kSyncOptionBits;
  gCarriedSetup[25] &= kSecondSyncOptionBits;
  gCarriedSetup[kPlayOptionsAt + 1] &= uint8_t(~kPlayOptionsClearedBit);
}

// The name fills its field from the length byte on; the bytes past its
// characters are zeros, so that a shorter name leaves nothing of a longer
// one behind in the record.
void FillAudioDeviceName(uint8_t* r) {
  std::memset(r + kAudioDeviceNameAt, 0, sizeof(Str255));
  std::memcpy(r + kAudioDeviceNameAt, gAudioDeviceName, size_t(gAudioDeviceName[0]) + 1);
}

// A length byte can never reach past the field: the field is as long as a
// Str255, and the record always holds it.
void ApplyAudioDeviceName(const uint8_t* record) {
  static_assert(kAudioDeviceNameAt + int32_t(sizeof(Str255)) <= kSetupRecordMinimum);
  std::memset(gAudioDeviceName, 0, sizeof(Str255));
  std::memcpy(gAudioDeviceName, record + kAudioDeviceNameAt, size_t(record[kAudioDeviceNameAt]) + 1);
}

void ApplySampleRate(const uint8_t* record, int32_t size) {
  auto usable = [](float rate) { return rate > 0.0f && rate <= kMaxSampleRate; };
  float rate = size > kSampleRateAt ? LoadField<float>(record, kSampleRateAt) : 0.0f;
  if (!usable(rate)) rate = float(LoadField<uint32_t>(record, kSampleRateFixedAt) / kFixedOne);
  if (!usable(rate)) rate = 44100.0f;
  gAudioSampleRate = rate;
}

// The fields from offset 396 on, each when the record reaches it; a stored
// tempo of 0 ends them.
void ApplyTail(const uint8_t* record, int32_t size) {
  gSendSongPosition = size > kSendSongPositionAt ? record[kSendSongPositionAt] : 1;
  if (size > kMetronomePortIdAt) {
    if (const auto id = LoadField<int16_t>(record, kMetronomePortIdAt); id != 0) gMetronomePortId = id;
  }
  if (size <= kTempoAt) return;
  const auto tempo = LoadField<uint16_t>(record, kTempoAt);
  if (tempo == 0) return;
  gTempoWord.store(tempo, std::memory_order_relaxed);
  gConductorState.tempo = int16_t(tempo);
  if (size > kMetronomePortIdCopyAt) {
    gMetronomeAudioOutput.routing = LoadField<int16_t>(record, kMetronomeRoutingAt);
    gMetronomeAudioOutput.deviceType = record[kMetronomeAudioAt];
    gMetronomeAudioOutput.port = record[kMetronomeAudioAt + 1];
  }
  if (size > kClocksPerBarAt) {
    const int32_t clocksPerBar = LoadField<uint16_t>(record, kClocksPerBarAt);
    const int32_t beatsPerBar = size > kBeatsPerBarAt ? record[kBeatsPerBarAt] : 0;
    if (clocksPerBar != 0 && beatsPerBar != 0 && clocksPerBar / beatsPerBar >= 1) {
      gConductorState.beatsPerBar = beatsPerBar;
      gConductorState.clocksPerBar = clocksPerBar;
      gConductorState.clocksPerBeat = clocksPerBar / beatsPerBar;
      if (gCurrentSection != nullptr) {
        SetMeterAt(1);
        if (size > kSectionByteAt) gCurrentSection->zoomStep = record[kSectionByteAt];
      }
    }
  }
}

}  // namespace

int32_t ClocksPerQuarterChoice(int32_t clocksPerQuarter) {
  for (int32_t i = 0; i < kClocksPerQuarterChoiceCount; ++i)
    if (kClocksPerQuarterChoices[i] == clocksPerQuarter) return i;
  return kDefaultClocksPerQuarterChoice;
}

void FillSetupRecord(uint8_t* r) {
  for (const Span& span : kCarriedSpans) std::memcpy(r + span.offset, gCarriedSetup + span.offset, size_t(span.width));
  r[kMetronomeFlagBits] = MetronomeFlagBits();
  FillClicks(r);
  r[kDefaultPortAt] = gDefaultPort;
  StoreField<uint16_t>(r, kClocksPerQuarterAt, uint16_t(gDocClocksPerQuarter));
  r[kMidiOptionsAt] = gMidiOptionByte;
  r[kClickTypeAt] = gClickSettings.deviceType;
  r[kClickPortAt] = gClickSettings.port;
  r[kNewTrackTypeAt] = uint8_t(gNewTrackDeviceType);
  const uint8_t newTrackAudio[4] = {gNewTrackAudioDeviceType, uint8_t(gNewTrackAudioSetting >> 6), gNewTrackAudioPort,
                                    0};
  std::memcpy(r + kNewTrackAudioAt, newTrackAudio, sizeof newTrackAudio);
  std::memset(r + 38, 0, 8);
  StoreField<int16_t>(r, kNewTrackPortIdAt, gNewTrackPortId);
  std::memset(r + 50, 0, 32);
  r[kPlayOptionsAt] = gSyncFlags.load(std::memory_order_relaxed);
  FillAudioDeviceName(r);
  StoreField<uint32_t>(r, kSampleRateFixedAt, uint32_t(uint64_t(double(gAudioSampleRate) * kFixedOne)));
  StoreField<float>(r, kSampleRateAt, gAudioSampleRate);
  r[kSendSongPositionAt] = gSendSongPosition;
  StoreField<int16_t>(r, kMetronomePortIdAt, gMetronomePortId);
  StoreField<uint16_t>(r, kTempoAt, uint16_t(ScaleTempo(gTempoWord.load(std::memory_order_relaxed), 0)));
  StoreField<int16_t>(r, kMetronomePortIdCopyAt, gMetronomePortId);
  StoreField<int16_t>(r, kMetronomeRoutingAt, int16_t(gMetronomeAudioOutput.routing));
  r[kMetronomeAudioAt] = gMetronomeAudioOutput.deviceType;
  r[kMetronomeAudioAt + 1] = gMetronomeAudioOutput.port;
  StoreField<uint16_t>(r, kClocksPerBarAt, uint16_t(gConductorState.clocksPerBar));
  r[kBeatsPerBarAt] = uint8_t(gConductorState.beatsPerBar);
  r[kSectionByteAt] = gCurrentSection != nullptr ? gCurrentSection->zoomStep : 0;
}

void ApplySetupRecordBytes(const uint8_t* stored, int32_t size) {
  if (stored == nullptr || size < kSetupRecordMinimum) return;
  // Read from a copy grown with zeros: a field that the stored record cuts
  // off reads as zeros, never past the record's end.
  uint8_t grown[kSetupRecordSize] = {};
  size = std::min(size, kSetupRecordSize);
  std::memcpy(grown, stored, size_t(size));
  const uint8_t* record = grown;
  ApplyCarried(record, size);
  ApplyClicks(record);
  gDefaultPort = record[kDefaultPortAt];
  const int32_t resolution = LoadField<uint16_t>(record, kClocksPerQuarterAt);
  gDocClocksPerQuarter = kClocksPerQuarterChoices[ClocksPerQuarterChoice(resolution)];
  gMidiOptionByte = record[kMidiOptionsAt];
  gNewTrackDeviceType = record[kNewTrackTypeAt];
  gNewTrackAudioDeviceType = record[kNewTrackAudioAt];
  gNewTrackAudioSetting = uint8_t((record[kNewTrackAudioAt + 1] & 0x03) << 6);
  gNewTrackAudioPort = record[kNewTrackAudioAt + 2];
  gNewTrackPortId = LoadField<int16_t>(record, kNewTrackPortIdAt);
  gSyncFlags.store(record[kPlayOptionsAt], std::memory_order_relaxed);
  ApplyAudioDeviceName(record);
  ApplySampleRate(record, size);
  ApplyTail(record, size);
}

Handle GetSetupRecord() { return LoadBmidRecord(kStoredMidiSetup); }

bool ApplySetupRecord() {
  const Handle stored = GetSetupRecord();
  gSetupLoaded = stored != 0;
  if (stored == 0) return false;
  ApplySetupRecordBytes(static_cast<const uint8_t*>(TbHandleDeref(stored)), TbHandleSize(stored));
  TbHandleDispose(stored);
  return true;
}

OSErr SaveRecordPlaySetup() {
  if (!OwnsPreferences()) return noErr;
  std::vector<uint8_t> loaded(size_t(kSetupRecordSize), 0);
  int32_t storedSize = 0;
  if (const Handle stored = GetSetupRecord(); stored != 0) {
    storedSize = TbHandleSize(stored);
    std::memcpy(loaded.data(), TbHandleDeref(stored), size_t(std::min(storedSize, kSetupRecordSize)));
    TbHandleDispose(stored);
  }
  std::vector<uint8_t> record = loaded;
  FillSetupRecord(record.data());
  if (storedSize == kSetupRecordSize && record == loaded) return noErr;
  const OSErr status = SaveBmidRecord(kStoredMidiSetup, record.data(), kSetupRecordSize, kSetupRecordName);
  if (status != noErr) ReportError(status);
  return status;
}
