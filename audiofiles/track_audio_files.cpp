// Opening an audio file for a track and File > Import Audio.
#include "audiofiles/track_audio_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_regions.h"
#include "audiofiles/conversions.h"
#include "audiofiles/movie_conversions.h"
#include "audiofiles/movie_tracks.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/sync_movie.h"
#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/program_folders.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/automation_list.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "docs/media_folder.h"
#include "docs/media_import.h"
#include "docs/recent_files.h"
#include "midi/clock/transport_state.h"
#include "midi/files/port_changes.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/section_activation.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/missing_destinations.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/position_record.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/tempo_samples.h"
#include "model/track_end.h"
#include "model/track_names.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/win/gdi/gdi.h"

float gLongestAudioSeconds = 0.0f;

namespace {

constexpr int16_t kConvertAlert = 561;   // "Audio File '^0' is compressed or ... Try to convert it?"
constexpr uint16_t kAlertOk = 1;
constexpr int16_t kImportAudioSlot = 4;  // the chooser's remembered folder "Import Audio"
constexpr float kLargestSingleTempo = 200.0f;
constexpr int32_t kTempoUnits = 10;      // the section's tempo field is in tenths of BPM

// The track kinds whose output plays audio (bit n: device type n).
bool IsAudioDeviceType(uint8_t type) { return type < 32 && ((kPluginAndAudioKinds >> type) & 1); }

bool IsDummyTrack() { return gCurrentTrack == nullptr || gCurrentTrack == &gDummyTrack; }

// The region placed at the selection is never cut short by the song's end.
constexpr int32_t kLastPlaceTick = 0x3FFFFFFF;

bool TrackNameIsBlank(const Track* track) {
  for (uint8_t c : track->name)
    if (c != ' ' && c != 0) return false;
  return true;
}

// A format the engine plays: one or two channels, a size it reads, a finite
// positive rate and a readable class.
bool IsPlayableFormat(const SoundDescription& format, float rate) {
  if (format.channels < 1 || format.channels > 2) return false;
  if (format.bits < 1 || format.bits > 32) return false;
  if (!std::isfinite(rate) || rate <= 0.0f) return false;
  return GetSampleFormatClass(format.code, format.bits) != kClassUnreadable;
}

// What OpenTrackAudioFile took and must give back when it fails.
struct OpenedFile {
  NativeFile file = kNoNativeFile;
  bool openedHere = false;
  Handle alias = 0;
};

void UndoOpen(OpenedFile* opened, const FileSpec* spec, uint16_t flags) {
  if (opened->openedHere && opened->file != kNoNativeFile) CloseFile(opened->file);
  if (flags & kOpenAudioDerived) TbFileDelete(spec);
  if (opened->alias != 0) TbHandleDispose(opened->alias);
  *opened = OpenedFile{};
}

// A file cut short after its header was written (a crashed recorder, a
// copy that stopped) plays what it holds; the user learns that the rest is
// missing.
void ReportFileCutShort(const FileSpec* spec, int64_t frames, int64_t statedFrames, float rate) {
  char text[256];
  std::snprintf(text, sizeof text,
                "\"%s\" is shorter than its header states: it holds %.2f of the %.2f seconds the header gives. "
                "What it holds was imported.",
                SpecFileName(spec).c_str(), double(frames) / rate, double(statedFrames) / rate);
  Str255 message;
  TbStringCopyCToPascal(text, message);
  ReportErrorText(noErr, message);
}

// The file's display name, at most 255 characters.
void DisplayNameOf(const FileSpec* spec, Str255 name) { GetFileSpecPathPString(spec, name, 256, 0); }

// Alert 561 with the file's name; true when the user chose to convert.
bool AskToConvert(const FileSpec* spec) {
  Str255 name;
  DisplayNameOf(spec, name);
  gUserFeedback.SetAskParams(name, nullptr, nullptr, nullptr);
  return AskUser(kConvertAlert) == kAlertOk;
}

// The section takes the region's tempo estimate (halved above 200 BPM, so
// that an estimate of a half-length phrase gives its real tempo).
void TakeRegionTempo(const AudioRegion& region) {
  if (gCurrentSection == nullptr || gCurrentSection->trackCount != 1 || !(region.flags & kRegionLoop)) return;
  float tempo = region.tempo;
  if (tempo > kLargestSingleTempo) tempo /= 2;
  gCurrentSection->defaultTempo = uint16_t(tempo * kTempoUnits);
  gWindows.UpdateTransportStatus();
  UpdateMarkerTimes(true);
}

// The channel's table becomes one region over the whole file, named after
// it. (A table of several records would otherwise keep its old last mark
// behind the new one.)
OSErr AttachWholeFileRegion(Handle data, const FileSpec* spec, int32_t index, int64_t frames, int64_t dataOffset,
                            uint16_t flags, bool firstSlot) {
  AudioChannelData* channel = AudioChannelDataOf(data);
  if (channel->regions == 0) {
    const Handle table = NewHandleChecked(kRegionSize);
    if (table == 0) return gAllocStatus;
    AudioChannelDataOf(data)->regions = table;
  } else if (OSErr status = SetHandleSizeChecked(channel->regions, kRegionSize); status != noErr) {
    return status;
  }
  Str255 name;
  DisplayNameOf(spec, name);
  if (firstSlot) SetTrackNameFromFile(gCurrentTrack, spec);
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(AudioChannelDataOf(data)->regions));
  std::memset(region, 0, sizeof *region);
  const uint16_t regionFlags = uint16_t((flags & kOpenAudioWave) | kRegionLast);
  InitRegionFromChannel(data, region, uint32_t(frames), uint16_t(index), regionFlags);
  region->byteOffset = uint32_t(dataOffset);
  CopyPascalStringMax(name, region->name, 31);
  return noErr;
}

