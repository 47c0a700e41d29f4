/*
 * Opens media files as movies through FFmpeg, reads their sound as 16-bit frames, and saves a
 * movie as a small text reference to its media file. An open file is a number in a shared table of
 * paths: TbMovieFromFile probes that path and builds tracks that point back to their movie, and
 * TbMovieResourceAdd writes out the tracks still left. A movie keeps its own path, so it does not
 * depend on the file number once made. The status of the last service is shared by all movies.
 */
#include "platform/movie_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/ffmpeg_calls.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/movie_record.h"

namespace {

constexpr char kReferenceMagic[] = "KestelMovieReference 1";
// A reference is a few lines: a file much longer is none.
constexpr std::streamoff kLongestReference = 64 * 1024;
// Without a byte limit, a fetch gives about this many seconds of sound.
constexpr int32_t kUnlimitedFetchDivisor = 10;
constexpr int16_t kSampleBits = 16;
// Fraction bits of the 16.16 rate field: 44100 Hz is stored as 44100 << 16, or 0xAC440000.
constexpr int kFixedShift = 16;

// An entry holds no system file handle: each service that needs the bytes opens the path anew.
struct OpenMovieFile {
  std::string path;
  int8_t permission = 0;
  OSType creator = 0;
  // Made empty by TbMovieFileCreate and not yet given a movie: it goes
  // again at close, so that a failed write leaves no empty file behind.
  bool placeholder = false;
};

std::map<int16_t, OpenMovieFile> gOpenMovieFiles;
int16_t gLastFileRef = 0;
OSErr gMovieLastError = noErr;

// Records the status on its way out. Every return of a status-giving service must go through here,
// or TbMovieLastError would report an earlier call; the plain getters leave the recorded status
// alone.
OSErr Result(OSErr status) {
  gMovieLastError = status;
  return status;
}

// Counts upward, starts again at 1 after 32767 and skips numbers still open: with 1 and 2 open and
// 32767 given last, the next is 3. The result is never 0, which the open calls leave in *fileRef
// on failure.
int16_t NextFileRef() {
  do {
    gLastFileRef = int16_t(gLastFileRef == INT16_MAX ? 1 : gLastFileRef + 1);
  } while (gOpenMovieFiles.count(gLastFileRef) != 0);
  return gLastFileRef;
}

// What a reference file names: the media file, the time scale and the
// streams kept.
struct Reference {
  std::string media;
  int32_t scale = 0;
  std::vector<int32_t> streams;
};

// A reference file read whole into *out (*isReference set); noErr with
// *isReference clear for a media file; a status for a damaged reference.
OSErr ReadReference(const std::string& path, Reference* out, bool* isReference) {
  *isReference = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kErrFileNotFound;
  // Only the magic's bytes are read first: a movie is a large binary whose
  // first line may run on for its whole length.
  const size_t magicLength = std::strlen(kReferenceMagic);
  // One byte more than the magic, for the line end behind it: a file whose first line only begins
  // with the magic, say with a 2 after it, is left to FFmpeg as a media file.
  std::string line(magicLength + 1, '\0');
  in.read(&line[0], std::streamsize(line.size()));
  if (in.gcount() != std::streamsize(line.size()) || line.compare(0, magicLength, kReferenceMagic) != 0 ||
      line[magicLength] != '\n')
    return noErr;
  in.clear();
  *isReference = true;
  in.seekg(0, std::ios::end);
  if (in.tellg() > kLongestReference) return kErrMovieReferenceDamaged;
  in.seekg(0);
  std::getline(in, line);
  bool haveMedia = false, haveScale = false, haveStreams = false, ended = false;
  // The fields may stand in any order, but each only once: a second one misses its branch because
  // its flag is set, and ends in the damaged case like an unknown key or an empty line. A file cut
  // short lacks its end line and fails after the loop.
  while (std::getline(in, line)) {
    if (ended) return kErrMovieReferenceDamaged;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "media" && !haveMedia && !value.empty() && value[0] == '/') {
      out->media = value;
      haveMedia = true;
    } else if (key == "scale" && !haveScale) {
      std::istringstream words(value);
      // The number must fill the rest of the line: "1000" passes, "1000 x" is refused.
      if (!(words >> out->scale) || out->scale <= 0 || !(words >> std::ws).eof()) return kErrMovieReferenceDamaged;
      haveScale = true;
    } else if (key == "streams" && !haveStreams) {
      std::istringstream words(value);
      int32_t count = -1;
      if (!(words >> count) || count < 1 || count > 1024) return kErrMovieReferenceDamaged;
      for (int32_t i = 0; i < count; ++i) {
        int32_t stream = -1;
        // Strictly rising numbers rule out duplicates: "3 0 2 5" is kept, "2 1 1" is refused.
        // Whether the media file has these streams is checked later by ProbeMovie.
        if (!(words >> stream) || stream < 0 || (!out->streams.empty() && stream <= out->streams.back()))
          return kErrMovieReferenceDamaged;
        out->streams.push_back(stream);
      }
      if (!(words >> std::ws).eof()) return kErrMovieReferenceDamaged;
      haveStreams = true;
    } else if (key == "end" && value.empty()) {
      ended = true;
    } else {
      return kErrMovieReferenceDamaged;
    }
  }
  return haveMedia && haveScale && haveStreams && ended ? noErr : kErrMovieReferenceDamaged;
}

