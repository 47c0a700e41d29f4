// What the song model, the document and the transport need of the audio
// files subsystem: a track's audio data, its regions keeping their place in
// time when the tempo map changes, upkeep of the document's audio file table,
// the overviews and links a save writes, the files a bundle brings, and the
// jukebox's players. That subsystem lives above the MIDI layer, so
// they reach it through this record, which it fills at start-up. Until then
// the defaults answer (see model/standin_audiofiles.cpp).
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

// The reply a file dialog fills (core/ui_hooks.h).
struct FileReply;

constexpr int32_t kEncoderPathBytes = 260;  // the MP3 encoder library's path buffer

// The MP3 encoder settings record (591 bytes): the encoder library's path
// (kEncoderPathBytes), then the encoder's configuration, each field a
// little-endian 32-bit value at its offset: the configuration kind (0 until
// the defaults are set), the layout's version and size, the resample rate,
// the channel mode, the bit rate in kbit/s, the quality preset, the MPEG
// version, the original flag, two variable-rate flags (the first asks for
// the VBR header, the second makes the rate variable), the average bit
// rate in bit/s, the variable-rate mode and the no-bit-reservoir flag;
// beside them the highest bit rate a variable rate may reach (kbit/s, 0:
// the encoder's highest) and the quality of a variable rate (0 best, 9
// smallest). The Ogg Vorbis export takes its quality from the same bit
// rate.
constexpr int32_t kMp3SettingsBytes = 591;
constexpr int32_t kMp3ConfigKindAt = 260, kMp3LayoutVersionAt = 264, kMp3LayoutSizeAt = 268, kMp3ResampleRateAt = 276,
                  kMp3ModeAt = 280, kMp3BitRateAt = 284, kMp3MaxKilobitsAt = 288, kMp3PresetAt = 292,
                  kMp3MpegVersionAt = 296, kMp3OriginalFlagAt = 320, kMp3ConstantFlagAt = 324,
                  kMp3ConstantFlag2At = 328, kMp3VbrQualityAt = 332, kMp3MaxBitRateAt = 336, kMp3VbrModeAt = 340,
                  kMp3NoReservoirAt = 344;
static_assert(kMp3NoReservoirAt + 4 <= kMp3SettingsBytes);
using Mp3EncoderSettings = uint8_t[kMp3SettingsBytes];

struct AudioFilesHooks {
  // Hands a track's play flags to the audio node of its audio data.
  void (*SetAudioNodeFlags)(Handle audioData, uint8_t playFlags);
  // True when the current track is audio (kind 1) and its audio data has a
  // region table.
  bool (*IsCurrentTrackAudio)();
  // The current track's audio data when it has a region table, else 0.
  Handle (*GetCurrentAudioData)();
  // The ticks of the track's audio regions up to the last one shown (and
  // their end in samples).
  int32_t (*LastAudioRegionEnd)(Handle audioData, int64_t* samples);
  // As play is prepared: frees the current track's audio data when it holds
  // no regions, rack or active automation.
  void (*ReleaseIdleAudioData)();

  // Every track's audio regions follow a tempo change.
  void (*RetimeAudioTracks)();
  // Re-places the audio regions after a change of tempo or time base.
  void (*UpdateAudioRegionTimes)(bool tempoChanged);
  // Before the tempo map changes: lets audio regions and automation keep
  // their place in time; true when something moved.
  bool (*RelocateAudioAfterTempoChange)();