void RecordOpenedEntry(int32_t index, bool isNew, const OpenedFile& opened, const SoundDescription& format,
                       int64_t frames, int64_t dataOffset, float rate, uint16_t flags) {
  if (gAudioFileCount <= index) gAudioFileCount = index + 1;
  AudioFileEntry* entry = AudioFileEntryAt(index);
  if (isNew) {
    // A free entry may keep the bytes of the file it had.
    std::memset(entry, 0, sizeof *entry);
  }
  ++entry->useCount;
  entry->file = opened.file;
  entry->dataOffset = uint32_t(dataOffset);
  entry->frames = uint32_t(frames);
  entry->kind = kEntryKindAudio;
  if (opened.alias != 0) {
    if (entry->alias != 0) TbHandleDispose(entry->alias);
    entry->alias = opened.alias;
  }
  if (isNew) {
    entry->flags = flags & (kOpenAudioDerived | kOpenAudioWave);
    entry->rate = rate;
    entry->bits = uint8_t(format.bits);
    entry->channels = uint8_t(format.channels);
    entry->owner = kAnyOwner;
  }
  if (rate > 0 && float(frames) / rate > gLongestAudioSeconds) gLongestAudioSeconds = float(frames) / rate;
}

}  // namespace

OSErr AllocAudioChannelData(Handle* out) {
  *out = NewHandleChecked(kAudioDataSize);
  if (*out == 0) return gAllocStatus;
  // A new track's audio takes the system's highlight colour.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  AudioChannelData* channel = AudioChannelDataOf(*out);
  channel->colour[0] = GetRValue(highlight);
  channel->colour[1] = GetGValue(highlight);
  channel->colour[2] = GetBValue(highlight);
  return noErr;
}

OSErr NewCurrentTrackAudioRecord() { return AllocAudioChannelData(&gCurrentTrack->audioData); }

bool CurrentTrackAudioIsEmpty() {
  const AudioChannelData* channel = AudioChannelDataOf(gCurrentTrack->audioData);
  if (channel == nullptr) return true;
  if (gCurrentTrack->kind == kTrackKindNoOutput) return false;
  return !CurrentTrackHasAudio() && channel->rack == 0 && channel->automation == 0;
}

