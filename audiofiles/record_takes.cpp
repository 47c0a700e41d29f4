// The end of a take: the record file completed and its samples placed on the
// input's track.
#include <cstring>
#include <string>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/disk_worker.h"
#include "audiofiles/record_files.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio_files.h"
#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/section_stack.h"
#include "model/tempo_samples.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/time.h"

namespace {

// The take could not be placed: the user learns why and where it is kept.
void ReportKeptTake(OSErr status, const FileSpec* spec) {
  std::string text = "The recording is kept in \"" + SpecPath(spec) + "\".";
  if (status == kErrUnimplemented) text = "This operation is not supported. " + text;
  // Cut at 255 bytes without splitting a character of the path.
  Str255 message;
  TbStringCopyCToPascal(text.c_str(), message);
  ReportErrorText(status, message);
}

// Completes the file: the real data size in the header, the reserved tail
// cut off, everything on disk.
OSErr CompleteRecordFile(AudioInputRecord* input) {
  uint64_t size = 0;
  OSErr status = GetFileSize64(input->recordFile, &size);
  if (status != noErr) return status;
  if (int64_t(size) < input->headerSize + input->bytesWritten) {
    input->bytesWritten = int64_t(size) > input->headerSize ? int64_t(size) - input->headerSize : 0;
  }
  status = SeekFile(input->recordFile, kSeekFromStart, 0);
  if (status == noErr) {
    status = WriteHeaderByType(input->fileType, input->channels, input->recordFile, input->sampleRate, input->bits,
                               input->code, input->bytesWritten);
  }
  if (status == noErr) status = SetFileLength(input->recordFile, input->headerSize + input->bytesWritten);
  if (status == noErr) status = NativeFileFlush(input->recordFile);
  CloseRecordFile(input);
  return status;
}

// How long the end of a take waits for the disk worker's last writes.
constexpr uint32_t kWriterWaitTicks = 30 * 60;

bool WriteEntryPending(const AudioInputRecord* input) {
  for (int32_t i = 0; i < input->bufferCount; ++i)
    if (RequestState(&input->writeEntries[i].request) == kRequestTaken) return true;
  return false;
}

OSErr FailedWriteEntryStatus(const AudioInputRecord* input) {
  for (int32_t i = 0; i < input->bufferCount; ++i)
    if (const OSErr status = RequestState(&input->writeEntries[i].request); status != noErr && status != kRequestTaken)
      return status;
  return noErr;
}

int64_t StartFrame(const PositionRecord& start, float rate) {
  return start.rate > 0 ? start.sample : ClocksToMs(start.tick, gCurrentSection, double(rate));
}

}  // namespace

OSErr PlaceRecordedTake(AudioInputRecord* input, int64_t offset, const PositionRecord* start, int32_t endTick,
                        bool mix) {
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(&input->fileSpec, kOpenRead, &file);
  SoundDescription format = {};
  int64_t frames = 0;
  int64_t dataOffset = 0;
  float rate = 0;
  if (status == noErr) status = OpenAudioForRead(file, &format, &frames, &dataOffset, &rate);
  if (file != kNoNativeFile) CloseFile(file);
  if (status != noErr) return status;

  if (gCurrentTrack->audioData == 0) {
    if (OSErr made = NewCurrentTrackAudioRecord(); made != noErr) return made;
  }
  const Handle data = gCurrentTrack->audioData;
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
  if (!CurrentTrackHasAudio()) {
    channel->sampleRate = rate;
    channel->format.code = format.code;
    channel->format.bits = format.bits;
    channel->format.channels = format.channels;
    channel->format.rateFixed = format.rateFixed;
  } else if (channel->sampleRate != rate || channel->format.bits != format.bits ||
             channel->format.channels != format.channels ||
             GetSampleFormatClass(channel->format.code, format.bits) != GetSampleFormatClass(format.code, format.bits)) {
    return kMsgAudioFormatMismatch;
  }
  const int32_t frameBytes = format.channels * ((format.bits + 7) / 8);
  const int64_t used = frames > offset ? frames - offset : 0;
  dataOffset += offset * frameBytes;

  const Handle table = NewHandleChecked(kRegionSize);
  if (table == 0) return gAllocStatus;
  AudioRegion take = {};
  InitRegionFromChannel(data, &take, uint32_t(used < int64_t(kMaxRegionFrames) ? used : kMaxRegionFrames), 0,
                        uint16_t(kRegionOwnFile | kRegionLast));
  take.byteOffset = uint32_t(dataOffset);
  status = OpenFileWithShortPathRetry(&input->fileSpec, &take.pendingAlias);
  if (status == noErr) {
    std::memcpy(TbHandleDeref(table), &take, sizeof take);
    status = PlaceRegionsAtPosition(table, start, endTick, mix, rate);
  }
  // An alias no entry took is the take's own.
  const auto* placed = static_cast<const AudioRegion*>(TbHandleDeref(table));
  for (int32_t i = 0; i < RegionCount(table); ++i)
    if (placed[i].pendingAlias != 0) TbHandleDispose(placed[i].pendingAlias);
  TbHandleDispose(table);
  return status;
}

