// The movie services' files, tracks and media over FFmpeg. A movie file is
// any media file FFmpeg reads, or a movie reference of our own (written by
// TbMovieResourceAdd): a short text file naming a media file and the
// streams of it the movie keeps. A movie has one track per stream it keeps
// (sound 'soun', video 'vide', text 'text'); a track's media hands out its
// samples, for sound decoded into 16-bit little-endian frames ('sowt'), so
// that what a caller copies plays as it stands. User-interface thread.
//
// The reference file, line by line (UTF-8, '\n' ends each line):
//   KestelMovieReference 1
//   media <the media file's absolute path>
//   scale <the movie's time scale, units per second, above 0>
//   streams <count> <stream index> ...   (ascending, each below the file's stream count)
//   end
// Anything else, a line missing, or streams the media file does not hold
// as tracks (a sound file's cover picture is none), makes it damaged
// (kErrMovieReferenceDamaged). It is written whole under
// another name and put in place in one step.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

struct TbMovie;
struct TbTrack;
struct TbMedia;

// The movie's time scale until it is set: milliseconds.
constexpr int32_t kMovieTimeScale = 1000;

// Media types, and the characteristic of tracks that show a picture.
constexpr OSType kMediaTypeSound = FourCC("soun");
constexpr OSType kMediaTypeVideo = FourCC("vide");
constexpr OSType kMediaTypeMusic = FourCC("musi");
constexpr OSType kMediaTypeText = FourCC("text");
constexpr OSType kCharacteristicVisual = FourCC("eyes");
constexpr OSType kMediaHandlerMpeg = FourCC("MPEG");
// TbMovieTrackByType's flags: `type` names a media type or a
// characteristic; only enabled tracks count.
constexpr uint32_t kTrackByMediaType = 1;
constexpr uint32_t kTrackByCharacteristic = 2;
constexpr uint32_t kTrackEnabledOnly = 4;

// Permissions of TbMovieFileOpen.
constexpr int8_t kMoviePermissionRead = 1;
constexpr int8_t kMoviePermissionReadWrite = 3;

// The sample description of a sound track: the classic 36-byte sound
// description (version 0) and its version-2 form of 72 bytes, fields
// big-endian as stored in movies.
struct TbSoundDescriptionV0 {
  uint32_t descriptionSize;  // 36
  uint32_t dataFormat;       // 'sowt'
  uint32_t reserved1;
  uint16_t reserved2;
  uint16_t dataReferenceIndex;
  uint16_t version;  // 0
  uint16_t revision;
  uint32_t vendor;
  uint16_t channels;
  uint16_t sampleSize;      // bits
  int16_t compressionId;    // 0: not compressed
  uint16_t packetSize;
  uint32_t sampleRate;      // unsigned 16.16
};
static_assert(sizeof(TbSoundDescriptionV0) == 36, "a sound description is 36 bytes");
struct TbSoundDescriptionV2 {
  uint32_t descriptionSize;  // 72
  uint32_t dataFormat;       // 'lpcm'
  uint32_t reserved1;
  uint16_t reserved2;
  uint16_t dataReferenceIndex;
  uint16_t version;  // 2
  uint16_t revision;
  uint32_t vendor;
  uint16_t always3;
  uint16_t always16;
  int16_t alwaysMinus2;
  uint16_t always0;
  uint32_t always65536;
  uint32_t structureSize;  // 72
  uint64_t sampleRateBits;  // IEEE double
  uint32_t channels;
  uint32_t always7F000000;
  uint32_t bitsPerChannel;
  uint32_t formatFlags;
  uint32_t bytesPerPacket;
  uint32_t framesPerPacket;
};
static_assert(sizeof(TbSoundDescriptionV2) == 72, "a version-2 sound description is 72 bytes");
constexpr uint32_t kSoundDescriptionKindPlain = FourCC("mvny");
constexpr uint32_t kSoundDescriptionKindVersion2 = FourCC("mvv2");
constexpr uint32_t kSoundDescriptionWaveExtension = FourCC("wave");

