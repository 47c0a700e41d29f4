// STAND-IN(audiofiles): the audio files subsystem's defaults until it fills
// gAudioFilesHooks at start-up. They answer as if audio data carried no region
// tables or nodes: no track is an audio track with regions or ends with audio,
// audio data cannot be inspected and so is always kept, no region follows a
// tempo change, the audio file table is empty and no engine reads it, so a
// bundle brings its song and no media (files that nothing can describe are
// refused rather than written wrongly), a save has no overviews to write (nor
// a read any to take back) and its links need no preparing, no jukebox player
// ever runs, and a FLAC file is known by its stream marker and an Ogg file by
// its two file types. Times are
// formatted as the subsystem will format them, since the progress window shows
// them already.
#include "core/hook_slots.h"
#include "model/audiofiles_hooks.h"

#include <cstdio>
#include <cstring>

#include "core/ui_hooks.h"

namespace {

void SetAudioNodeFlagsStandIn(Handle, uint8_t) {}
bool IsCurrentTrackAudioStandIn() { return false; }
Handle GetCurrentAudioDataStandIn() { return 0; }
int32_t LastAudioRegionEndStandIn(Handle, int64_t* samples) {
  *samples = 0;
  return 0;
}
void ReleaseIdleAudioDataStandIn() {}

void RetimeAudioTracksStandIn() {}
void UpdateAudioRegionTimesStandIn(bool) {}
bool RelocateAudioAfterTempoChangeStandIn() { return false; }

// The table stays empty: no file is open and there is no free entry.
int32_t FindOpenAudioFileStandIn(const FileSpec*, uint8_t* isNew, int64_t) {
  *isNew = 1;
  return -1;
}

void PurgeAudioFileTableStandIn() {}
void WaitForEngineIdleStandIn() {}
int32_t AudioFileEntryCountStandIn() { return 0; }
bool IsMovieAudioFileEntryStandIn(int32_t) { return false; }
OSErr PointAudioFileEntryAtStandIn(int32_t, const FileSpec*) { return kErrUnimplemented; }
void ClearAudioFileEntryStandIn(int32_t) {}
// Nothing opens files yet: every entry read stays closed.
OSErr CheckAudioFileEntryStandIn(int32_t, bool*, uint8_t*) { return noErr; }
void ResolveMovieReferencesStandIn() {}
// With no file open there is no size to watch.
void RememberAudioFileSizesStandIn() {}
void CheckAudioFileSizesStandIn() {}

uint8_t MakeDerivedFileSpecStandIn(FileReply* reply, ConstStringPtr, ConstStringPtr, uint8_t) {
  reply->good = 0;
  return 0;
}
OSErr WriteAudioFileHeaderStandIn(NativeFile, const uint8_t*, uint32_t, uint8_t) { return kErrUnimplemented; }

void SaveOverviewFilesStandIn(const FileSpec*) {}
void LoadOverviewFilesStandIn() {}
void BuildAudioLinksStandIn() {}

void StopJukeboxAndRefreshStandIn() {}
void StopJukeboxPlayersStandIn(uint8_t, int32_t) {}

// A FLAC stream opens with its marker, whatever the file is called.
bool IsFlacFileStandIn(const FileSpec* spec) {
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(SpecPath(spec).c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                     &file) != noErr) {
    return false;
  }
  char marker[4] = {};
  int32_t got = 0;
  const bool flac = NativeFileRead(file, marker, 4, &got) == noErr && std::memcmp(marker, "fLaC", 4) == 0;
  NativeFileClose(file);
  return flac;
}
bool IsOggFileStandIn(OSType type) { return type == FourCC("OggV") || type == FourCC("OGG "); }

// No jukebox maps names yet.
bool MapJukeboxTempNameStandIn(ConstStringPtr, Str255) { return false; }
// No tags: the exported file stays as the encoder wrote it.
OSErr TagExportedFileStandIn(const FileSpec*) { return noErr; }

void FormatSecondsHmsStandIn(StringPtr out, double seconds, int16_t) {
  const int64_t whole = seconds > 0 ? int64_t(seconds) : 0;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(whole / 3600),
                                   int(whole / 60 % 60), int(whole % 60));
  const int room = 255 - out[0];
  const int taken = length < room ? length : room;
  std::memcpy(out + 1 + out[0], text, size_t(taken));
  out[0] = uint8_t(out[0] + taken);
}

// The encoder's path lives where the subsystem will keep it, so that the
// Preferences dialog can show and change it already.
char* GetMp3EncoderPathStandIn() {
  static char path[260] = {};
  return path;
}
// Empty settings: the exports take their own default bit rate for 0.
uint8_t* GetMp3EncoderSettingsStandIn() {
  static Mp3EncoderSettings settings = {};
  return settings;
}
void HandleJukeboxCommandStandIn(int32_t, int32_t) {}
void SelectJukeboxOutputByIndexStandIn() {}