OSErr FinishRecordChannel(AudioInputRecord* input) {
  if (input->buffers[0] == nullptr) return noErr;
  const OSErr engineError = gEngineError.load();
  if (input->recordingEnd != 0) input->recordingEnd = input->inputPosition;
  // The worker gets its time to write what it holds; a worker that never
  // finishes leaves the take incomplete, as a disk that did not keep up.
  const uint32_t waitStart = TbTicks();
  bool pending = true;
  while ((pending = gDiskWorkerHooks.DiskRingBusy() || WriteEntryPending(input)) &&
         TbTicks() - waitStart < kWriterWaitTicks) {
    gUserFeedback.AnimateBusyCursor();
  }
  // A buffer the worker failed to write left a hole: the take is not
  // complete, and its error is the take's.
  if (input->request.status == noErr) input->request.status = pending ? kErrRecordOverrun : FailedWriteEntryStatus(input);
  OSErr status = WriteRecordBlock(input);
  if (status == noErr && input->bytesWritten == 0) status = kErrUserCanceled;
  if (status == noErr) status = CompleteRecordFile(input);

  bool placementFailed = false;
  if (status == noErr) {
    // Latency compensation: the input's own latency and, for a take of
    // the device's inputs, the track-to-track alignment of the audio setup.
    int64_t latency = input->inputLatency;
    if (input->recordsOutputMix == 0) latency += gAudioEngine.RecordAlignmentFrames(input->deviceType);
    const PositionRecord start = gPunchInLocator;
    status = PlaceRecordedTake(input, latency > 0 ? latency : 0, &start, gPunchOutLocator.tick, false);
    if (status == noErr && latency < 0 && gCurrentTrack->audioData != 0) {
      const int64_t at = StartFrame(start, input->sampleRate);
      status = InsertTimeInChannelAudio(gCurrentTrack->audioData, start.tick, start.tick, at, at - latency);
    }
    placementFailed = status != noErr;
  }

  CloseRecordFile(input);
  FreeRecordBuffers(input, input->request.status == noErr);
  if (placementFailed) {
    ReportKeptTake(status, &input->fileSpec);
  } else if (status != noErr) {
    TbFileDelete(&input->fileSpec);
    if (status == kErrUserCanceled) status = engineError;
    if (status != noErr) ReportError(status);
  }
  TakeEngineError();
  input->inUse = 0;
  return status;
}

void FinishAudioRecording() {
  PushCurrentSection();
  for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
    if (input->recordFile == kNoNativeFile) continue;
    if (input->trackKey >= 0) SetCurrentTrackIndex(input->trackKey);
    FinishRecordChannel(input);
  }
  PopCurrentSection();
}
