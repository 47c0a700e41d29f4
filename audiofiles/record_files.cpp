// Record files: the input's format, its buffers, the file with its header
// and the blocks written into it.
#include "audiofiles/record_files.h"

#include <algorithm>
#include <cstring>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio_files.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/section_stack.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

// No record file is open until one is made: 0 would be a file descriptor.
int32_t gRecordBufferCount = 4;
// The size wanted for one buffer; PrepareRecordChannelBuffers rounds it down to whole device
// buffers.
int32_t gRecordBufferBytes = 64 * 1024;
// Zero means that PreallocateRecordFile works out the reservation from the punch range instead.
int32_t gRecordPreallocMegabytes = 0;

// Head of the list of inputs. It is static and is only reset, while the records after it are
// allocated and freed by BuildRecordInputs.
AudioInputRecord gAudioInputs = [] {
  AudioInputRecord head{};
  head.recordFile = kNoNativeFile;
  return head;
}();

namespace {

constexpr float kDefaultInputRate = 44100.0f;
constexpr int16_t kDefaultInputBits = 16;
constexpr int16_t kSmallestInputBits = 8;
// The record range's end counts for the reservation up to this tick.
constexpr int32_t kLastPreallocatedTick = 0x400000;
constexpr int32_t kMostPreallocatedBars = 200;
constexpr uint16_t kFreshTableFlags = kRegionLast | kRegionGap | kRegionEndMarker;

bool HasDriver(int16_t deviceType) { return FindOutputDriver(deviceType) != nullptr; }

// The current track must have audio data, as its record is read without a check;
// OpenAllRecordFiles asks CurrentTrackHasAudio first.
bool SameFormatAsTrack(const AudioInputRecord& input) {
  const auto* channel = static_cast<const AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  return channel->sampleRate == input.sampleRate && channel->format.bits == input.bits &&
         channel->format.channels == input.channels;
}

}  // namespace

// Rebuilds the input list from the armed audio tracks of the current section. The old inputs are
// released first, which deletes any record file still open, so a recording to be kept must have
// been closed by then. After an error the list stays as far as it was built, and the next call
// clears it.
OSErr BuildRecordInputs() {
  while (AudioInputRecord* extra = gAudioInputs.next) {
    gAudioInputs.next = extra->next;
    ReleaseInputRecord(extra);
    TbPointerDispose(extra);
  }
  ReleaseInputRecord(&gAudioInputs);
  gAudioInputs = {};
  gAudioInputs.recordFile = kNoNativeFile;
  AudioInputRecord* last = nullptr;
  const int32_t count = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Track* track = GetTrackByIndex(i);
    if (track == nullptr || (track->stateFlags & kTrackStateArmed) == 0) continue;
    if (track->kind != kTrackKindAudio && track->kind != kTrackKindRoutedAudio) continue;
    AudioInputRecord* input = &gAudioInputs;
    // The first armed track uses the static head; only further ones need an allocation.
    if (last != nullptr) {
      input = static_cast<AudioInputRecord*>(TbPointerNewZeroed(sizeof(AudioInputRecord)));
      if (input == nullptr) return kErrMemFull;
      last->next = input;
    }
    // Must be set before anything can fail: in a zeroed record the field would read as an open
    // descriptor 0, which ReleaseInputRecord would close, deleting the file of its spec too.
    input->recordFile = kNoNativeFile;
    input->trackKey = i;
    input->deviceType = HasDriver(track->deviceType) ? track->deviceType : gDefaultDeviceType;
    input->recordsOutputMix = (track->stateFlags & kTrackStateRecordsMix) != 0 ? 1 : 0;
    last = input;
    if (OSErr status = PrepareInputFormat(input); status != noErr) return status;
  }
  for (const AudioInputRecord* a = &gAudioInputs; a != nullptr; a = a->next)
    for (const AudioInputRecord* b = a->next; b != nullptr; b = b->next)
      if (InputsConflict(a, b)) return kMsgDuplicateAudioInputs;
  return noErr;
}

void SetInputDeviceType(AudioInputRecord* input, int16_t deviceType) {
  if (input->deviceType == deviceType) return;
  // No driver opens inputs yet, so there is no open input to close on the
  // old one: only the mark goes.
  input->inputActive = 0;
  input->deviceType = deviceType;
}