OSType MediaTypeOf(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_AUDIO: return kMediaTypeSound;
    case AVMEDIA_TYPE_VIDEO: return kMediaTypeVideo;
    case AVMEDIA_TYPE_SUBTITLE: return kMediaTypeText;
    default: return 0;
  }
}

// Turns a count of `base` units into seconds: 90000 units of 1/45000 are 2.0. A zero denominator,
// as a frame rate never filled in may have, yields 0 instead of a division by zero.
double Seconds(int64_t value, AVRational base) {
  return base.den != 0 ? double(value) * double(base.num) / double(base.den) : 0.0;
}

// The movie's tracks from the media file's streams: those of `kept`, or
// every stream a track is made of. A stream FFmpeg has no media type for
// (a QuickTime music track among them: no FFmpeg decoder reads its note
// events) gives no track.
OSErr ProbeMovie(TbMovie* movie, const std::vector<int32_t>* kept) {
  if (Ffmpeg() == nullptr) return kMsgNoConverter;
  AVFormatContext* format = nullptr;
  if (Ffmpeg()->avformat_open_input(&format, movie->path.c_str(), nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&format, [](AVFormatContext** f) {
    Ffmpeg()->avformat_close_input(f);
  });
  if (Ffmpeg()->avformat_find_stream_info(format, nullptr) < 0) return kErrAudioStreamDamaged;
  const bool mpegSystem = format->iformat != nullptr && std::strcmp(format->iformat->name, "mpeg") == 0;
  const double fileSeconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
  // A cover picture of a sound file is no picture track.
  auto isTrack = [format](unsigned i) {
    const AVStream* stream = format->streams[i];
    return MediaTypeOf(stream->codecpar->codec_type) != 0 && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
  };
  // A reference naming a stream that makes no track would lose it unseen.
  if (kept != nullptr) {
    for (int32_t stream : *kept) {
      if (stream >= int32_t(format->nb_streams) || !isTrack(unsigned(stream))) return kErrMovieReferenceDamaged;
    }
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (!isTrack(i)) continue;
    const AVStream* stream = format->streams[i];
    const OSType type = MediaTypeOf(stream->codecpar->codec_type);
    if (kept != nullptr && std::find(kept->begin(), kept->end(), int32_t(i)) == kept->end()) continue;
    // Each track is a heap block of its own, so pointers to it and to its media stay good while
    // the movie's vector grows or loses other tracks.
    auto track = std::make_unique<TbTrack>();
    track->movie = movie;
    track->stream = int32_t(i);
    track->mediaType = type;
    track->handler = mpegSystem ? kMediaHandlerMpeg : type;
    track->seconds = stream->duration > 0 ? Seconds(stream->duration, stream->time_base) : fileSeconds;
    TbMedia& media = track->media;
    media.track = track.get();
    if (type == kMediaTypeSound) {
      media.rate = stream->codecpar->sample_rate;
      media.channels = int16_t(stream->codecpar->ch_layout.nb_channels == 1 ? 1 : 2);
      media.timeScale = media.rate;
      // The media's unit is one frame, so 2.5 seconds at 44100 Hz are 110250 samples. The figure
      // may be an estimate, and TbMediaSampleGet does not stop at it.
      media.sampleCount = std::llround(track->seconds * media.rate);
      // The first sound track with a known rate speaks for the whole movie. Its frames count as
      // stated only if the stream has a length of its own, since the file's length may come from
      // another stream.
      if (movie->rate == 0 && media.rate > 0) {
        movie->rate = media.rate;
        movie->channels = media.channels;
        movie->statedFrames = stream->duration > 0 ? media.sampleCount : 0;
      }
    } else {
      // Whole units per second only: a time base of 1/90000 gives 90000, while 1001/30000 has no
      // such number and falls back to 1000.
      media.timeScale = stream->time_base.num == 1 && stream->time_base.den > 0 ? stream->time_base.den
                                                                                 : kMovieTimeScale;
      // The rate's denominator is passed as the time base's to get frames per second: 30000/1001
      // becomes 30000 * 1 / 1001, about 29.97.
      const double rate = Seconds(stream->avg_frame_rate.num, AVRational{1, stream->avg_frame_rate.den});
      media.sampleCount = stream->nb_frames > 0 ? stream->nb_frames : std::llround(track->seconds * rate);
    }
    movie->tracks.push_back(std::move(track));
  }
  return movie->tracks.empty() ? kMsgMovieNothingUsable : noErr;
}

bool IsSound(const TbMedia* media) {
  return media != nullptr && media->track != nullptr && media->track->mediaType == kMediaTypeSound;
}

}  // namespace

