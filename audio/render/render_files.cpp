// The files of a render: made before the render (header with an open data
// size), written by the loop, finished after it (final header, then handed
// to the track or left as the file). A render writes beside the name it
// will have and takes that name only once it succeeded, so a failed or
// cancelled render leaves an earlier file of the name as it was. The
// unfinished file's name carries the process id, so that the next render
// in the folder clears what a killed render left, as saves do.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/render/render_job.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/movie_conversions.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio_files.h"
#include "core/pascal_strings.h"
#include "docs/media_folder.h"
#include "docs/process_leftovers.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_names.h"
#include "model/track_outputs_audio.h"
#include "platform/status.h"
#include "platform/threads.h"

namespace {

constexpr OSType kRenderCreator = FourCC("KSle");
constexpr char kUnfinishedSuffix[] = ".rendering";

// The names of the current job's files from their making to their
// finishing: a second track of the same name gets a number rather than the
// first one's file.
std::vector<std::string> gJobNames;
const RenderJob* gNamedJob = nullptr;
// The entries whose files this pass of the loop opened: the blocks of a
// pass go to its own tracks' files, never to an earlier pass's.
uint32_t gPassEntries = 0;
static_assert(kRenderTrackLimit <= 32, "one bit per entry");

bool NamedByThisJob(const char* path) {
  for (const std::string& name : gJobNames)
    if (name == path) return true;
  // Never a file the song plays from: a render must not replace its source.
  FileSpec spec{};
  if (TbPathToFileSpec(path, &spec) != noErr) return true;
  uint8_t isNew = 1;
  return FindOpenAudioFile(&spec, &isNew, kAnyOwner) >= 0 && isNew == 0;
}

// "Mix.caf.<process id>.rendering" beside "Mix.caf".
std::string UnfinishedPath(const RenderFileRecord* file) {
  return SpecPath(&file->spec) + "." + std::to_string(CurrentProcessId()) + kUnfinishedSuffix;
}

// The process whose unfinished render file has this name, or 0 for a name
// UnfinishedPath does not make.
int64_t RendererOf(const std::string& name) {
  const size_t suffix = sizeof kUnfinishedSuffix - 1;
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kUnfinishedSuffix) != 0) return 0;
  const std::string rest = name.substr(0, name.size() - suffix);
  const size_t dot = rest.rfind('.');
  return dot == std::string::npos || dot == 0 ? 0 : ProcessIdFromDigits(rest.substr(dot + 1));
}

// The folder part of a path, with its '/'.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The first file of the render that was not written is the one its message
// names.
void NoteUnwrittenFile(const std::string& path) {
  if (gLastRender.unwritten.empty()) gLastRender.unwritten = path;
}

int32_t FileSampleBits() {
  const int32_t bits = gRenderDriver.sampleBits;
  return bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
}

// Integer renders are big-endian PCM; 32 bits are floats and say so.
OSType RenderSampleCode() { return FileSampleBits() == 32 ? kSampleFl32 : kSampleNone; }

OSType RenderFileType(int32_t flags) {
  return (flags & kRenderFileAiff) != 0 || OwnAudioFileType() == kFileTypeAiff ? kFileTypeAiff : kFileTypeCaf;
}

// The name part of a render file: the track's or the output's name, or the
// mix's.
void RenderFileBaseName(int32_t flags, int16_t trackIndex, int16_t nameIndex, Str255 name) {
  if ((flags & kRenderFilePerChannel) != 0) {
    const OutputChannel* output = GetOutputRecord(nameIndex);
    if (output != nullptr) {
      CopyPascalStringMax(output->name, name, 15);
      return;
    }
  } else if ((flags & kRenderFilePerTrack) != 0) {
    const int32_t saved = GetCurrentTrackIndex();
    SetCurrentTrackIndex(trackIndex);
    CopyPascalStringMax(GetTrackNamePString(), name, 255);
    SetCurrentTrackIndex(saved);
    return;
  }
  CopyPascalStringMax(reinterpret_cast<ConstStringPtr>("\x03" "Mix"), name, 255);
}

OSErr WriteRenderHeader(const RenderFileRecord* file, int64_t dataBytes) {
  return WriteHeaderByType(file->fileType, 2, file->file, gRenderDriver.sampleRate, int16_t(FileSampleBits()),
                           file->formatCode, dataBytes);
}

OSErr SeekTo(NativeFile file, int64_t offset, int whence, int64_t* position) {
  int64_t at = 0;
  const OSErr status = NativeFileSeek(file, offset, whence, &at);
  if (position != nullptr) *position = at;
  return status;
}

RenderTrackEntry* TrackEntryOf(const AudioChannelNode* node) {
  if (gRenderJob == nullptr || node->section == 0 || node->trackIndex < 0 || node->trackIndex >= kRenderTrackLimit)
    return nullptr;
  return &gRenderJob->tracks[node->trackIndex];
}

