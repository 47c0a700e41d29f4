// The sound of media files of every format FFmpeg reads (M4A/AAC, Opus,
// WMA, compressed WAVE data, the sound tracks of movies), decoded into
// interleaved 16-bit samples at the stream's own rate, with one or two
// channels (a stream of more is mixed down to two). One reader per file,
// on one thread.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/status.h"

class MediaSoundReader {
 public:
  MediaSoundReader();
  MediaSoundReader(const MediaSoundReader&) = delete;
  MediaSoundReader& operator=(const MediaSoundReader&) = delete;
  ~MediaSoundReader();

  // Opens the file's first sound stream: kErrAudioStreamDamaged when FFmpeg
  // reads no media file in it, kMsgMovieNothingUsable when it is a media
  // file without sound, kMsgNoConverter when FFmpeg's libraries or a decoder
  // for its sound are missing.
  OSErr Open(const char* path);
  int32_t Rate() const;
  int16_t Channels() const;
  // The stream's frames as the file states them; 0 when it does not.
  int64_t StatedFrames() const;
  // The next decoded samples, replacing what `samples` held; empty at the
  // end of the stream. kErrAudioStreamDamaged when a packet does not decode
  // or the file cannot be read on.
  OSErr Read(std::vector<int16_t>* samples);

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};
