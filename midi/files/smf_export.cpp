#include "midi/files/smf_export.h"

#include <algorithm>

#include "midi/files/smf_format.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/event_list.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/track_event.h"

namespace {

constexpr uint8_t kSysexStart = 0xF0, kNoteOff = 0x80, kNoteOn = 0x90;
constexpr int32_t kMicrosecondsPerTenthMinute = 600000000;  // a quarter lasts this / (tenths of BPM)
constexpr uint8_t kClocksPerMetronomeClick = 24, kThirtySecondsPerQuarter = 8;
// A program or pressure record keeps 128 in its unused second byte.
constexpr uint8_t kDataMask = 0x7F;
// The largest division a file's header carries as ticks per quarter.
constexpr int32_t kLargestDivision = 0x7FFF;

// One message of the file: its tick from the range's start, an order among
// messages of one tick (note-offs first, so a note ending where the next
// of its pitch begins does not cut it short) and its bytes.
struct FileMessage {
  int32_t tick;
  int32_t order;
  std::vector<uint8_t> bytes;
};

void PutVariable(std::vector<uint8_t>* out, uint32_t value) {
  uint8_t groups[5];
  int32_t count = 0;
  do {
    groups[count++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out->push_back(uint8_t(groups[--count] | 0x80));
  out->push_back(groups[0]);
}

void PutBigEndian(std::vector<uint8_t>* out, uint32_t value, int32_t bytes) {
  for (int32_t i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> TempoMessage(int32_t tenthsOfBpm) {
  const uint32_t micros = uint32_t(kMicrosecondsPerTenthMinute / std::max(tenthsOfBpm, 1));
  std::vector<uint8_t> bytes{kSmfMeta, kMetaTempo, 3};
  PutBigEndian(&bytes, micros, 3);
  return bytes;
}

// The meter as numerator and a power of two below it; a beat that is not a
// power-of-two part of the whole note (a dotted beat) counts in its thirds.
std::vector<uint8_t> MeterMessage(const ConductorEvent& e, int32_t clocksPerQuarter) {
  int32_t numerator = e.flags & kConductorBeatsMask;
  int32_t clocksPerBeat = e.value;
  if (clocksPerBeat <= 0 || numerator <= 0) return {};
  const int32_t whole = 4 * clocksPerQuarter;
  if (whole % clocksPerBeat != 0 || ((whole / clocksPerBeat) & (whole / clocksPerBeat - 1)) != 0) {
    if (clocksPerBeat % 3 != 0) return {};
    numerator *= 3;
    clocksPerBeat /= 3;
  }
  if (whole % clocksPerBeat != 0) return {};
  const int32_t denominator = whole / clocksPerBeat;
  if ((denominator & (denominator - 1)) != 0 || numerator > 0xFF) return {};
  uint8_t power = 0;
  while ((1 << power) < denominator) ++power;
  return {kSmfMeta, kMetaTimeSignature, 4, uint8_t(numerator), power, kClocksPerMetronomeClick, kThirtySecondsPerQuarter};
}

// The conductor's tempos and meters: those in force at `start` at tick 0,
// later ones inside the range at their place.
void AddConductor(const Section* section, int32_t start, int32_t end, int32_t clocksPerQuarter,
                  std::vector<FileMessage>* messages) {
  int32_t tempo = section->defaultTempo;
  const ConductorEvent* meter = nullptr;
  std::vector<FileMessage> later;
  for (const ConductorEvent* e = GetConductorList(section); e != nullptr && e->type != kConductorEnd; ++e) {
    if (e->time >= end) break;
    if (e->time <= start) {
      if (e->type == kConductorTempo) tempo = e->value;
      if (e->type == kConductorTimeSignature) meter = e;
      continue;
    }
    if (e->type == kConductorTempo) later.push_back({e->time - start, 0, TempoMessage(e->value)});
    if (e->type == kConductorTimeSignature)
      if (std::vector<uint8_t> bytes = MeterMessage(*e, clocksPerQuarter); !bytes.empty())
        later.push_back({e->time - start, 0, bytes});
  }
  messages->push_back({0, 0, TempoMessage(tempo)});
  if (meter != nullptr)
    if (std::vector<uint8_t> bytes = MeterMessage(*meter, clocksPerQuarter); !bytes.empty())
      messages->push_back({0, 0, bytes});
  messages->insert(messages->end(), later.begin(), later.end());
}

// A System Exclusive record's message as the file keeps it: F0, the length
// of the rest, the rest. A message that does not start with F0 is not one.
bool AddSysex(const TrackEvent* e, int32_t length, int32_t tick, std::vector<FileMessage>* messages) {
  if (length < int32_t(sizeof(SysexMessageHead)) + kSysexTailSize) return false;
  const auto* head = reinterpret_cast<const SysexMessageHead*>(e);
  const auto* bytes = reinterpret_cast<const uint8_t*>(e) + sizeof(SysexMessageHead);
  const int64_t room = int64_t(length) - int64_t(sizeof(SysexMessageHead)) - kSysexTailSize;
  if (head->messageLength < 2 || int64_t(head->messageLength) > room || bytes[0] != kSysexStart) return false;
  std::vector<uint8_t> out{kSysexStart};
  PutVariable(&out, head->messageLength - 1);
  out.insert(out.end(), bytes + 1, bytes + head->messageLength);
  messages->push_back({tick, 2, out});
  return true;
}

}  // namespace

std::vector<uint8_t> TrackRangeAsMidiFile(const Section* section, const Track* track, int32_t start, int32_t end) {
  if (section == nullptr || track == nullptr || end <= start || track->eventList == 0) return {};
  const int32_t clocksPerQuarter = std::clamp(gDocClocksPerQuarter, 1, kLargestDivision);
  std::vector<FileMessage> messages;
  AddConductor(section, start, end, clocksPerQuarter, &messages);
  const EventBlock block = EventBlockOf(track->eventList);
  if (block.start == nullptr) return {};
  uint8_t* at = block.start;
  for (const TrackEvent* e = StepBlockEvent(block, &at); e != nullptr; e = StepBlockEvent(block, &at)) {
    if (e->time >= end) break;
    if (e->time < start) continue;
    const int32_t tick = e->time - start;
    const uint8_t kind = e->status & 0xF0, channel = e->status & 0x0F;
    const auto* bytes = reinterpret_cast<const uint8_t*>(e);
    switch (kind) {
      case kEventKindNote: {
        const auto* note = reinterpret_cast<const NoteEvent*>(e);
        const int32_t off = int32_t(std::min<int64_t>(int64_t(e->time) + note->duration, end)) - start;
        // A note-on of velocity 0 would be a note-off.
        const uint8_t velocity = uint8_t(std::max(note->velocity & kDataMask, 1));
        const uint8_t pitch = note->pitch & kDataMask;
        messages.push_back({tick, 1, {uint8_t(kNoteOn | channel), pitch, velocity}});
        messages.push_back({std::max(off, tick), 0,
                            {uint8_t(kNoteOff | channel), pitch, uint8_t(note->releaseVelocity & kDataMask)}});
        break;
      }
      case kEventKindPolyPressure:
      case kEventKindController:
      case kEventKindPitchBend:
        messages.push_back({tick, 1, {e->status, uint8_t(bytes[6] & kDataMask), uint8_t(bytes[7] & kDataMask)}});
        break;
      case kEventKindProgram:
      case kEventKindChannelPressure:
        messages.push_back({tick, 1, {e->status, uint8_t(bytes[6] & kDataMask)}});
        break;
      case kEventKindSysex:
        AddSysex(e, int32_t(at - bytes), tick, &messages);
        break;
      default:
        break;
    }
  }
  std::stable_sort(messages.begin(), messages.end(), [](const FileMessage& a, const FileMessage& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<uint8_t> body;
  int32_t last = 0;
  for (const FileMessage& m : messages) {
    PutVariable(&body, uint32_t(m.tick - last));
    last = m.tick;
    body.insert(body.end(), m.bytes.begin(), m.bytes.end());
  }
  PutVariable(&body, uint32_t(std::max(end - start - last, 0)));
  body.insert(body.end(), {kSmfMeta, kMetaEndOfTrack, 0});

  std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
  PutBigEndian(&file, uint32_t(kSmfHeaderLength), 4);
  PutBigEndian(&file, 0, 2);  // one track
  PutBigEndian(&file, 1, 2);
  PutBigEndian(&file, uint32_t(clocksPerQuarter), 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  PutBigEndian(&file, uint32_t(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}