// The main output whose file a node's output goes to in mode 6, or -1: an
// output node's own output, or for a track node that mixes into no output
// node the output it plays to. A node that mixes into an output node
// reaches the file through that node.
int32_t OutputTargetIndex(const AudioChannelNode* node) {
  if (gRenderTargets == nullptr) return -1;
  int32_t index = -1;
  if (node->outputNumberPlus1 != 0) {
    index = node->outputNumberPlus1 - 1;
  } else if (node->busNumberPlus1 == 0 && node->destination == nullptr) {
    index = node->outputIndex;
  }
  return index >= 0 && index < gRenderTargetCount ? index : -1;
}

// Puts the rendered file into the current track at the range start: a
// freeze into the track's second audio slot, so that the live track stays.
OSErr PlaceOnTrack(const RenderFileRecord* file, int32_t startTick, bool freeze) {
  // STAND-IN(audio): among a track's own regions the file needs the region
  // editing's paste into the time it opens, and that paste takes no
  // channel that holds audio yet. Attaching the file would replace the
  // track's regions, so such a track is refused before anything changes.
  if (!freeze && CurrentTrackHasAudio()) return kErrUnimplemented;
  if (freeze) gCurrentTrack->audioFlags |= kTrackAudioSecondSlot;
  int32_t index = -1;
  OSErr status = OpenTrackAudioFile(&file->spec, &index, false, 0, true, freeze, false);
  if (status != noErr) {
    if (freeze) gCurrentTrack->audioFlags &= uint8_t(~kTrackAudioSecondSlot);
    return status;
  }
  const int64_t at = gRenderJob != nullptr ? gRenderJob->start : 0;
  if (at > 0) {
    const Handle channel = freeze ? gCurrentTrack->audioData2 : gCurrentTrack->audioData;
    status = InsertTimeInChannelAudio(channel, startTick, startTick, 0, at);
  }
  return status;
}

}  // namespace

OSErr CreateRenderFile(RenderFileRecord* file, const FileSpec*, int32_t flags, int16_t trackIndex,
                       int16_t nameIndex, bool freeze) {
  if (gRenderJob != gNamedJob) {
    gJobNames.clear();
    gNamedJob = gRenderJob;
  }
  file->file = kNoNativeFile;
  file->dataStart = 0;
  file->formatCode = RenderSampleCode();
  file->fileType = RenderFileType(flags);
  const OSType fileType = file->fileType;
  Str255 base;
  RenderFileBaseName(flags, trackIndex, nameIndex, base);
  const char* extension = freeze ? "\x04.frz" : fileType == kFileTypeAiff ? "\x04.AIF" : "\x04.caf";
  FileReply reply{};
  RefusedFolder refused;
  if (MakeReplacingFileSpec(&reply, reinterpret_cast<ConstStringPtr>(extension), base, NamedByThisJob,
                            &refused) == 0) {
    // A folder that could not take the file says why; without one the user
    // cancelled the choice of a folder.
    const std::string name = StringFromPascal(base) + StringFromPascal(reinterpret_cast<ConstStringPtr>(extension));
    NoteUnwrittenFile(refused.path.empty() ? name : refused.path + "/" + name);
    return refused.status != noErr ? refused.status : kErrUserCanceled;
  }
  file->spec = reply.spec;
  gJobNames.push_back(SpecPath(&file->spec));
  RemoveLeftoversOfDeadProcesses(FolderOf(SpecPath(&file->spec)), RendererOf);

  const std::string path = UnfinishedPath(file);
  NativeFileDelete(path.c_str());
  OSErr status = NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways,
                                &file->file);
  if (status != noErr) {
    file->file = kNoNativeFile;
    NoteUnwrittenFile(SpecPath(&file->spec));
    return status;
  }
  FileSetTypeCreator(path.c_str(), fileType, kRenderCreator);
  status = WriteRenderHeader(file, 0);
  if (status == noErr) status = SeekTo(file->file, 0, SEEK_CUR, &file->dataStart);
  if (status != noErr) {
    NativeFileClose(file->file);
    file->file = kNoNativeFile;
    NativeFileDelete(path.c_str());
    NoteUnwrittenFile(SpecPath(&file->spec));
  }
  return status;
}

OSErr PrepareNodeRenderFile(AudioChannelNode* node) {
  if (gRenderJob == nullptr || node->finished.load() != 0) return noErr;
  if (gRenderJob->mode == kRenderOutputFiles) {
    const int32_t index = OutputTargetIndex(node);
    if (index < 0 || gRenderTargets[index].hasFile != 0) return noErr;
    RenderOutputTarget& target = gRenderTargets[index];
    const OSErr status = CreateRenderFile(&target.output, nullptr, kRenderFilePerTrack | kRenderFilePerChannel, -1,
                                          int16_t(index), false);
    if (status != noErr) return status;
    target.hasFile = 1;
    target.firstSample = gRenderJob->start;
    return noErr;
  }
  RenderTrackEntry* entry = TrackEntryOf(node);
  if (entry == nullptr || entry->state != kRenderEntryToRender) return noErr;
  const OSErr status = CreateRenderFile(&entry->output, nullptr, kRenderFilePerTrack, node->trackIndex, -1,
                                        gRenderJob->mode == kRenderFreezeTracks);
  if (status != noErr) return status;
  entry->state = kRenderEntryFileOpen;
  entry->firstSample = gRenderJob->start;
  gPassEntries |= uint32_t(1) << node->trackIndex;
  return noErr;
}