// Fills in only what is unset, so values already chosen stay. A device type without a driver
// passes as long as the default device has one, the same fallback SetRecordFormat makes.
OSErr PrepareInputFormat(AudioInputRecord* input) {
  if (input->deviceType != kInputDeviceSpecial && !HasDriver(input->deviceType) && !HasDriver(gDefaultDeviceType)) {
    return kErrParam;
  }
  if (input->channels == 0) input->channels = 1;
  // Written as a negated test so that a NaN rate is replaced as well.
  if (!(input->sampleRate > 0)) input->sampleRate = kDefaultInputRate;
  // Comes before the check for too few bits, so an unset size turns into 16 and is no error.
  if (input->bits == 0) input->bits = kDefaultInputBits;
  if (input->bits < kSmallestInputBits) {
    ReportError(kErrRecordInputBits);
    return kErrRecordInputBits;
  }
  return noErr;
}

// Picks the sample code by size (16 bits or fewer, up to 24, above that float) and works out the
// bytes of one device block: 512 frames of 2 channels at 24 bits make 512 * 2 * 3 = 3072. For the
// special device, or when no driver is found, deviceBufferBytes is left as it was.
void SetRecordFormat(AudioInputRecord* input) {
  input->code = input->bits <= 16 ? kSampleNone : input->bits <= 24 ? kSampleIn24 : kSampleFl32;
  if (input->deviceType == kInputDeviceSpecial) return;
  AudioDriverOps* driver = FindOutputDriver(input->deviceType);
  if (driver == nullptr) driver = FindOutputDriver(gDefaultDeviceType);
  if (driver == nullptr) return;
  const int32_t bytesPerSample = (input->bits + 7) / 8;
  input->deviceBufferBytes = gAudioEngine.AudioDriverBlockFrames(driver) * input->channels * bytesPerSample;
}

// Gives the current track the input's format and a table of one gap region, ready to be recorded
// into. A track that already has audio is left alone; OpenAllRecordFiles has refused it by then if
// its format differs.
OSErr AdoptInputFormatForTrack(const AudioInputRecord* input) {
  if (!HasCurrentTrack()) return kErrParam;
  if (gCurrentTrack->audioData == 0) {
    if (OSErr status = NewCurrentTrackAudioRecord(); status != noErr) return status;
  }
  if (CurrentTrackHasAudio()) return noErr;
  const Handle data = gCurrentTrack->audioData;
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
  channel->sampleRate = input->sampleRate;
  channel->format.rateFixed = FixedPointRate(input->sampleRate);
  channel->format.code = input->code;
  channel->format.channels = input->channels;
  channel->format.bits = input->bits != 0 ? input->bits : kDefaultInputBits;
  if (channel->regions == 0) {
    const Handle table = NewHandleChecked(kRegionSize);
    if (table == 0) return gAllocStatus;
    // Fetched again because the allocation may have moved the record; the same is done after the
    // resize below.
    channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
    channel->regions = table;
  }
  // Cuts an existing table down to one record, which the copy below then overwrites.
  if (OSErr status = SetHandleSizeChecked(channel->regions, kRegionSize); status != noErr) return status;
  AudioRegion first = {};
  InitRegionFromChannel(data, &first, uint32_t(kMaxRegionFrames), 0, kFreshTableFlags);
  channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
  std::memcpy(TbHandleDeref(channel->regions), &first, sizeof first);
  return noErr;
}

// Reserves disk space for the recording. A size set in megabytes wins; otherwise the length from
// punch-in to the end tick decides, and an empty range reserves nothing without being an error.
OSErr PreallocateRecordFile(AudioInputRecord* input) {
  // Widened before the shift, since 2048 megabytes would already overflow 32 bits.
  int64_t size = int64_t(gRecordPreallocMegabytes) << 20;
  if (size == 0) {
    int32_t endTick = gPunchOutLocator.tick;
    // A recording without an end (a plain record runs until the transport
    // stops) would reserve gigabytes: the song's bars, at most 200, are
    // reserved instead.
    if (endTick < gPunchInLocator.tick || endTick > kLastPreallocatedTick) {
      endTick = BarToTicks(std::min(SectionLastBar(gCurrentSection), kMostPreallocatedBars));
    }
    // Despite the function's name, the results serve as frame positions: 441000 frames of 16-bit
    // stereo reserve 441000 * 2 * 2 = 1764000 bytes.
    const int64_t start = ClocksToMs(gPunchInLocator.tick, gCurrentSection, input->sampleRate);
    const int64_t end = ClocksToMs(endTick, gCurrentSection, input->sampleRate);
    if (end <= start) return noErr;
    size = (end - start) * input->channels * (input->bits / 8);
  }
  if (size <= 0) return noErr;
  return NativeFilePreallocate(input->recordFile, input->headerSize + size);
}