OSErr TbMovieFileOpen(const FileSpec* spec, int16_t* fileRef, int8_t permission) {
  *fileRef = 0;
  if (spec == nullptr || (permission != kMoviePermissionRead && permission != kMoviePermissionReadWrite))
    return Result(kErrParam);
  const std::string path = SpecPath(spec);
  if (access(path.c_str(), permission == kMoviePermissionRead ? R_OK : R_OK | W_OK) != 0)
    return Result(StatusFromErrno(errno));
  FileInfo info = {};
  if (OSErr status = TbFileInfoGet(spec, &info); status != noErr) return Result(status);
  // A folder passes the access test too, so it is refused here.
  if (info.folder) return Result(kErrNotRegularFile);
  *fileRef = NextFileRef();
  gOpenMovieFiles[*fileRef] = OpenMovieFile{path, permission, 0};
  return Result(noErr);
}

OSErr TbMovieFileClose(int16_t fileRef) {
  const auto open = gOpenMovieFiles.find(fileRef);
  if (open == gOpenMovieFiles.end()) return Result(kErrRefNum);
  if (open->second.placeholder) NativeFileDelete(open->second.path.c_str());
  gOpenMovieFiles.erase(open);
  return Result(noErr);
}

// An existing file keeps its bytes and only gets the type and creator; a missing one is made empty
// to hold the name. The placeholder flag carries this difference to TbMovieFileClose.
OSErr TbMovieFileCreate(const FileSpec* spec, OSType creator, uint32_t, int16_t* fileRef) {
  *fileRef = 0;
  if (spec == nullptr) return Result(kErrParam);
  const std::string path = SpecPath(spec);
  // The name is taken now; the movie's content comes whole with
  // TbMovieResourceAdd.
  bool placeholder = false;
  if (NativeFileExists(path.c_str()) != noErr) {
    NativeFile file = kNoNativeFile;
    if (OSErr status = NativeFileOpen(path.c_str(), FileAccess::Write, FileShare::Read, FileDisposition::CreateNew, &file);
        status != noErr) {
      return Result(status);
    }
    NativeFileClose(file);
    placeholder = true;
  }
  FileSetTypeCreator(path.c_str(), FourCC("MooV"), creator);
  *fileRef = NextFileRef();
  gOpenMovieFiles[*fileRef] = OpenMovieFile{path, kMoviePermissionReadWrite, creator, placeholder};
  return Result(noErr);
}

