// A Standard MIDI File's notes as the current arpeggiator's pattern. The
// file is read whole and walked with every length checked against the
// bytes there are, so that a damaged file is refused, with nothing changed,
// rather than read past its end.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "docs/file_layer.h"
#include "generators/arpeggiator_capture.h"
#include "midi/files/smf_format.h"
#include "midi/files/smf_import.h"
#include "model/resolution.h"
#include "model/midi_bytes.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {

constexpr uint8_t kNoteOffKind = 0x80, kNoteOnKind = 0x90, kProgramKind = 0xC0, kChannelPressureKind = 0xD0;
constexpr uint8_t kFirstStatusByte = 0x80;
constexpr uint8_t kSysExStatus = 0xF0, kSysExContinued = 0xF7;
constexpr uint8_t kDrumChannel = 9;
constexpr int32_t kChannels = 16, kPitches = 128;
constexpr uint16_t kSmpteDivision = 0x8000;
constexpr int32_t kSmpteFramesShift = 8;
constexpr uint16_t kSmpteTicksMask = 0xFF;
// A time-code file counts ticks per second; its quarters are taken at
// 120 to the minute.
constexpr int32_t kQuartersPerSecond = 2;
constexpr int32_t kFormatOneTrack = 0;

struct HeldNote {
  int64_t start = -1;
  uint8_t velocity = 0;
};

// The file's ticks per quarter from its division word.
int32_t TicksPerQuarter(uint16_t division) {
  if ((division & kSmpteDivision) == 0) return std::max<int32_t>(division, 1);
  const int32_t frames = -int32_t(int8_t(division >> kSmpteFramesShift));
  return std::max(frames * int32_t(division & kSmpteTicksMask) / kQuartersPerSecond, 1);
}

// One track chunk's notes, in file ticks; a note still held at the chunk's
// end ends there. kMsgMidiFileError when an event runs past the chunk or
// is no event a file may hold.
OSErr ReadTrackNotes(const SmfChunk& chunk, std::vector<CapturedNote>* notes, std::vector<uint8_t>* channels) {
  const uint8_t* p = chunk.begin;
  const uint8_t* const end = chunk.begin + chunk.length;
  std::array<std::array<HeldNote, kPitches>, kChannels> held{};
  int64_t tick = 0;
  uint8_t running = 0;
  const auto finish = [&](int32_t channel, int32_t pitch) {
    HeldNote& note = held[size_t(channel)][size_t(pitch)];
    if (note.start < 0) return;
    notes->push_back({int32_t(note.start), int32_t(std::max<int64_t>(tick - note.start, 1)), uint8_t(pitch),
                      note.velocity});
    channels->push_back(uint8_t(channel));
    note.start = -1;
  };
  while (p < end) {
    int32_t delta = 0;
    if (!ReadVarLenQuantity(&p, end, &delta) || p >= end) return kMsgMidiFileError;
    tick += delta;
    if (tick > INT32_MAX) return kMsgMidiFileError;
    uint8_t status = *p;
    if (status >= kFirstStatusByte) {
      ++p;
    } else if (running != 0) {
      status = running;
    } else {
      return kMsgMidiFileError;
    }
    if (status == kSmfMeta || status == kSysExStatus || status == kSysExContinued) {
      uint8_t type = 0;
      if (status == kSmfMeta) {
        if (p >= end) return kMsgMidiFileError;
        type = *p++;
      }
      int32_t length = 0;
      if (!ReadVarLenQuantity(&p, end, &length) || length > end - p) return kMsgMidiFileError;
      p += length;
      if (status == kSmfMeta && type == kMetaEndOfTrack) break;
      continue;
    }
    if (status > kSysExStatus) return kMsgMidiFileError;
    running = status;
    const uint8_t kind = status & kStatusKindMask;
    const int32_t count = kind == kProgramKind || kind == kChannelPressureKind ? 1 : 2;
    if (end - p < count) return kMsgMidiFileError;
    for (int32_t i = 0; i < count; ++i)
      if (p[i] > kMidiDataMask) return kMsgMidiFileError;
    const int32_t channel = status & kStatusChannelMask, pitch = p[0];
    if (kind == kNoteOnKind || kind == kNoteOffKind) {
      // A key struck again ends the note it was holding.
      finish(channel, pitch);
      if (kind == kNoteOnKind && p[1] != 0) held[size_t(channel)][size_t(pitch)] = HeldNote{tick, p[1]};
    }
    p += count;
  }
  for (int32_t channel = 0; channel < kChannels; ++channel)
    for (int32_t pitch = 0; pitch < kPitches; ++pitch) finish(channel, pitch);
  return noErr;
}

}  // namespace

OSErr ReadMidiFileNotes(const uint8_t* data, int32_t size, int32_t clocksPerQuarter, std::vector<CapturedNote>* notes,
                        bool* drums) {
  notes->clear();
  *drums = false;
  SmfFile file = {data, data != nullptr ? std::max(size, 0) : 0, 0};
  SmfChunk header = {};
  if (const OSErr status = FindSmfChunk(&file, "MThd", &header); status != noErr) return status;
  if (header.length < kSmfHeaderLength) return kMsgNotMidiFile;
  const int32_t fileQuarter = TicksPerQuarter(ReadBE16(header.begin + 4));
  const bool oneTrack = ReadBE16(header.begin) == kFormatOneTrack;
  std::vector<CapturedNote> found;
  std::vector<uint8_t> channels;
  // The first track that holds notes; a file of one track has only that.
  while (found.empty() && file.position < file.size) {
    SmfChunk track = {};
    if (const OSErr status = FindSmfChunk(&file, "MTrk", &track); status != noErr) return status;
    if (const OSErr status = ReadTrackNotes(track, &found, &channels); status != noErr) return status;
    if (oneTrack) break;
  }
  for (CapturedNote& note : found) {
    note.time = int32_t(int64_t(note.time) * clocksPerQuarter / fileQuarter);
    note.duration = std::max(int32_t(int64_t(note.duration) * clocksPerQuarter / fileQuarter), 1);
  }
  *drums = !channels.empty() && std::all_of(channels.begin(), channels.end(), [](uint8_t c) { return c == kDrumChannel; });
  notes->swap(found);
  return noErr;
}

OSErr CaptureMidiFileIntoArp(const FileSpec* spec) {
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(spec, kOpenRead, &file);
  if (status != noErr) return status;
  uint64_t size = 0;
  status = GetFileSize64(file, &size);
  if (status == noErr && size > uint64_t(kMostCapturedFileBytes)) status = kMsgMidiFileError;
  std::vector<uint8_t> bytes;
  if (status == noErr) {
    bytes.resize(size_t(size));
    int32_t count = int32_t(size);
    if (count > 0) status = ReadFileBytes(file, &count, bytes.data());
    if (status == noErr && count != int32_t(size)) status = kErrEndOfFile;
  }
  CloseFile(file);
  if (status != noErr) return status;
  std::vector<CapturedNote> notes;
  bool drums = false;
  status = ReadMidiFileNotes(bytes.data(), int32_t(bytes.size()), std::max(gDocClocksPerQuarter, 1), &notes, &drums);
  if (status != noErr) return status;
  return CaptureNotesIntoArp(notes, -1, -1, drums);
}