// Makes an input ready to take data: the format if no device buffer size is known yet, then the
// buffers, then the file for the write entries. The input is marked active only at the end, so a
// failure on the way does not activate it; buffers made until then stay until FreeRecordBuffers.
OSErr PrepareRecordChannelBuffers(AudioInputRecord* input, int32_t bufferCount, NativeFile file) {
  if (input->deviceBufferBytes == 0) {
    OSErr status = input->bits < kSmallestInputBits ? PrepareInputFormat(input) : noErr;
    if (status == noErr) SetRecordFormat(input);
    if (status == noErr && input->trackKey >= 0) {
      // Adopting the format works on the current track, so the input's track is selected for it
      // and the former state restored, also after a failure.
      PushCurrentSection();
      SetCurrentTrackIndex(input->trackKey);
      status = AdoptInputFormatForTrack(input);
      PopCurrentSection();
    }
    if (status != noErr) return status;
  }
  if (input->deviceBufferBytes <= 0) return input->deviceType == kInputDeviceNoBuffers ? noErr : kErrParam;
  // A setting smaller than one device buffer still buffers one.
  const int32_t perBuffer = gRecordBufferBytes / input->deviceBufferBytes;
  // A whole number of device buffers: 65536 / 3072 gives 21, so the buffer takes 64512 bytes.
  input->recordBufferSize = input->deviceBufferBytes * (perBuffer > 0 ? perBuffer : 1);
  input->bufferCount = bufferCount < 1 ? 1 : bufferCount > kMaxRecordBuffers ? kMaxRecordBuffers : bufferCount;
  for (int32_t i = 0; i < input->bufferCount; ++i) {
    // A buffer already there is kept at its old size. When the size may have changed the buffers
    // must be freed first, as OpenRecordFile does.
    if (input->buffers[i] != nullptr) continue;
    input->buffers[i] = static_cast<uint8_t*>(TbPointerNewZeroed(input->recordBufferSize));
    if (input->buffers[i] == nullptr) return kErrMemFull;
  }
  if (file != kNoNativeFile) {
    for (int32_t i = 0; i < input->bufferCount; ++i) {
      input->writeEntries[i].request.positionMode = kWriteEntryToFile;
      input->writeEntries[i].request.file = file;
    }
  }
  // The count may have become smaller than it was when this index was last used.
  if (input->currentBuffer >= input->bufferCount) input->currentBuffer = 0;
  input->writePointer = input->buffers[input->currentBuffer];
  input->active = 1;
  return noErr;
}

// Without `all` the first buffer survives. Either way the write pointer returns to the start of
// the first buffer, or to null if that is gone, so bytes not yet written are dropped.
void FreeRecordBuffers(AudioInputRecord* input, bool all) {
  input->recordingEnd = 0;
  for (int32_t i = all ? 0 : 1; i < kMaxRecordBuffers; ++i) {
    if (input->buffers[i] != nullptr) TbPointerDispose(input->buffers[i]);
    input->buffers[i] = nullptr;
  }
  input->currentBuffer = 0;
  input->writePointer = input->buffers[0];
}

// Creates the record file, writes its header and prepares the buffers, in that order, because
// blocks are placed behind the header. The input's track must be the current one, since its format
// may be adopted here.
OSErr OpenRecordFile(AudioInputRecord* input) {
  // An error left in the request from an earlier recording would make WriteRecordBlock refuse
  // every block.
  input->request = {};
  for (RecordWriteEntry& entry : input->writeEntries) entry.request = {};
  if (input->deviceType != kInputDeviceSpecial) {
    OSErr status = PrepareInputFormat(input);
    if (status == noErr) SetRecordFormat(input);
    if (status == noErr) status = AdoptInputFormatForTrack(input);
    if (status != noErr) return status;
  }
  OSErr status = MakeEditOutputSpec(&input->fileSpec) ? noErr : kErrUserCanceled;
  input->fileType = OwnAudioFileType();
  if (status == noErr) status = TbFileCreate(&input->fileSpec, kKestelCreator, input->fileType);
  // A file already under this name is replaced.
  if (status == kErrDuplicateFile) {
    TbFileDelete(&input->fileSpec);
    status = TbFileCreate(&input->fileSpec, kKestelCreator, input->fileType);
  }
  if (status == noErr) status = OpenFileSpec(&input->fileSpec, kOpenReadWrite, &input->recordFile);
  if (status != noErr) {
    PostEngineError(status);
    return status;
  }
  input->headerSize = 0;
  input->bytesWritten = 0;
  status = PreallocateRecordFile(input);
  if (status == noErr) status = SeekFile(input->recordFile, kSeekFromStart, 0);
  if (status == noErr) {
    status = WriteOwnHeader(input->channels, input->recordFile, input->sampleRate, input->bits, input->code, 0);
  }
  uint64_t headerEnd = 0;
  // The position after writing the header is its length, from which WriteRecordBlock computes its
  // offsets.
  if (status == noErr) status = GetFilePosition64(input->recordFile, &headerEnd);
  input->headerSize = int64_t(headerEnd);
  if (status == noErr) {
    // Old buffers may have been sized for another format or setting, and the preparation would
    // keep them.
    FreeRecordBuffers(input, true);
    status = PrepareRecordChannelBuffers(input, gRecordBufferCount, input->recordFile);
  }
  if (status != noErr) {
    CloseRecordFile(input);
    PostEngineError(status);
  }
  return status;
}