void ClearRenderPassFiles() { gPassEntries = 0; }

RenderOutputTarget* RenderOutputTargetOf(const AudioChannelNode* node) {
  const int32_t index = OutputTargetIndex(node);
  return index >= 0 && gRenderTargets[index].hasFile != 0 ? &gRenderTargets[index] : nullptr;
}

RenderFileRecord* NodeRenderFile(const AudioChannelNode* node) {
  if (gRenderJob == nullptr) return nullptr;
  if (gRenderJob->mode == kRenderOutputFiles) {
    RenderOutputTarget* target = RenderOutputTargetOf(node);
    return target != nullptr ? &target->output : nullptr;
  }
  RenderTrackEntry* entry = TrackEntryOf(node);
  if (entry == nullptr || entry->state != kRenderEntryFileOpen) return nullptr;
  return (gPassEntries >> node->trackIndex & 1) != 0 ? &entry->output : nullptr;
}

OSErr FinishRenderFile(OSErr status, RenderFileRecord* file, int32_t startTick, bool toTrack, bool trackOnly,
                       bool freeze, bool mp3) {
  // From here on the name is free for the next render to replace.
  const std::string finished = SpecPath(&file->spec);
  gJobNames.erase(std::remove(gJobNames.begin(), gJobNames.end(), finished), gJobNames.end());
  const std::string unfinished = UnfinishedPath(file);
  int64_t dataBytes = 0;
  if (file->file != kNoNativeFile) {
    int64_t size = 0;
    OSErr sized = NativeFileSize(file->file, &size);
    dataBytes = size - file->dataStart;
    if (status == noErr && sized == noErr && dataBytes > 0) {
      sized = SeekTo(file->file, 0, SEEK_SET, nullptr);
      if (sized == noErr) sized = WriteRenderHeader(file, dataBytes);
      if (sized == noErr) sized = NativeFileFlush(file->file);
    }
    if (status == noErr) status = sized;
    NativeFileClose(file->file);
    file->file = kNoNativeFile;
  }
  if (status == noErr && dataBytes <= 0) status = kRenderNothingRendered;
  if (status == noErr) status = NativeFileReplace(unfinished.c_str(), SpecPath(&file->spec).c_str());
  if (status != noErr) {
    NativeFileDelete(unfinished.c_str());
    // A file left out because it stayed silent was never meant to be.
    if (status != kRenderNothingRendered) NoteUnwrittenFile(finished);
    return status;
  }
  ++gLastRender.filesWritten;
  // The MP3 destination is the one that takes the render into another
  // format; "To File" keeps the program's own file.
  if (!freeze && !trackOnly && mp3) {
    FileReply source = {};
    source.good = 1;
    source.spec = file->spec;
    FileReply out = {};
    status = ConvertRenderedFile(&source, &out, false, true, nullptr);
  }
  if (status != noErr || !toTrack) return status;
  return PlaceOnTrack(file, startTick, freeze);
}

OSErr FinishRenderFiles() {
  RenderJob* job = gRenderJob;
  if (job == nullptr) return kErrParam;
  // A file that stayed empty (a track or output silent over the whole
  // range) is left out; the render is "nothing rendered" only when every
  // file was.
  OSErr first = noErr;
  bool anyWritten = false;
  const auto keep = [&first, &anyWritten](OSErr status) {
    if (status == noErr) anyWritten = true;
    if (status != kRenderNothingRendered && first == noErr) first = status;
  };
  if (job->mode == kRenderOutputFiles) {
    for (int32_t i = 0; gRenderTargets != nullptr && i < gRenderTargetCount; ++i) {
      RenderOutputTarget& target = gRenderTargets[i];
      if (target.hasFile == 0) continue;
      keep(FinishRenderFile(job->status, &target.output, gSelectionStartTick, false, false, false,
                            job->destination == kRenderToMp3File));
      target.hasFile = 0;
    }
  } else {
    const bool freeze = RenderModeFreezes(job->mode);
    const int32_t saved = GetCurrentTrackIndex();
    for (int32_t t = 0; t < kRenderTrackLimit; ++t) {
      RenderTrackEntry& entry = job->tracks[t];
      if (entry.state != kRenderEntryFileOpen) continue;
      SetCurrentTrackIndex(t);
      const bool toTrack = freeze || job->destination < kRenderToFile;
      keep(FinishRenderFile(job->status, &entry.output, gSelectionStartTick, toTrack,
                            freeze || job->destination == kRenderToTrack, freeze,
                            job->destination == kRenderToMp3File));
      entry.state = kRenderEntryDone;
    }
    SetCurrentTrackIndex(saved);
  }
  gJobNames.clear();
  gNamedJob = nullptr;
  if (first == noErr && !anyWritten) first = kRenderNothingRendered;
  return first;
}