constexpr auto kAudioFilesSlots = [](auto&& slot) {
  slot("SetAudioNodeFlags", &AudioFilesHooks::SetAudioNodeFlags, SetAudioNodeFlagsStandIn);
  slot("IsCurrentTrackAudio", &AudioFilesHooks::IsCurrentTrackAudio, IsCurrentTrackAudioStandIn);
  slot("GetCurrentAudioData", &AudioFilesHooks::GetCurrentAudioData, GetCurrentAudioDataStandIn);
  slot("LastAudioRegionEnd", &AudioFilesHooks::LastAudioRegionEnd, LastAudioRegionEndStandIn);
  slot("ReleaseIdleAudioData", &AudioFilesHooks::ReleaseIdleAudioData, ReleaseIdleAudioDataStandIn);
  slot("RetimeAudioTracks", &AudioFilesHooks::RetimeAudioTracks, RetimeAudioTracksStandIn);
  slot("UpdateAudioRegionTimes", &AudioFilesHooks::UpdateAudioRegionTimes, UpdateAudioRegionTimesStandIn);
  slot("RelocateAudioAfterTempoChange", &AudioFilesHooks::RelocateAudioAfterTempoChange, RelocateAudioAfterTempoChangeStandIn);
  slot("FindOpenAudioFile", &AudioFilesHooks::FindOpenAudioFile, FindOpenAudioFileStandIn);
  slot("PurgeAudioFileTable", &AudioFilesHooks::PurgeAudioFileTable, PurgeAudioFileTableStandIn);
  slot("WaitForEngineIdle", &AudioFilesHooks::WaitForEngineIdle, WaitForEngineIdleStandIn);
  slot("AudioFileEntryCount", &AudioFilesHooks::AudioFileEntryCount, AudioFileEntryCountStandIn);
  slot("IsMovieAudioFileEntry", &AudioFilesHooks::IsMovieAudioFileEntry, IsMovieAudioFileEntryStandIn);
  slot("PointAudioFileEntryAt", &AudioFilesHooks::PointAudioFileEntryAt, PointAudioFileEntryAtStandIn);
  slot("ClearAudioFileEntry", &AudioFilesHooks::ClearAudioFileEntry, ClearAudioFileEntryStandIn);
  slot("CheckAudioFileEntry", &AudioFilesHooks::CheckAudioFileEntry, CheckAudioFileEntryStandIn);
  slot("ResolveMovieReferences", &AudioFilesHooks::ResolveMovieReferences, ResolveMovieReferencesStandIn);
  slot("RememberAudioFileSizes", &AudioFilesHooks::RememberAudioFileSizes, RememberAudioFileSizesStandIn);
  slot("CheckAudioFileSizes", &AudioFilesHooks::CheckAudioFileSizes, CheckAudioFileSizesStandIn);
  slot("MakeDerivedFileSpec", &AudioFilesHooks::MakeDerivedFileSpec, MakeDerivedFileSpecStandIn);
  slot("WriteAudioFileHeader", &AudioFilesHooks::WriteAudioFileHeader, WriteAudioFileHeaderStandIn);
  slot("SaveOverviewFiles", &AudioFilesHooks::SaveOverviewFiles, SaveOverviewFilesStandIn);
  slot("BuildAudioLinks", &AudioFilesHooks::BuildAudioLinks, BuildAudioLinksStandIn);
  slot("LoadOverviewFiles", &AudioFilesHooks::LoadOverviewFiles, LoadOverviewFilesStandIn);
  slot("StopJukeboxAndRefresh", &AudioFilesHooks::StopJukeboxAndRefresh, StopJukeboxAndRefreshStandIn);
  slot("StopJukeboxPlayers", &AudioFilesHooks::StopJukeboxPlayers, StopJukeboxPlayersStandIn);
  slot("IsFlacFile", &AudioFilesHooks::IsFlacFile, IsFlacFileStandIn);
  slot("IsOggFile", &AudioFilesHooks::IsOggFile, IsOggFileStandIn);
  slot("FormatSecondsHms", &AudioFilesHooks::FormatSecondsHms, FormatSecondsHmsStandIn);
  slot("MapJukeboxTempName", &AudioFilesHooks::MapJukeboxTempName, MapJukeboxTempNameStandIn);
  slot("TagExportedFile", &AudioFilesHooks::TagExportedFile, TagExportedFileStandIn);
  slot("GetMp3EncoderPath", &AudioFilesHooks::GetMp3EncoderPath, GetMp3EncoderPathStandIn);
  slot("GetMp3EncoderSettings", &AudioFilesHooks::GetMp3EncoderSettings, GetMp3EncoderSettingsStandIn);
  slot("HandleJukeboxCommand", &AudioFilesHooks::HandleJukeboxCommand, HandleJukeboxCommandStandIn);
  slot("SelectJukeboxOutputByIndex", &AudioFilesHooks::SelectJukeboxOutputByIndex, SelectJukeboxOutputByIndexStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(AudioFilesHooks, gAudioFilesHooks, kAudioFilesSlots);