void ReleaseIdleAudioData() {
  Track* track = gCurrentTrack;
  const AudioChannelData* channel = AudioChannelDataOf(track->audioData);
  if (channel == nullptr || track->kind != kTrackKindMidi) return;
  // Data an engine node plays from is the engine's until it lets go.
  if (channel->regions != 0 || channel->rack != 0 || channel->node != 0) return;
  // A list that holds its terminator alone automates nothing.
  if (channel->automation != 0 && TbHandleSize(channel->automation) >= kAutomationEventSize &&
      static_cast<const AutomationEvent*>(TbHandleDeref(channel->automation))->kind != kAutomationTerminatorKind) {
    return;
  }
  if (gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection) != 0) return;
  if (gRecording.load() != 0) return;
  ReleaseAudioData(&track->audioData);
}

OSErr PrepareTrackForAudio(uint8_t deviceType) {
  gWalkAbort = 0;
  if (!IsDummyTrack() && CurrentTrackAudioIsEmpty()) ReleaseAudioData(&gCurrentTrack->audioData);
  if (IsDummyTrack() || !IsTrackUnused(false, false)) {
    // A full section takes no 33rd track: one that holds nothing is used
    // instead, and without one the audio has nowhere to go.
    if (!SectionHasRoomForTrack()) {
      InitDummyTrack();
      return kMsgSectionFull;
    }
    if (FindFreeTrackNumber() == 1) AppendEmptyTrack();
  }
  OSErr status = kErrMemFull;
  if (!gWalkAbort && EnsureCurrentTrackExists()) {
    RegisterTrackNumber(nullptr);
    Track* track = gCurrentTrack;
    const uint8_t current = track->deviceType;
    if (deviceType == kDeviceTypeNone ||
        (current != deviceType && (IsAudioDeviceType(current) || IsAudioDeviceType(deviceType)))) {
      track->deviceType = deviceType;
      if (deviceType == kDeviceTypeNone) track->playFlags &= uint8_t(~kTrackMultiOutput);
      UpdateTrackKind();
      if (track->kind == kTrackKindAudio) track->outputPort = gDefaultPort;
    }
    status = noErr;
  }
  InitDummyTrack();
  return status;
}

void SetTrackNameFromFile(Track* track, const FileSpec* spec) {
  if (spec != nullptr) SetTrackNameFromSpec(track, spec);
  Str255 name;
  int32_t length = kTrackNameLength;
  while (length > 0 && track->name[length - 1] == ' ') --length;
  int32_t dot = length - 1;
  while (dot > 0 && track->name[dot] != '.') --dot;
  if (dot <= 0) return;
  name[0] = uint8_t(dot);
  std::memcpy(name + 1, track->name, size_t(dot));
  SetTrackName(track, name);
}