// Opens a record file for each input that has a track, stopping at the first failure. Files opened
// before that stay open until CloseRecordFile or ReleaseInputRecord. Archived tracks, and tracks
// whose audio differs from the input in rate, bits or channels, are refused before a file is made.
OSErr OpenAllRecordFiles() {
  PushCurrentSection();
  OSErr status = noErr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr && status == noErr; input = input->next) {
    if (input->trackKey >= 0) SetCurrentTrackIndex(input->trackKey);
    if (!HasCurrentTrack()) continue;
    if ((gCurrentTrack->playFlags & kTrackNeverAudible) != 0) {
      status = kMsgArchivedTrack;
    } else if (CurrentTrackHasAudio() && !SameFormatAsTrack(*input)) {
      status = kMsgAudioFormatMismatch;
    } else {
      status = OpenRecordFile(input);
    }
  }
  if (status == noErr && (gTransportSettings & kTransportSettingRecordingAtOnce) != 0) {
    // Done only after all files are open, because OpenRecordFile resets recordingEnd when it frees
    // the buffers.
    for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
      input->recordingEnd = INT64_MAX;
    }
  }
  if (status != noErr) ReportError(status);
  PopCurrentSection();
  return status;
}

void CloseRecordFile(AudioInputRecord* input) {
  if (input->recordFile == kNoNativeFile) return;
  CloseFile(input->recordFile);
  // Makes a second call harmless and tells ReleaseInputRecord that the file is finished and must
  // not be deleted.
  input->recordFile = kNoNativeFile;
}

// Writes the filled part of the current buffer behind what the file already holds: with a 54-byte
// header and 1000 bytes written, at offset 1054. The first error sticks in the request, and later
// calls return it without writing. The caller moves on to another buffer; this only rewinds the
// pointer.
OSErr WriteRecordBlock(AudioInputRecord* input) {
  RecordWriteRequest& request = input->request;
  if (request.status != noErr) return request.status;
  uint8_t* const start = input->buffers[input->currentBuffer];
  if (start == nullptr || input->writePointer == nullptr) return noErr;
  request.file = input->recordFile;
  request.buffer = start;
  request.byteCount = int32_t(input->writePointer - start);
  request.offset = input->headerSize + input->bytesWritten;
  int32_t written = 0;
  request.status = NativeFileWriteAt(request.file, request.offset, request.buffer, request.byteCount, &written);
  // Counts what really reached the file, also when the write failed part way.
  input->bytesWritten += written;
  input->writePointer = start;
  return request.status;
}

// An active input wins over inactive ones for the same track; without one the last match is
// returned, or null when there is none.
AudioInputRecord* FindInputForTrack(int32_t trackKey) {
  AudioInputRecord* last = nullptr;
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
    if (input->trackKey != trackKey) continue;
    if (input->active != 0) return input;
    last = input;
  }
  return last;
}

// Empties the record but neither frees it nor takes it off the list. A file still open here counts
// as an unfinished recording and is deleted after being closed.
void ReleaseInputRecord(AudioInputRecord* input) {
  input->request = {};
  FreeRecordBuffers(input, true);
  if (input->recordFile != kNoNativeFile) {
    CloseRecordFile(input);
    TbFileDelete(&input->fileSpec);
  }
}

// True when two inputs of the same device and track share a channel. A stereo input covers its
// first channel and the next, so stereo from 1 conflicts with mono 2 and with stereo from 2, but
// not with mono 3. Any channel count other than 2 is treated as a single channel.
bool InputsConflict(const AudioInputRecord* a, const AudioInputRecord* b) {
  if (a->deviceType != b->deviceType || a->trackKey != b->trackKey) return false;
  const bool aStereo = a->channels == 2;
  const bool bStereo = b->channels == 2;
  if (aStereo == bStereo && a->firstChannel == b->firstChannel) return true;
  const auto inPair = [](const AudioInputRecord* pair, int16_t channel) {
    return channel == pair->firstChannel || channel == pair->firstChannel + 1;
  };
  if (aStereo && (inPair(a, b->firstChannel) || (bStereo && inPair(a, int16_t(b->firstChannel + 1))))) return true;
  // Left for a mono `a` inside the pair of `b`; two overlapping stereo pairs were found above.
  return bStereo && inPair(b, a->firstChannel);
}
