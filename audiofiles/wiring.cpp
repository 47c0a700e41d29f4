// Every slot the audio files subsystem fills, by name.
#include "audiofiles/wiring.h"

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_purge.h"
#include "audiofiles/audio_positions.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/missing_files.h"
#include "audiofiles/movie_reference_files.h"
#include "audiofiles/overview_files.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/tempo_anchors.h"
#include "audiofiles/track_audio.h"
#include "audiofiles/track_audio_files.h"
#include "docs/media_folder.h"
#include "model/audiofiles_hooks.h"

// Stores this subsystem's functions in gAudioFilesHooks, so callers that go through that record
// reach them without including the headers above. A slot takes its function directly unless an
// argument has to be fixed, dropped or converted, which a small captureless lambda does. A call
// through a slot reaches these functions only after this has run; running it again stores the same
// values.
void WireAudioFiles() {
  gAudioFilesHooks.FindOpenAudioFile = FindOpenAudioFile;
  gAudioFilesHooks.AudioFileEntryCount = AudioFileEntryCount;
  gAudioFilesHooks.IsMovieAudioFileEntry = IsMovieAudioFileEntry;
  gAudioFilesHooks.PointAudioFileEntryAt = PointAudioFileEntryAt;
  gAudioFilesHooks.ClearAudioFileEntry = ClearAudioFileEntry;
  gAudioFilesHooks.CheckAudioFileEntry = CheckAudioFileEntry;
  // The document folder is looked up inside the lambda, at each call, so the references resolve
  // against the folder current then and not the one at wiring time.
  gAudioFilesHooks.ResolveMovieReferences = [] { ResolveMovieReferences(DocumentFolderPath().c_str()); };
  gAudioFilesHooks.RememberAudioFileSizes = RememberAudioFileSizes;
  gAudioFilesHooks.CheckAudioFileSizes = CheckAudioFileSizes;
  gAudioFilesHooks.IsCurrentTrackAudio = [] { return IsCurrentTrackAudio(nullptr); };
  gAudioFilesHooks.GetCurrentAudioData = GetCurrentAudioData;
  gAudioFilesHooks.LastAudioRegionEnd = LastAudioRegionEnd;
  // The slot's Handle is ignored: whatever the caller passes, SetAudioNodeFlags gets nullptr and
  // only the play flags go through.
  gAudioFilesHooks.SetAudioNodeFlags = [](Handle, uint8_t playFlags) { SetAudioNodeFlags(nullptr, playFlags); };
  gAudioFilesHooks.WriteAudioFileHeader = WriteHeaderForFormatRecord;
  // Waiting through this slot waits for the overview builder.
  gAudioFilesHooks.WaitForEngineIdle = WaitForOverviewBuilder;
  gAudioFilesHooks.SaveOverviewFiles = SaveOverviewFiles;
  gAudioFilesHooks.LoadOverviewFiles = LoadOverviewFiles;
  gAudioFilesHooks.IsOggFile = IsOggType;
  gAudioFilesHooks.IsFlacFile = IsFlacFile;
  gAudioFilesHooks.FormatSecondsHms = FormatSecondsHms;
  gAudioFilesHooks.PurgeAudioFileTable = PurgeAudioFileTable;
  gAudioFilesHooks.BuildAudioLinks = PrepareAudioLinksForSave;
  gAudioFilesHooks.RelocateAudioAfterTempoChange = RelocateAudioAfterTempoChange;
  gAudioFilesHooks.RetimeAudioTracks = RetimeAudioTracks;
  gAudioFilesHooks.UpdateAudioRegionTimes = UpdateAudioRegionTimes;
  gAudioFilesHooks.ReleaseIdleAudioData = ReleaseIdleAudioData;
  // The slot carries strip as a byte; any nonzero value becomes true.
  gAudioFilesHooks.MakeDerivedFileSpec = [](FileReply* reply, ConstStringPtr extension, ConstStringPtr source,
                                            uint8_t strip) { return MakeDerivedFileSpec(reply, extension, source, strip != 0); };
}