// Reads the reference if there is one, then probes the media file it names. A reference to another
// reference is not followed, as the named path goes straight to FFmpeg. *movie is set only on full
// success and then belongs to the caller, who frees it with TbMovieDispose.
OSErr TbMovieFromFile(TbMovie** movie, int16_t fileRef, int16_t* resourceId) {
  *movie = nullptr;
  if (resourceId != nullptr) *resourceId = 0;
  const auto open = gOpenMovieFiles.find(fileRef);
  if (open == gOpenMovieFiles.end()) return Result(kErrRefNum);
  Reference reference;
  bool isReference = false;
  if (OSErr status = ReadReference(open->second.path, &reference, &isReference); status != noErr)
    return Result(status);
  auto made = std::make_unique<TbMovie>();
  made->path = isReference ? reference.media : open->second.path;
  made->timeScale = isReference ? reference.scale : kMovieTimeScale;
  if (isReference && access(made->path.c_str(), R_OK) != 0) return Result(StatusFromErrno(errno));
  if (OSErr status = ProbeMovie(made.get(), isReference ? &reference.streams : nullptr); status != noErr)
    return Result(status);
  *movie = made.release();
  return Result(noErr);
}

// Saves by way of a temporary file that is written, flushed, closed and only then put in the
// target's place, so that a failure before that last step leaves the old file as it was.
OSErr TbMovieResourceAdd(TbMovie* movie, int16_t fileRef, int16_t* resourceId) {
  if (resourceId != nullptr) *resourceId = 0;
  const auto open = gOpenMovieFiles.find(fileRef);
  if (movie == nullptr || open == gOpenMovieFiles.end()) return Result(kErrParam);
  if (open->second.permission != kMoviePermissionReadWrite) return Result(kErrPermission);
  // A path that would break the line it stands on cannot be written.
  if (movie->path.find('\n') != std::string::npos || movie->path.empty() || movie->path[0] != '/' ||
      movie->tracks.empty()) {
    return Result(kErrParam);
  }
  std::ostringstream text;
  text << kReferenceMagic << "\nmedia " << movie->path << "\nscale " << movie->timeScale << "\nstreams "
       << movie->tracks.size();
  // ProbeMovie adds tracks in stream order and removing one keeps the order of the rest, so the
  // list rises as ReadReference demands.
  for (const auto& track : movie->tracks) text << ' ' << track->stream;
  text << "\nend\n";
  const std::string& path = open->second.path;
  // The process number keeps two running copies of the program from writing to the same temporary
  // file.
  const std::string unfinished = path + ".kestel-" + std::to_string(getpid()) + ".tmp";
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(unfinished.c_str(), FileAccess::Write, FileShare::None, FileDisposition::CreateAlways, &file);
  if (status == noErr) {
    const std::string bytes = text.str();
    status = NativeFileWriteAll(file, bytes.data(), int64_t(bytes.size()));
    if (status == noErr) status = NativeFileFlush(file);
    // Closed whatever happened before, but its status counts only when the earlier steps went
    // well, so the first failure is the one reported.
    if (OSErr closed = NativeFileClose(file); status == noErr) status = closed;
  }
  if (status == noErr) status = NativeFileReplace(unfinished.c_str(), path.c_str());
  if (status != noErr) {
    NativeFileDelete(unfinished.c_str());
    return Result(status);
  }
  // The file now in place is a new one, so it needs the type and creator again.
  FileSetTypeCreator(path.c_str(), FourCC("MooV"), open->second.creator);
  open->second.placeholder = false;
  return Result(noErr);
}

void TbMovieDispose(TbMovie* movie) { delete movie; }

OSErr TbMovieLastError() { return gMovieLastError; }

void TbMovieProgressProcSet(TbMovie* movie, intptr_t reference) {
  if (movie != nullptr) movie->progressReference = reference;
}

intptr_t TbMovieProgressReference(const TbMovie* movie) { return movie != nullptr ? movie->progressReference : 0; }

const char* TbMoviePath(const TbMovie* movie) { return movie != nullptr ? movie->path.c_str() : ""; }

int32_t TbMovieTimeScale(const TbMovie* movie) { return movie != nullptr ? movie->timeScale : 0; }

void TbMovieTimeScaleSet(TbMovie* movie, int32_t scale) {
  if (movie != nullptr && scale > 0) movie->timeScale = scale;
}

int32_t TbMovieTrackCount(const TbMovie* movie) { return movie != nullptr ? int32_t(movie->tracks.size()) : 0; }