// Opens the file for the movie services: kErrFileNotFound, kErrPermission
// and the like from the system. *fileRef names it until TbMovieFileClose.
OSErr TbMovieFileOpen(const FileSpec* spec, int16_t* fileRef, int8_t permission);
OSErr TbMovieFileClose(int16_t fileRef);
// Opens a movie file for TbMovieResourceAdd, with the creator and the type
// 'MooV', open for writing. A file it creates and no movie was written into
// is removed again by TbMovieFileClose; a file that was there keeps its
// bytes until a movie replaces them whole.
OSErr TbMovieFileCreate(const FileSpec* spec, OSType creator, uint32_t flags, int16_t* fileRef);
// The movie of an open movie file: kErrAudioStreamDamaged when FFmpeg reads
// no media file in it, kMsgMovieNothingUsable when it holds no stream a
// track is made of, kMsgNoConverter without FFmpeg, kErrMovieReferenceDamaged
// for a reference file that is damaged. `resourceId` may be null.
OSErr TbMovieFromFile(TbMovie** movie, int16_t fileRef, int16_t* resourceId);
// Writes the movie, as a reference to its media file and the tracks it
// keeps, into the file TbMovieFileCreate made.
OSErr TbMovieResourceAdd(TbMovie* movie, int16_t fileRef, int16_t* resourceId);
void TbMovieDispose(TbMovie* movie);
// The status of the last movie service called.
OSErr TbMovieLastError();

// The reference the movie's conversions report their progress with (a
// message number, 0, or a destination FileSpec's address); 0 at first.
void TbMovieProgressProcSet(TbMovie* movie, intptr_t reference);
intptr_t TbMovieProgressReference(const TbMovie* movie);

// The media file the movie's tracks come from.
const char* TbMoviePath(const TbMovie* movie);
int32_t TbMovieTimeScale(const TbMovie* movie);
void TbMovieTimeScaleSet(TbMovie* movie, int32_t scale);
int32_t TbMovieTrackCount(const TbMovie* movie);
// The index-th (from 1) track of the type; null when there are fewer.
TbTrack* TbMovieTrackByType(TbMovie* movie, int32_t index, OSType type, uint32_t flags);
// Takes the track out of the movie (it is freed).
void TbMovieTrackDispose(TbTrack* track);
// The track's length in its movie's time units.
int64_t TbTrackDuration(const TbTrack* track);
OSType TbTrackMediaType(const TbTrack* track);
OSType TbTrackMediaHandler(const TbTrack* track);
TbMedia* TbTrackMediaGet(TbTrack* track);
int32_t TbMediaTimeScale(const TbMedia* media);
int32_t TbMediaSampleCount(const TbMedia* media);
// Fills `description` (resized) with the media's index-th sample
// description (only 1 exists): a TbSoundDescriptionV0 for sound;
// kErrParam for other media.
OSErr TbMediaSampleDescriptionGet(TbMedia* media, int32_t index, Handle description);
// Copies the sound's samples from `time` (in the media's units) into
// `data` (resized): at most byteLimit bytes (0: the decoder's next
// portion). *sampleTime is where they begin, *bytes their size, *duration
// and *count their frames. kErrMediaBufferTooSmall when the limit holds
// no frame, kErrMediaPastEnd at or past the end, kErrAudioStreamDamaged
// when the stream does not decode.
OSErr TbMediaSampleGet(TbMedia* media, Handle data, int32_t byteLimit, int64_t time, int64_t* sampleTime,
                       int32_t* bytes, int64_t* duration, int32_t* count);
// Converts a sound description from `from` to `to` kind: 'mvny' to 'mvv2'
// makes a new block of the version-2 form in *out.
OSErr TbSoundDescriptionConvert(uint32_t from, uint32_t to, Handle description, Handle* out);
// The description's extension of the id: kErrResNotFound, as the samples
// handed out are never compressed and carry none.
OSErr TbSoundDescriptionExtensionGet(Handle description, uint32_t id, Handle* out);
