/*
 * Splits the current stereo track into two mono files and two new tracks that play them.
 * WriteSides creates both files, then walks the region table once, building a mono record per side
 * for each region and copying the audible frames; only when both files are finished does
 * MakeSideTrack turn each list of records into a track. The stereo track gives up its audio last,
 * so a failure at an earlier step can still be undone by discarding the files. The new tracks
 * become current in turn, so the code notes track numbers and selects by them afterwards.
 */
#include "audiofiles/split_stereo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_edit_output.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/track_audio_files.h"
#include "core/memory_helpers.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/region_table.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/track_end.h"
#include "model/track_outputs_audio.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// The name ends of the two files, after the program's own audio type.
const uint8_t kLeftAiffEnd[] = "\x05L.AIF";
const uint8_t kRightAiffEnd[] = "\x05R.AIF";
const uint8_t kLeftCafEnd[] = "\x05L.caf";
const uint8_t kRightCafEnd[] = "\x05R.caf";
constexpr int kSides = 2;
// The stereo frames read at a time.
constexpr int32_t kSplitBufferBytes = 16384;

using SplitRegions = std::vector<AudioRegion>;

// The stereo record as a record of one side's mono file: the same length
// and placement; audio at `byteOffset` of the file, or a gap where the
// stereo record plays silence (a silenced record's bytes are not copied).
AudioRegion MonoRegion(const AudioRegion& stereo, uint16_t entryIndex, uint32_t byteOffset) {
  AudioRegion mono = stereo;
  ForgetRegionRunState(reinterpret_cast<uint8_t*>(&mono));
  mono.channels = 1;
  // Half of the stereo frame: 4 bytes for 16-bit stereo become 2, and 1000 frames then take 2000
  // bytes in byteLength below.
  mono.bytesPerFrame = uint8_t(stereo.bytesPerFrame / kSides);
  mono.pendingAlias = 0;
  mono.fileCopy = 0;
  mono.memoryBlock = 0;
  // The new files are the program's own type, never WAVE.
  mono.flags = uint16_t(mono.flags & ~(kRegionOfflineForRun | kRegionSilenced | kRegionInMemory | kRegionWave));
  // Tested on the stereo record, because the silenced flag has just been cleared from the copy. A
  // gap takes no bytes of the new file and keeps its length, so later regions stay in place.
  if (RegionReadsSilence(stereo)) {
    mono.flags = uint16_t(mono.flags | kRegionGap);
    mono.byteLength = 0;
    mono.byteOffset = 0;
  } else {
    mono.flags = uint16_t(mono.flags | kRegionOwnFile);
    mono.fileIndex = entryIndex;
    mono.byteOffset = byteOffset;
    mono.byteLength = uint32_t(stereo.length * mono.bytesPerFrame);
  }
  return mono;
}

// Copies the region's frames into the two files, each channel's bytes to
// its side.
OSErr CopyRegionSides(const AudioRegion& region, const SampleScale& scale, EditOutputFile sides[kSides],
                      std::vector<uint8_t>* stereo, std::vector<uint8_t> mono[kSides]) {
  const int32_t sampleBytes = scale.bytesPerFrame / kSides;
  // Whole frames only: 4-byte frames give 4096 a pass, 6-byte frames 2730, leaving 4 bytes of the
  // buffer unused.
  const int32_t capacity = kSplitBufferBytes / scale.bytesPerFrame;
  const auto frames = int64_t(region.length);
  for (int64_t at = 0; at < frames;) {
    const auto wanted = int32_t(std::min<int64_t>(capacity, frames - at));
    int32_t got = 0;
    if (OSErr status = ReadRegionFrames(stereo->data(), 0, &region, at, wanted, &got, nullptr); status != noErr)
      return status;
    // A read that succeeds without delivering frames would leave `at` unchanged and the loop
    // running forever, so it ends as an error.
    if (got <= 0) return kErrEndOfFile;
    // Frames are interleaved, left sample first. In 16-bit audio, frame 3 fills stereo bytes 12 to
    // 15: 12 and 13 go to bytes 6 and 7 of the left buffer, 14 and 15 to the same place in the
    // right one.
    for (int32_t frame = 0; frame < got; ++frame)
      for (int side = 0; side < kSides; ++side)
        std::memcpy(mono[side].data() + frame * sampleBytes,
                    stereo->data() + frame * scale.bytesPerFrame + side * sampleBytes, size_t(sampleBytes));
    for (int side = 0; side < kSides; ++side) {
      EditOutput& output = sides[side].output;
      if (OSErr status = NativeFileWriteAt(output.file, output.dataStart + output.dataBytes, mono[side].data(),
                                           got * sampleBytes, nullptr);
          status != noErr)
        return status;
      // dataBytes is both the amount written and the next append position; WriteSides also takes
      // the next region's byteOffset from it, so it advances only after a write has succeeded.
      output.dataBytes += int64_t(got) * sampleBytes;
    }
    at += got;
  }
  return noErr;
}