// The index counts matching tracks only, from 1: in a movie of video, sound, sound, index 2 of
// 'soun' is the third track. Without the characteristic flag the type is taken as a media type,
// whether or not kTrackByMediaType is set. The visual characteristic is the only one that matches,
// and only for video tracks.
TbTrack* TbMovieTrackByType(TbMovie* movie, int32_t index, OSType type, uint32_t flags) {
  if (movie == nullptr || index < 1) return nullptr;
  int32_t seen = 0;
  for (const auto& track : movie->tracks) {
    if ((flags & kTrackEnabledOnly) != 0 && !track->enabled) continue;
    const bool matches = (flags & kTrackByCharacteristic) != 0
                             ? type == kCharacteristicVisual && track->mediaType == kMediaTypeVideo
                             : track->mediaType == type;
    if (matches && ++seen == index) return track.get();
  }
  return nullptr;
}

// Erasing the owner frees the track with its media, so pointers to either are dead afterwards.
// Later tracks of the type move down by one index.
void TbMovieTrackDispose(TbTrack* track) {
  if (track == nullptr || track->movie == nullptr) return;
  auto& tracks = track->movie->tracks;
  tracks.erase(std::remove_if(tracks.begin(), tracks.end(), [track](const auto& t) { return t.get() == track; }),
               tracks.end());
}

// Worked out from seconds at each call, so it follows a changed time scale: 2.5 seconds are 2500
// at scale 1000 and 1500 at 600.
int64_t TbTrackDuration(const TbTrack* track) {
  if (track == nullptr || track->movie == nullptr) return 0;
  return std::llround(track->seconds * track->movie->timeScale);
}

OSType TbTrackMediaType(const TbTrack* track) { return track != nullptr ? track->mediaType : 0; }
OSType TbTrackMediaHandler(const TbTrack* track) { return track != nullptr ? track->handler : 0; }
TbMedia* TbTrackMediaGet(TbTrack* track) { return track != nullptr ? &track->media : nullptr; }
int32_t TbMediaTimeScale(const TbMedia* media) { return media != nullptr ? media->timeScale : 0; }

// Longer sounds are held at INT32_MAX, about 13.5 hours at 44100 Hz, instead of wrapping to a
// negative count.
int32_t TbMediaSampleCount(const TbMedia* media) {
  return media != nullptr ? int32_t(std::min<int64_t>(media->sampleCount, INT32_MAX)) : 0;
}

OSErr TbMediaSampleDescriptionGet(TbMedia* media, int32_t index, Handle description) {
  if (!IsSound(media) || index != 1 || description == 0) return Result(kErrParam);
  TbSoundDescriptionV0 sound = {};
  WriteBE32(&sound.descriptionSize, sizeof sound);
  WriteBE32(&sound.dataFormat, FourCC("sowt"));
  WriteBE16(&sound.channels, uint16_t(media->channels));
  WriteBE16(&sound.sampleSize, uint16_t(kSampleBits));
  // A rate the 16.16 field cannot hold (65536 Hz and up) is left 0: the
  // media's time scale gives it.
  const uint32_t rate = uint32_t(media->rate);
  WriteBE32(&sound.sampleRate, rate <= 0xFFFFu ? rate << kFixedShift : 0);
  TbHandleResize(description, int32_t(sizeof sound));
  if (TbMemoryLastError() != noErr) return Result(kErrMemFull);
  std::memcpy(TbHandleDeref(description), &sound, sizeof sound);
  return Result(noErr);
}