OSErr OpenTrackAudioFile(const FileSpec* spec, int32_t* index, bool newTrack, uint16_t flags, bool attach,
                         bool secondSlot, bool takeTempo) {
  uint8_t isNew = 0;
  int32_t found = FindOpenAudioFile(spec, &isNew, kAnyOwner);
  OpenedFile opened;
  OSErr status = noErr;
  if (!isNew) opened.file = AudioFileEntryAt(found)->file;
  if (opened.file == kNoNativeFile) {
    status = OpenFileSpec(spec, kOpenRead, &opened.file);
    opened.openedHere = status == noErr;
  }
  if (status == noErr && isNew) status = OpenFileWithShortPathRetry(spec, &opened.alias);
  if (status == noErr && isNew && found < 0) status = AppendAudioFileEntry(&found);
  if (status == noErr && newTrack) status = PrepareTrackForAudio(gDefaultDeviceType);
  if (status != noErr) {
    UndoOpen(&opened, spec, flags);
    return status;
  }

  Handle* slot = secondSlot ? &gCurrentTrack->audioData2 : &gCurrentTrack->audioData;
  const bool hadRecord = *slot != 0;
  if (!hadRecord) status = AllocAudioChannelData(slot);
  SoundDescription format = {};
  int64_t frames = 0;
  int64_t statedFrames = 0;
  int64_t dataOffset = 0;
  float rate = 0;
  if (status == noErr) status = OpenAudioForRead(opened.file, &format, &frames, &dataOffset, &rate, &statedFrames);
  // A region holds at most kMaxRegionFrames frames.
  if (frames > int64_t(kMaxRegionFrames)) frames = int64_t(kMaxRegionFrames);
  if (status != noErr && status != kErrAudioCompressed) {
    if (!hadRecord) ReleaseAudioData(slot);
    UndoOpen(&opened, spec, flags);
    return status;
  }
  if (status == kErrAudioCompressed || !IsPlayableFormat(format, rate)) {
    if (newTrack || !hadRecord) ReleaseAudioData(slot);
    if (!AskToConvert(spec)) {
      UndoOpen(&opened, spec, flags);
      return kMsgCompressedAudio;
    }
    FileReply converted = {};
    status = ConvertAudioToAiff(spec, &converted, &format);
    UndoOpen(&opened, spec, flags);
    if (status != noErr) return status;
    if (newTrack || !hadRecord) {
      gCurrentTrack->deviceType = gDummyTrack.deviceType;
      gCurrentTrack->kind = gDummyTrack.kind;
    }
    return OpenTrackAudioFile(&converted.spec, index, false, uint16_t(flags | kOpenAudioDerived), attach, secondSlot,
                              takeTempo);
  }

  AudioChannelData* channel = AudioChannelDataOf(*slot);
  // A channel that holds no audio yet takes the file's format, so that its
  // regions read the file's samples as they are stored.
  if (!hadRecord || !CurrentTrackHasAudio()) channel->format = format;
  channel->sampleRate = rate;
  channel->format.rateFixed = FixedPointRate(rate);
  if (attach) {
    status = AttachWholeFileRegion(*slot, spec, found, frames, dataOffset, flags, !secondSlot);
    if (status != noErr) {
      if (!hadRecord) ReleaseAudioData(slot);
      UndoOpen(&opened, spec, flags);
      return status;
    }
  }

  if (secondSlot) {
    AssignOutputToTrack(gCurrentTrack, gCurrentTrack->deviceType, gCurrentTrack->outputPort, true);
  } else {
    channel = AudioChannelDataOf(*slot);
    if (takeTempo && attach) TakeRegionTempo(*static_cast<const AudioRegion*>(TbHandleDeref(channel->regions)));
    if (newTrack) AssignOutputToTrack(gCurrentTrack, gDefaultDeviceType, gDefaultPort, false);
    RecalcTrackEnd(true);
    gEditors.RedrawTrackViews(true);
  }

  gDocumentDirty = 1;
  RecordOpenedEntry(found, isNew != 0, opened, format, frames, dataOffset, rate, flags);
  UpdateSyncModeForSection();
  *index = found;
  if (statedFrames > frames && frames < int64_t(kMaxRegionFrames)) ReportFileCutShort(spec, frames, statedFrames, rate);
  return noErr;
}

