// Audio tracks over files of the caller's making, as the engine's tests and
// benchmarks set them up: a file written with the program's own header
// writers and entered in the song's file table, a region table over it, a
// track that plays the table, and an output on a pair of the capture
// device. Free of the test framework, so that the benchmarks share it.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "audio/devices/driver_record.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "model/audio_records.h"
#include "model/fader_law.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "platform/files.h"
#include "platform/memory.h"

// One region of a table: file frames [start, start + length) or a gap.
struct RegionSpec {
  int32_t fileIndex;  // -1: a gap
  int64_t start;
  int64_t length;
  uint16_t flags = 0;
  int32_t loopCount = 0;  // with kRegionLoop: repeats of the region itself
  bool inMemory = false;  // its samples held in a memory block
};

// One audio file of the song, as its entry in the file table describes it.
struct FixtureFile {
  uint16_t index;
  int64_t dataOffset;  // where the reader found the samples
  int16_t channels;
  int16_t bits;
  float rate;  // as the reader found it
  OSType code;
  int64_t headerEnd;  // where the writer ended the header
};

// Opens an audio file written before (its header ending at `headerEnd`)
// for reading and enters it in the file table, which keeps it open.
inline OSErr EnterTrackAudioFile(const std::string& path, OSType fileType, int16_t channels, double rate,
                                 int16_t bits, OSType code, int64_t headerEnd, FixtureFile* made) {
  NativeFile file = kNoNativeFile;
  OSErr status =
      NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &file);
  if (status != noErr) return status;
  SoundDescription description{};
  int64_t frames = 0;
  int64_t dataOffset = 0;
  float fileRate = 0.0f;
  int32_t index = -1;
  status = OpenAudioForRead(file, &description, &frames, &dataOffset, &fileRate);
  if (status == noErr) status = AppendAudioFileEntry(&index);
  if (status != noErr) {
    NativeFileClose(file);
    return status;
  }
  gAudioFileCount = index + 1;
  AudioFileEntry* entry = AudioFileEntryAt(index);
  entry->file = file;
  entry->useCount = 1;
  entry->dataOffset = uint32_t(dataOffset);
  entry->bits = uint8_t(bits);
  entry->channels = uint8_t(channels);
  entry->frames = uint32_t(frames);
  entry->rate = float(rate);
  entry->kind = kEntryKindAudio;
  if (fileType == kFileTypeWave) entry->flags |= kEntryWave;
  if (code == FourCC("raw ")) entry->flags |= kEntryUnsigned8;
  *made = {uint16_t(index), dataOffset, channels, bits, fileRate, code, headerEnd};
  return noErr;
}

// Writes the samples behind a header at `path`, opens the file again for
// reading and enters it in the file table, which keeps it open.
inline OSErr WriteTrackAudioFile(const std::string& path, OSType fileType, int16_t channels, double rate,
                                 int16_t bits, OSType code, const std::vector<uint8_t>& samples, FixtureFile* made) {
  NativeFile file = kNoNativeFile;
  OSErr status =
      NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways, &file);
  if (status != noErr) return status;
  int64_t headerEnd = 0;
  int32_t written = 0;
  status = WriteAudioFileHeader(file, channels, rate, bits, code, uint32_t(samples.size()), fileType);
  if (status == noErr) status = NativeFileSeek(file, 0, SEEK_CUR, &headerEnd);
  if (status == noErr) status = NativeFileWriteAt(file, headerEnd, samples.data(), int32_t(samples.size()), &written);
  NativeFileClose(file);
  if (status != noErr) return status;
  return EnterTrackAudioFile(path, fileType, channels, rate, bits, code, headerEnd, made);
}

// A raw file of 16-bit native samples (sampleOf(frame) for each frame)
// behind `dataOffset` filler bytes, opened for reading and entered as the
// song's only audio file. The open file, or kNoNativeFile when it did not
// open (then the table is left alone).
template <typename SampleOf>
inline NativeFile EnterRawSampleFile(const std::string& path, uint32_t dataOffset, int64_t frames, SampleOf sampleOf) {
  std::string bytes(dataOffset, '\xEE');
  for (int64_t k = 0; k < frames; ++k) {
    const int16_t sample = sampleOf(k);
    bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file) != noErr) {
    return kNoNativeFile;
  }
  gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
  gAudioFileCount = 1;
  AudioFileEntryAt(0)->file = file;
  return file;
}

