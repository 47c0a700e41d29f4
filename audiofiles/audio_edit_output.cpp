#include "audiofiles/audio_edit_output.h"

#include <algorithm>
#include <string>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/sample_formats.h"
#include "core/alias_records.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/media_folder.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

const uint8_t kAiffExtension[] = "\x04.AIF";
const uint8_t kCafExtension[] = "\x04.caf";
const uint8_t kWaveExtension[] = "\x04.wav";

// A name that stays one entry of the folder it is made in.
std::string SafeFileName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name == "." || name == "..") name.clear();
  return name;
}

}  // namespace

bool MakeEditOutputSpec(FileSpec* out, ConstStringPtr nameEnd) {
  std::string name;
  if (HasCurrentTrack()) {
    name.assign(reinterpret_cast<const char*>(gCurrentTrack->name), kTrackNameLength);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  }
  name = SafeFileName(name);
  if (name.empty()) name = SafeFileName(std::string(reinterpret_cast<const char*>(gDocumentName + 1), gDocumentName[0]));
  if (name.empty()) return false;
  Str255 source;
  source[0] = uint8_t(std::min<size_t>(name.size(), 255));
  name.copy(reinterpret_cast<char*>(source + 1), source[0]);
  FileReply reply = {};
  ConstStringPtr extension = OwnAudioFileType() == kFileTypeAiff ? kAiffExtension : kCafExtension;
  if (nameEnd != nullptr) extension = nameEnd;
  if (MakeDerivedFileSpec(&reply, extension, source, true) == 0) return false;
  *out = reply.spec;
  return true;
}

namespace {

AudioFileEntry* OutputEntry(const EditOutputFile& out) {
  return out.entered ? AudioFileEntryAt(out.output.entryIndex) : nullptr;
}

// The output's file: closed, and no longer the entry's.
void CloseOutputFile(EditOutputFile* out) {
  if (out->output.file == kNoNativeFile) return;
  CloseFile(out->output.file);
  if (AudioFileEntry* entry = OutputEntry(*out); entry != nullptr && entry->file == out->output.file)
    entry->file = kNoNativeFile;
  out->output.file = kNoNativeFile;
}

// A new entry naming the output, for the channel's format.
OSErr EnterOutputFile(const AudioChannelData& channel, EditOutputFile* out) {
  Handle alias = 0;
  OSErr status = OpenFileWithShortPathRetry(&out->spec, &alias);
  int32_t index = 0;
  if (status == noErr) status = AppendAudioFileEntry(&index);
  if (status != noErr) {
    if (alias != 0) TbHandleDispose(alias);
    return status;
  }
  gAudioFileCount = index + 1;
  AudioFileEntry* entry = AudioFileEntryAt(index);
  entry->useCount = 1;
  // The program's own file: deleted once nothing uses it any more.
  entry->flags = uint16_t(kEntryDeletable | (out->fileType == kFileTypeWave ? kEntryWave : 0));
  entry->dataOffset = uint32_t(out->output.dataStart);
  entry->bits = uint8_t(channel.format.bits);
  entry->channels = uint8_t(out->channels);
  entry->kind = kEntryKindAudio;
  entry->rate = channel.sampleRate;
  entry->file = out->output.file;
  entry->alias = alias;
  entry->owner = kAnyOwner;
  out->output.entryIndex = uint16_t(index);
  out->entered = true;
  return noErr;
}

}  // namespace

OSErr OpenNewAudioFile(const FileSpec* spec, OSType fileType, NativeFile* file) {
  // The file named here did not exist: one that appeared since is
  // someone else's and is never replaced.
  if (OSErr status = TbFileCreate(spec, kKestelCreator, fileType); status != noErr) return status;
  const OSErr status = OpenFileSpec(spec, kOpenReadWrite, file);
  if (status != noErr) TbFileDelete(spec);
  return status;
}

OSErr CreateEditOutputFile(Handle audioData, EditOutputFile* out, ConstStringPtr nameEnd, int16_t channels) {
  *out = EditOutputFile{};
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  out->channels = channels > 0 ? channels : scale.channels;
  // AIFF and CAF store 8-bit samples signed: unsigned ones (an 8-bit WAVE
  // file's) stay unsigned in a WAVE file, as every reader takes them.
  const bool unsignedSamples = scale.formatClass == kClassUnsigned;
  if (unsignedSamples && nameEnd == nullptr) nameEnd = kWaveExtension;
  if (!MakeEditOutputSpec(&out->spec, nameEnd)) return kErrUserCanceled;
  out->fileType = unsignedSamples ? kFileTypeWave : OwnAudioFileType();
  OSErr status = OpenNewAudioFile(&out->spec, out->fileType, &out->output.file);
  if (status != noErr) return status;
  out->created = true;
  const AudioChannelData& channel = *AudioChannelDataOf(audioData);
  if (status == noErr) status = SeekFile(out->output.file, kSeekFromStart, 0);
  if (status == noErr) {
    status = WriteAudioFileHeader(out->output.file, out->channels, channel.sampleRate, channel.format.bits,
                                  channel.format.code, 0, out->fileType);
  }
  uint64_t headerEnd = 0;
  if (status == noErr) status = GetFilePosition64(out->output.file, &headerEnd);
  out->output.dataStart = int64_t(headerEnd);
  if (status == noErr) status = EnterOutputFile(channel, out);
  if (status != noErr) DiscardEditOutputFile(out);
  return status;
}