namespace {

// The import that the undoable step runs.
struct PendingImport {
  const FileSpec* source;
  uint16_t flags;
  bool newTrackAtSelection;
  bool insertAtSelection;
  void (*undoRoutine)();
  OSErr status;
};
PendingImport gImport = {};

// Types the program's own readers take as they are.
bool IsOwnAudioType(OSType type) {
  return type == FourCC("AIFF") || type == FourCC("WAVE") || type == FourCC("caff") || type == FourCC("CAF ") ||
         type == FourCC("AIF ") || type == FourCC("AIFC");
}

// Turns a file of another format into one the engine reads: a text file
// that the caller asks to decode is tried as Ogg Vorbis.
OSErr DecodeForImport(const FileSpec* spec, OSType type, bool decodeText, FileReply* reply) {
  if (gAudioFilesHooks.IsOggFile(type) || (decodeText && type == FourCC("TEXT"))) type = kFileTypeOgg;
  reply->spec = FileSpec{};
  const OSErr status = ConvertAudioFile(spec, &reply->spec, type, kImportingAudioMessage, nullptr);
  reply->good = status == noErr;
  return status;
}

// The file opened onto a scratch copy of the current track, then its region
// placed on the track itself at the selection start. A track the region
// editing cannot take keeps what it had; the entry then counts no use for it.
OSErr InsertAudioFileAtSelection(const FileSpec* source, uint16_t flags) {
  if (IsDummyTrack()) return kErrParam;
  Track* const real = gCurrentTrack;
  Track scratch;
  std::memcpy(&scratch, real, sizeof scratch);
  ClearTrackHandlesAndRefs(&scratch);
  scratch.audioFlags &= uint8_t(~kTrackAudioSecondSlot);
  gCurrentTrack = &scratch;
  int32_t index = -1;
  OSErr status = OpenTrackAudioFile(source, &index, false, flags, true, false, false);
  gCurrentTrack = real;
  if (status != noErr) return status;
  const AudioChannelData placed = *AudioChannelDataOf(scratch.audioData);
  const bool hadData = real->audioData != 0;
  if (!hadData) {
    status = AllocAudioChannelData(&real->audioData);
    if (status == noErr) {
      AudioChannelData* channel = AudioChannelDataOf(real->audioData);
      channel->format = placed.format;
      channel->sampleRate = placed.sampleRate;
    }
  }
  if (status == noErr) {
    const PositionRecord at = {gSelectionStartTick > 0 ? gSelectionStartTick : 1, 0, 0.0f};
    status = PlaceRegionsAtPosition(placed.regions, &at, kLastPlaceTick, false, placed.sampleRate);
  }
  if (status != noErr) {
    if (AudioFileEntry* entry = AudioFileEntryAt(index); entry != nullptr && entry->useCount > 0) --entry->useCount;
    if (!hadData) ReleaseAudioData(&real->audioData);
  }
  ReleaseAudioData(&scratch.audioData);
  if (status == noErr && TrackNameIsBlank(real)) SetTrackNameFromFile(real, source);
  RecalcTrackEnd(true);
  return status;
}

void RunImport() {
  if (gImport.undoRoutine != nullptr) gImport.undoRoutine();
  int32_t index = -1;
  if (gImport.newTrackAtSelection) {
    gImport.status = PrepareTrackForAudio(gDefaultDeviceType);
    if (gImport.status != noErr) return;
  }
  if (gImport.newTrackAtSelection || gImport.insertAtSelection) {
    gImport.status = InsertAudioFileAtSelection(gImport.source, gImport.flags);
    return;
  }
  gImport.status = OpenTrackAudioFile(gImport.source, &index, true, gImport.flags, true, false, true);
}

}  // namespace

OSErr ImportAudioFile(const FileSpec* spec, bool newTrackAtSelection, bool insertAtSelection, bool derived,
                      bool decodeText, OSType type, void (*undoRoutine)()) {
  if (type == 0) {
    const int16_t fileClass = ClassifyFile(spec, &type);
    if (fileClass < 0) return fileClass;
  }
  // An import that needs a new track in a full section changes nothing.
  if (!insertAtSelection && !SectionHasRoomForTrack()) return kMsgSectionFull;
  if (gMediaFolderSpec.name[0] == 0) TestFolderWritable(spec);
  FileSpec source = *spec;
  bool converted = false;
  if (!IsOwnAudioType(type)) {
    FileReply reply = {};
    if (OSErr status = DecodeForImport(spec, type, decodeText, &reply); status != noErr) return status;
    source = reply.spec;
    converted = true;
    derived = true;
  }
  gImport = PendingImport{&source, uint16_t((type == FourCC("WAVE") ? kOpenAudioWave : 0) |
                                            (derived ? kOpenAudioDerived : 0)),
                          newTrackAtSelection, insertAtSelection, undoRoutine, noErr};
  if (undoRoutine != nullptr) {
    if (OSErr status = RunUndoableAllTracks(RunImport); status != noErr) return status;
  } else {
    RunImport();
  }
  const OSErr status = gImport.status;
  gImport = {};
  if (converted) AddRecentFile(kRecentAudioFiles, spec, 0);
  if (HasCurrentTrack()) SelectTrackNumber(gCurrentTrack->number);
  gEditors.RedrawTrackViews(true);
  return status;
}

OSErr ImportAudioFileForOpen(const FileSpec* spec, bool intoCurrentTrack) {
  return ImportAudioFile(spec, false, intoCurrentTrack, false, false, 0, SetUndoKindInsert);
}