// Both files written and finished, and each side's records in `tables`.
OSErr WriteSides(Handle audioData, const SampleScale& scale, EditOutputFile sides[kSides], SplitRegions tables[kSides],
                 FileSpec* failedFile) {
  const bool aiff = OwnAudioFileType() == kFileTypeAiff;
  const ConstStringPtr ends[kSides] = {aiff ? kLeftAiffEnd : kLeftCafEnd, aiff ? kRightAiffEnd : kRightCafEnd};
  for (int side = 0; side < kSides; ++side) {
    // Both files must exist before the walk below, since each mono record needs its file's
    // entryIndex and dataStart.
    const OSErr status = CreateEditOutputFile(audioData, &sides[side], ends[side], 1);
    if (status != noErr) {
      *failedFile = sides[side].spec;
      return status;
    }
  }
  const Handle table = AudioChannelDataOf(audioData)->regions;
  // The walk uses a copy of the records, so no pointer into the table's memory is held while files
  // are read and written.
  SplitRegions records(size_t(RegionCount(table)));
  if (!records.empty()) std::memcpy(records.data(), TbHandleDeref(table), records.size() * sizeof(AudioRegion));
  std::vector<uint8_t> stereo(kSplitBufferBytes);
  std::vector<uint8_t> mono[kSides] = {std::vector<uint8_t>(kSplitBufferBytes / kSides),
                                       std::vector<uint8_t>(kSplitBufferBytes / kSides)};
  for (const AudioRegion& region : records) {
    const bool silent = RegionReadsSilence(region);
    // Silent regions are exempt from the frame size check, as no bytes of theirs are read.
    if (!silent && region.bytesPerFrame != scale.bytesPerFrame) return kErrParam;
    // The records come before the copy, while dataBytes still marks where this region's audio will
    // begin. Regions of 1000 and 500 16-bit frames get offsets dataStart and dataStart + 2000;
    // after the copy each would point past its own audio.
    for (int side = 0; side < kSides; ++side) {
      const EditOutput& output = sides[side].output;
      tables[side].push_back(
          MonoRegion(region, output.entryIndex, uint32_t(output.dataStart + output.dataBytes)));
    }
    if (silent) continue;
    if (OSErr status = CopyRegionSides(region, scale, sides, &stereo, mono); status != noErr) {
      *failedFile = sides[0].spec;
      return status;
    }
  }
  for (int side = 0; side < kSides; ++side) {
    if (OSErr status = FinishEditOutputFile(audioData, &sides[side]); status != noErr) {
      *failedFile = sides[side].spec;
      return status;
    }
  }
  return noErr;
}

// A new current track holding the side's file through `records`, selected.
OSErr MakeSideTrack(const AudioChannelData& stereo, const EditOutputFile& side, const SplitRegions& records) {
  if (OSErr status = PrepareTrackForAudio(gDefaultDeviceType); status != noErr) return status;
  if (OSErr status = NewCurrentTrackAudioRecord(); status != noErr) return status;
  const auto bytes = int32_t(records.size() * sizeof(AudioRegion));
  const Handle table = NewHandleChecked(std::max<int32_t>(bytes, 0));
  if (table == 0) {
    // Takes back the audio record made just above, so that the new track isn't left with one that
    // has no regions.
    ReleaseAudioData(&gCurrentTrack->audioData);
    return gAllocStatus;
  }
  if (bytes > 0) std::memcpy(TbHandleDeref(table), records.data(), size_t(bytes));
  MarkLastRegion(table);
  AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
  channel->format = stereo.format;
  channel->format.channels = 1;
  channel->sampleRate = stereo.sampleRate;
  channel->regions = table;
  SetTrackNameFromFile(gCurrentTrack, &side.spec);
  gWindows.AssignOutputToTrack(gCurrentTrack, gDefaultDeviceType, gDefaultPort, false);
  SetTrackSelectedBit(gCurrentTrack->number);
  RecalcTrackEnd(true);
  return noErr;
}

// The right side first: the table then gives back the entries the two
// files took, the last first, rather than leaving a cleared one behind.
void DiscardSides(EditOutputFile sides[kSides]) {
  for (int side = kSides - 1; side >= 0; --side) DiscardEditOutputFile(&sides[side]);
}

}  // namespace

OSErr SplitStereoTrack(FileSpec* failedFile) {
  *failedFile = FileSpec{};
  const Handle audioData = gCurrentTrack->audioData;
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  // A track with fewer than two channels counts as success with nothing done, and no file is
  // created.
  if (scale.channels < kSides) return noErr;
  EditOutputFile sides[kSides];
  SplitRegions tables[kSides];
  OSErr status = WriteSides(audioData, scale, sides, tables, failedFile);
  if (status != noErr) {
    DiscardSides(sides);
    return status;
  }
  const int32_t stereoNumber = gCurrentTrack->number;
  // Copied by value along with the track number, because MakeSideTrack changes the current track
  // while still needing the stereo format and rate.
  const AudioChannelData stereo = *AudioChannelDataOf(audioData);
  int32_t madeNumbers[kSides] = {};
  int made = 0;
  // `made` counts finished tracks, so after a break it is also the index of the side that failed:
  // 1 means the left track exists and the right one failed.
  for (; made < kSides; ++made) {
    if (status = MakeSideTrack(stereo, sides[made], tables[made]); status != noErr) break;
    madeNumbers[made] = gCurrentTrack->number;
  }
  if (status != noErr) {
    // A track made before the failure gives up the file it would play.
    for (int side = 0; side < made; ++side) {
      // ReleaseAudioData works on the current track's handle here, so each made track is selected
      // first. This comes before DiscardSides, so that no made track still refers to a file being
      // deleted.
      SelectTrackNumber(madeNumbers[side]);
      ReleaseAudioData(&gCurrentTrack->audioData);
      RecalcTrackEnd(true);
    }
    DiscardSides(sides);
    *failedFile = sides[std::min(made, kSides - 1)].spec;
  }
  // Needed on success as well: the right side's track is current by now, and without this the
  // release below would take its audio instead of the stereo track's.
  SelectTrackNumber(stereoNumber);
  if (status != noErr) return status;
  ReleaseAudioData(&gCurrentTrack->audioData);
  RecalcTrackEnd(true);
  return noErr;
}