// Fetches sound from `time`, counted in frames, through a reader made on first use and kept in the
// media. A caller walks through the sound by adding *count to `time`; the reader then already
// stands there and no seek is needed. On failure *bytes, *duration and *count are 0.
OSErr TbMediaSampleGet(TbMedia* media, Handle data, int32_t byteLimit, int64_t time, int64_t* sampleTime,
                       int32_t* bytes, int64_t* duration, int32_t* count) {
  *bytes = 0;
  *duration = 0;
  *count = 0;
  if (sampleTime != nullptr) *sampleTime = time;
  if (!IsSound(media) || data == 0 || time < 0 || byteLimit < 0) return Result(kErrParam);
  const int32_t frameBytes = int32_t(media->channels) * (kSampleBits / 8);
  if (byteLimit != 0 && byteLimit < frameBytes) return Result(kErrMediaBufferTooSmall);
  // The end is where the decoder ends: a stated count may fall a few
  // frames short of what the stream holds.
  if (!media->reader) {
    auto reader = std::make_unique<MediaSoundReader>();
    if (OSErr status = reader->Open(media->track->movie->path.c_str(), media->track->stream); status != noErr)
      return Result(status);
    media->reader = std::move(reader);
  }
  MediaSoundReader& reader = *media->reader;
  if (reader.Position() != time) {
    if (OSErr status = reader.Seek(time); status != noErr) return Result(status);
  }
  // Without a limit, 44100 Hz stereo gives 4410 frames of 4 bytes, 17640 in all; the 1 keeps rates
  // below 10 from asking for nothing. The division by the frame size then cuts a limit to whole
  // frames: 4098 bytes hold 1024 stereo frames, or 4096 bytes.
  const int32_t limit = byteLimit != 0 ? byteLimit : std::max(1, media->rate / kUnlimitedFetchDivisor) * frameBytes;
  const int32_t frames = limit / frameBytes;
  TbHandleResize(data, frames * frameBytes);
  if (TbMemoryLastError() != noErr) return Result(kErrMemFull);
  int32_t produced = 0;
  if (OSErr status = reader.ReadFrames(TbHandleDeref(data), frames, &produced); status != noErr) return Result(status);
  // No frames without an error is the sign of the end; a shorter fetch just before it still
  // succeeds.
  if (produced == 0) return Result(kErrMediaPastEnd);
  TbHandleResize(data, produced * frameBytes);
  *bytes = produced * frameBytes;
  *duration = produced;
  *count = produced;
  return Result(noErr);
}

// Takes only the step from plain to version 2. The source is copied and read in full before the
// new block is made, and that block belongs to the caller.
OSErr TbSoundDescriptionConvert(uint32_t from, uint32_t to, Handle description, Handle* out) {
  *out = 0;
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(description, &size));
  if (from != kSoundDescriptionKindPlain || to != kSoundDescriptionKindVersion2 || bytes == nullptr ||
      size < int32_t(sizeof(TbSoundDescriptionV0)))
    return Result(kErrParam);
  TbSoundDescriptionV0 plain;
  std::memcpy(&plain, bytes, sizeof plain);
  if (ReadBE16(&plain.version) != 0) return Result(kErrParam);
  const uint16_t channels = ReadBE16(&plain.channels);
  const uint16_t bits = ReadBE16(&plain.sampleSize);
  // Back from 16.16: 0xAC440000 / 65536 is 44100.0. The 0 stored for a rate too high for the field
  // stays 0.
  const double rate = double(ReadBE32(&plain.sampleRate)) / double(1 << kFixedShift);
  TbSoundDescriptionV2 two = {};
  WriteBE32(&two.descriptionSize, sizeof two);
  WriteBE32(&two.dataFormat, FourCC("lpcm"));
  WriteBE16(&two.version, 2);
  WriteBE16(&two.always3, 3);
  WriteBE16(&two.always16, 16);
  WriteBE16(&two.alwaysMinus2, uint16_t(-2));
  WriteBE32(&two.always65536, 0x10000);
  WriteBE32(&two.structureSize, sizeof two);
  uint64_t rateBits = 0;
  // The double's bits pass through an integer of the same size so that they can be stored
  // big-endian like the other fields.
  std::memcpy(&rateBits, &rate, sizeof rate);
  WriteBE64(&two.sampleRateBits, rateBits);
  WriteBE32(&two.channels, channels);
  WriteBE32(&two.always7F000000, 0x7F000000);
  WriteBE32(&two.bitsPerChannel, bits);
  // Signed integers, packed, little-endian as 'sowt' holds them.
  constexpr uint32_t kSignedPacked = 0x4 | 0x8;
  WriteBE32(&two.formatFlags, kSignedPacked);
  // One packet is one frame: 2 channels of 16 bits give 4 bytes.
  WriteBE32(&two.bytesPerPacket, uint32_t(channels) * bits / 8);
  WriteBE32(&two.framesPerPacket, 1);
  const Handle made = TbHandleNew(int32_t(sizeof two));
  if (made == 0) return Result(kErrMemFull);
  std::memcpy(TbHandleDeref(made), &two, sizeof two);
  *out = made;
  return Result(noErr);
}

OSErr TbSoundDescriptionExtensionGet(Handle description, uint32_t, Handle* out) {
  *out = 0;
  return Result(TbHandleDeref(description) == nullptr ? kErrParam : kErrResNotFound);
}