// A region table over the file (gaps name no file); the last record
// carries the last mark. Regions held in memory copy their bytes from the
// file. Null when memory or a read fails.
inline Handle MakeRegionTable(const FixtureFile& file, const std::vector<RegionSpec>& specs) {
  const Handle table = TbHandleNewZeroed(int32_t(specs.size()) * kRegionSize);
  if (table == 0) return 0;
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
  const int32_t bytesPerFrame = file.channels * ((file.bits + 7) / 8);
  for (size_t i = 0; i < specs.size(); ++i) {
    AudioRegion& r = regions[i];
    const RegionSpec& s = specs[i];
    r.channels = file.channels;
    r.bits = uint8_t(file.bits);
    r.bytesPerFrame = uint8_t(bytesPerFrame);
    r.sampleRate = file.rate;
    r.step = 1;
    r.length = uint64_t(s.length);
    r.byteLength = uint32_t(s.length * bytesPerFrame);
    r.flags = s.flags;
    if (s.fileIndex < 0) {
      r.flags |= kRegionGap;
    } else {
      r.fileIndex = uint16_t(s.fileIndex);
      r.byteOffset = uint32_t(file.dataOffset + s.start * bytesPerFrame);
    }
    if ((s.flags & kRegionLoop) != 0) {
      r.loopJump = 0;
      r.loopCount = s.loopCount;
    }
    if (s.inMemory && s.fileIndex >= 0) {
      r.memoryBlock = TbHandleNewZeroed(int32_t(r.byteLength));
      int32_t got = 0;
      if (r.memoryBlock == 0 ||
          NativeFileReadAt(AudioFileEntryAt(s.fileIndex)->file, r.byteOffset, TbHandleDeref(r.memoryBlock),
                           int32_t(r.byteLength), &got) != noErr) {
        for (size_t j = 0; j <= i; ++j)
          if (regions[j].memoryBlock != 0) TbHandleDispose(regions[j].memoryBlock);
        TbHandleDispose(table);
        return 0;
      }
      r.flags |= kRegionInMemory;
    }
  }
  regions[specs.size() - 1].flags |= kRegionLast;
  return table;
}

// Makes the track an audio track that plays the table (and the automation
// list, when given) in the file's format on its output and the capture
// device's pair; its earlier audio data is released. The track's audio data.
inline Handle GiveTrackAudioData(Track* t, int32_t output, uint8_t pair, int32_t endTick, const FixtureFile& file,
                                 Handle table, Handle automation = 0) {
  t->kind = kTrackKindAudio;
  t->deviceType = kDeviceTypeWinAudio;
  t->audioDeviceType = kDeviceTypeWinAudio;
  t->audioPort = pair;
  t->outputPort = pair;
  t->playFlags = uint8_t(kTrackAudible | kTrackMultiOutput);
  t->audioFlags = kTrackAudioUsesTable;
  t->outputCount = 1;
  t->outputs[0] = uint16_t(output << 8);
  t->endTick = endTick;
  const Handle data = TbHandleNewZeroed(kAudioDataSize);
  if (data == 0) return 0;
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(data));
  channel->sampleRate = file.rate;
  channel->flags = kAudioDataAudioCapable;
  channel->format.code = file.code;
  channel->format.channels = file.channels;
  channel->format.bits = file.bits;
  channel->format.rateFixed = uint32_t(double(file.rate) * 65536.0);
  channel->regions = table;
  channel->automation = automation;
  if (t->audioData != 0) ReleaseAudioData(&t->audioData);
  t->audioData = data;
  return data;
}

// A switched-on output at unity and centred on the capture device's pair;
// an aux bus stays one.
inline void SetCaptureOutput(OutputChannel* out, uint8_t pair) {
  out->flags = uint8_t((out->flags & kOutputAuxBuss) | kOutputMadeByInit);  // bit 0: switched on
  out->slotMask = 0x01;                                                     // bit 0: enabled
  out->slotType[0] = kDeviceTypeWinAudio;
  out->slotPort[0] = pair;
  out->slotChannel[0] = 0;
  out->volume = 127;
  out->gain = kUnityGain;
  out->pan = 64;
}
