// A Standard MIDI File's notes as the current arpeggiator's pattern. The
// file is read whole and its tracks read by the import's own reader, which
// bounds every length by the bytes there are and leaves the song as it is,
// so that a damaged file is refused, with nothing changed, and every file
// is timed as an import would time it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "docs/file_layer.h"
#include "generators/arpeggiator_capture.h"
#include "midi/files/smf_format.h"
#include "midi/files/smf_import.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr uint8_t kDrumChannel = 9;
constexpr int32_t kFormatOneTrack = 0;

// The notes of a block of track events, from the song's first tick on;
// the channel of each beside it.
void CollectNotes(Handle events, std::vector<CapturedNote>* notes, std::vector<uint8_t>* channels) {
  const EventBlock block = EventBlockOf(events);
  uint8_t* at = block.start;
  while (const TrackEvent* event = StepBlockEvent(block, &at)) {
    if ((event->status & 0xF0) != kEventKindNote) continue;
    const auto* note = reinterpret_cast<const NoteEvent*>(event);
    notes->push_back({note->time - 1, note->duration, note->pitch, note->velocity});
    channels->push_back(uint8_t(note->status & kStatusChannelMask));
  }
}

}  // namespace

OSErr ReadMidiFileNotes(const uint8_t* data, int32_t size, std::vector<CapturedNote>* notes, bool* drums) {
  notes->clear();
  *drums = false;
  SmfFile file = {data, data != nullptr ? std::max(size, 0) : 0, 0};
  SmfChunk header = {};
  if (const OSErr status = FindSmfChunk(&file, "MThd", &header); status != noErr) return status;
  if (header.length < kSmfHeaderLength) return kMsgNotMidiFile;
  const uint16_t division = ReadBE16(header.begin + 4);
  const bool oneTrack = ReadBE16(header.begin) == kFormatOneTrack;
  std::vector<CapturedNote> found;
  std::vector<uint8_t> channels;
  // The first track that holds notes; a file of one track has only that.
  while (found.empty() && file.position < file.size) {
    Handle events = 0;
    const OSErr status = ReadSmfTrackEvents(&file, division, &events);
    if (status == noErr) CollectNotes(events, &found, &channels);
    if (events != 0) TbHandleDispose(events);
    if (status != noErr) return status;
    if (oneTrack) break;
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
  status = ReadMidiFileNotes(bytes.data(), int32_t(bytes.size()), &notes, &drums);
  if (status != noErr) return status;
  return CaptureNotesIntoArp(notes, -1, -1, drums);
}