namespace {

// ImportMovieFile's options: bit 1 marks the movie file as a temporary
// conversion too (bit 30), which is deleted once its sound is in.
constexpr uint32_t kMovieOptionModal = 0x2;
constexpr uint32_t kMovieOptionTemporaryFile = 0x40000000;
constexpr auto kMovieSoundExtension = PStringLiteral(".AIF");

// Each enabled sound track of the song's movie into a derived AIFF named
// after the movie file, imported as a file of its own: the first failure.
OSErr ImportMovieSoundTracks(const FileSpec* spec, bool newTrackAtSelection, bool insertAtSelection) {
  TbMovie* movie = SyncMovieRecord();
  const bool picture = TbMovieTrackByType(movie, 1, kCharacteristicVisual, kTrackByCharacteristic | kTrackEnabledOnly) != nullptr;
  SetMovieProgress(movie, picture ? kExtractingAudioMessage : kConvertingAudioMessage);
  if (gMediaFolderSpec.name[0] == 0) TestFolderWritable(spec);
  Str255 name;
  TbStringCopyCToPascal(SpecFileName(spec).c_str(), name);
  for (int32_t n = 1;; ++n) {
    TbTrack* track = TbMovieTrackByType(movie, n, kMediaTypeSound, kTrackByMediaType | kTrackEnabledOnly);
    if (track == nullptr) return noErr;
    FileReply derived = {};
    if (MakeDerivedFileSpec(&derived, kMovieSoundExtension.bytes, name, true) == 0) return kErrUserCanceled;
    if (OSErr status = ConvertMovieToFileGuarded(movie, track, &derived.spec, kFileTypeAiff, kKestelCreator,
                                                 kConvertReplaceExport, nullptr);
        status != noErr) {
      return status;
    }
    if (OSErr status = ImportAudioFile(&derived.spec, newTrackAtSelection, insertAtSelection, true, false, 0,
                                       SetUndoKindInsert);
        status != noErr) {
      return status;
    }
  }
}

}  // namespace

// A movie's music tracks hold QuickTime's own note events, which FFmpeg
// reads as no media: such a movie shows none, so only its sound tracks come
// in here.
OSErr ImportMovieFile(const FileSpec* spec, bool extractAudio, uint32_t options, bool newTrackAtSelection,
                      bool insertAtSelection, bool showErrors) {
  OSErr status = OpenSyncMovieFile(spec);
  if (status == noErr) status = AttachMovie();
  if (status != noErr) {
    DetachSyncMovie();
  } else {
    RebuildTrackNumberMap();
    if (extractAudio) status = ImportMovieSoundTracks(spec, newTrackAtSelection, insertAtSelection);
    // The sound now plays from the song's own files: the movie keeps its
    // picture alone, and a movie left with nothing is let go of.
    if (HasSyncMovie() && RemoveMovieTracksOfMediaType(kMediaTypeSound) == 0) DetachSyncMovie();
    if (HasSyncMovie()) gWindows.ShowMovieWindow();
  }
  if ((options & kMovieOptionModal) != 0) options |= kMovieOptionTemporaryFile;
  if ((options & kMovieOptionTemporaryFile) != 0) {
    // The file goes: a picture kept from it would name a deleted file in
    // the song's movie reference.
    if (HasSyncMovie()) DetachSyncMovie();
    uint8_t isNew = 1;
    const int32_t index = FindOpenAudioFile(spec, &isNew, kAnyOwner);
    AudioFileEntry* entry = isNew == 0 ? AudioFileEntryAt(index) : nullptr;
    if (entry != nullptr && entry->alias != 0) {
      TbHandleDispose(entry->alias);
      entry->alias = 0;
    }
    if (OSErr deleted = DeleteFileWithResFork(spec); status == noErr) status = deleted;
  }
  if (showErrors && status != noErr) ReportFileError(spec, status);
  return status;
}

OSErr ImportMovieFileForOpen(const FileSpec* spec) { return ImportMovieFile(spec, true, 0, false, false, false); }

void ImportAudioCommand() {
  static constexpr OSType kTypes[] = {FourCC("AIFF"), FourCC("AIFC"), FourCC("WAVE"), FourCC("caff")};
  FileReply reply = {};
  if (gUserInterface.ChooseFileToOpen(kTypes, int16_t(std::size(kTypes)), &reply, kImportAudioSlot) != noErr ||
      !reply.good) {
    return;
  }
  StopPlaybackForEdit(0);
  const OSErr status = ImportAudioFile(&reply.spec, false, false, false, true, 0, SetUndoKindInsert);
  if (status != noErr) ReportFileError(&reply.spec, status);
}