OSErr FinishEditOutputFile(Handle audioData, EditOutputFile* out) {
  const AudioChannelData& channel = *AudioChannelDataOf(audioData);
  const NativeFile file = out->output.file;
  OSErr status = SeekFile(file, kSeekFromStart, 0);
  if (status == noErr) {
    status = WriteAudioFileHeader(file, out->channels, channel.sampleRate, channel.format.bits, channel.format.code,
                                  uint32_t(out->output.dataBytes), out->fileType);
  }
  // A WAVE file's data chunk ends on an even byte.
  const int64_t pad = out->fileType == kFileTypeWave ? (out->output.dataBytes & 1) : 0;
  if (status == noErr) status = SetFileLength(file, out->output.dataStart + out->output.dataBytes + pad);
  if (status == noErr) status = NativeFileFlush(file);
  if (status != noErr) return status;
  CloseOutputFile(out);
  // The entry reads the file as every other entry does: for reading only.
  NativeFile reading = kNoNativeFile;
  if (status = OpenFileSpec(&out->spec, kOpenRead, &reading); status != noErr) return status;
  AudioFileEntry* entry = OutputEntry(*out);
  entry->file = reading;
  const int64_t frameBytes = int64_t((channel.format.bits + 7) / 8) * out->channels;
  entry->frames = uint32_t(out->output.dataBytes / frameBytes);
  return noErr;
}

void DiscardEditOutputFile(EditOutputFile* out) {
  CloseOutputFile(out);
  if (AudioFileEntry* entry = OutputEntry(*out); entry != nullptr) {
    if (entry->file != kNoNativeFile) CloseFile(entry->file);
    entry->file = kNoNativeFile;
    entry->useCount = 0;
    if (out->output.entryIndex + 1 == gAudioFileCount) {
      if (entry->alias != 0) TbHandleDispose(entry->alias);
      entry->alias = 0;
      gAudioFileCount = out->output.entryIndex;
    } else {
      ClearAudioFileEntry(out->output.entryIndex);
    }
    out->entered = false;
  }
  if (out->created) TbFileDelete(&out->spec);
  out->created = false;
}

OSErr SetupSelectionEdit(int64_t* start, int64_t* end) {
  const Handle audioData = gCurrentTrack->audioData;
  if (audioData == 0) return kErrParam;
  GetSelectionSamplePositions(start, end, AudioChannelDataOf(audioData)->sampleRate);
  int64_t audioEnd = 0;
  LastAudioRegionEnd(audioData, &audioEnd);
  *end = std::min(*end, audioEnd);
  return *end < *start ? kErrNotHandled : noErr;
}

namespace {

// One run of an edit of the current track's audio into its output file.
struct TrackAudioEditRun {
  Handle audioData;
  int64_t start, end;
  TrackAudioEditFn edit;
  void* data;
  EditOutputFile* out;
};

OSErr RunEditIntoOutput(void* run) {
  const auto* r = static_cast<const TrackAudioEditRun*>(run);
  // The edit leaves the table as it was when it fails; a file that cannot
  // be finished after it succeeded takes the table back to this copy.
  Handle before = 0;
  OSErr status = TbHandleDuplicate(AudioChannelDataOf(r->audioData)->regions, &before);
  bool edited = false;
  if (status == noErr) {
    status = r->edit(r->audioData, r->start, r->end, &r->out->output, r->data);
    edited = status == noErr;
  }
  if (status == noErr) status = FinishEditOutputFile(r->audioData, r->out);
  if (status != noErr) {
    if (edited) {
      TbHandleDispose(AudioChannelDataOf(r->audioData)->regions);
      AudioChannelDataOf(r->audioData)->regions = before;
      before = 0;
      RefreshEditedOverview(r->audioData, r->start, r->end);
    }
    DiscardEditOutputFile(r->out);
  }
  if (before != 0) TbHandleDispose(before);
  return status;
}

}  // namespace

OSErr RunTrackAudioEdit(int64_t start, int64_t end, TrackAudioEditFn edit, void* data, FileSpec* made) {
  const Handle audioData = gCurrentTrack->audioData;
  EditOutputFile out;
  OSErr status = CreateEditOutputFile(audioData, &out);
  *made = out.spec;
  if (status != noErr) return status;
  // While the song plays the track is suspended for the edit and plays on
  // from the edited regions.
  TrackAudioEditRun run{audioData, start, end, edit, data, &out};
  return EditTrackAudioWhilePlaying(RunEditIntoOutput, &run);
}