  // The audio file table's entry for the file: its index with *isNew 0, or,
  // when no entry has the file, the last entry without a file reference (-1
  // when none) with *isNew 1.
  int32_t (*FindOpenAudioFile)(const FileSpec* spec, uint8_t* isNew, int64_t owner);
  // Releases the entries of the audio file table that no region uses any
  // more.
  void (*PurgeAudioFileTable)();
  // Returns once the audio engine no longer reads the audio files.
  void (*WaitForEngineIdle)();
  // The number of entries of the table; true when an entry belongs to a
  // movie rather than an audio file; pointing an entry at a file (marked
  // resolved); dropping an entry's file (left unresolved).
  int32_t (*AudioFileEntryCount)();
  bool (*IsMovieAudioFileEntry)(int32_t index);
  OSErr (*PointAudioFileEntryAt)(int32_t index, const FileSpec* spec);
  void (*ClearAudioFileEntry)(int32_t index);
  // After a document's links were read: finds, opens and checks the file of
  // one audio entry; sets *changed when the link had to change or broke.
  // *answers carries the missing-file answer the user gave for every
  // further file of the same document (0 while none was given).
  OSErr (*CheckAudioFileEntry)(int32_t index, bool* changed, uint8_t* answers);
  // After the entries were checked: the song's movie comes back from the
  // movie file its entry names.
  void (*ResolveMovieReferences)();
  // As the program goes to the background: notes the sizes of the table's
  // open files; as it comes back: warns when one of them was changed.
  void (*RememberAudioFileSizes)();
  void (*CheckAudioFileSizes)();

  // A spec for a new file in the media folder, named after `source` (its
  // extension stripped when `strip`) plus `extension`, under a name not yet
  // taken. The reply's good byte.
  uint8_t (*MakeDerivedFileSpec)(FileReply* reply, ConstStringPtr extension, ConstStringPtr source, uint8_t strip);
  // Writes the header of a new AIFF (or CAF) file for `dataBytes` bytes of
  // samples in the 28-byte format record; the samples follow it.
  OSErr (*WriteAudioFileHeader)(NativeFile file, const uint8_t* format, uint32_t dataBytes, uint8_t caf);

  // A save writes the overview files of the song's audio tracks beside the
  // document it is saved as (and deletes that document's stale ones), and
  // prepares the audio file table that the writer stores as the links
  // block; a read takes the overviews back from their files.
  void (*SaveOverviewFiles)(const FileSpec* document);
  void (*BuildAudioLinks)();
  void (*LoadOverviewFiles)();

  // Stops the jukebox's players when they run and refreshes its window.
  void (*StopJukeboxAndRefresh)();
  // Stops the players of the mask (255 all).
  void (*StopJukeboxPlayers)(uint8_t mask, int32_t flag);

  // What the audio readers recognise: a file whose contents are FLAC, and a
  // file type that the Ogg reader takes.
  bool (*IsFlacFile)(const FileSpec* spec);
  bool (*IsOggFile)(OSType type);
  // Appends a number of seconds as hours, minutes and seconds separated by
  // colons, minutes and seconds with two digits each ("1:02:03"); the
  // progress window's time texts. Flags 0 give that plain form.
  void (*FormatSecondsHms)(StringPtr out, double seconds, int16_t flags);
  // The name the jukebox gives a temporary file of that name; false when it
  // gives none (the name is used as it is).
  bool (*MapJukeboxTempName)(ConstStringPtr name, Str255 out);
  // Writes the ID3 tags the preferences ask for into an MP3 file the
  // export has just written.
  OSErr (*TagExportedFile)(const FileSpec* spec);

  // The path of the MP3 encoder library (kEncoderPathBytes, NUL-terminated), which
  // the Preferences dialog shows and replaces with the library chosen.
  char* (*GetMp3EncoderPath)();
  // The MP3 encoder settings record (kMp3SettingsBytes), with the
  // encoder's defaults when the user set none.
  uint8_t* (*GetMp3EncoderSettings)();
  // A jukebox command with its argument (the Preferences dialog's sleep
  // timer toggle is command 41 with 17).
  void (*HandleJukeboxCommand)(int32_t command, int32_t argument);
  // The outputs table was read again: the jukebox takes the output now at
  // its place in the table.
  void (*SelectJukeboxOutputByIndex)();
};
extern AudioFilesHooks gAudioFilesHooks;
