// The sound of media files of every format FFmpeg reads (MP3, FLAC, Ogg
// Vorbis, M4A/AAC, Opus, WMA, compressed WAVE data, the sound tracks of
// movies), decoded into interleaved samples with one or two channels (a
// stream of more is mixed down to two): 16-bit at the stream's own rate
// unless the reader is told otherwise. One reader per file, on one thread.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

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
  // With `wanted` (a stream index), that stream of the file
  // (kMsgMovieNothingUsable when it is no sound stream).
  OSErr Open(const char* path, int wanted = -1);
  int32_t Rate() const;
  int16_t Channels() const;
  // The stream's frames as the file states them; 0 when it does not.
  int64_t StatedFrames() const;
  // True when the file states no length of its sound, or only one FFmpeg
  // estimated from its bit rate: the length of a stream of variable
  // compression without a table of its frames may be seconds off that.
  bool LengthEstimated() const;
  // The sound's frames at its own rate, counted from the durations of its
  // packets: the file is read to its end without decoding, so a reader
  // that counted has nothing more to read. kErrAudioDataSize when a packet
  // states no duration, kErrAudioStreamDamaged when the file cannot be
  // read to its end.
  OSErr CountPacketFrames(int64_t* frames);
  // The sound stream's bit rate as the file states it, in bits a second;
  // 0 when it does not.
  int64_t StatedBitRate() const;
  // The four-character code of the sound's format (SoundFormatCodeOfCodec):
  // 'aac ', '.mp3', 'sowt' ...; 0 for a codec without one.
  OSType FormatCode() const;
  // The next decoded samples, replacing what `samples` held; empty at the
  // end of the stream. kErrAudioStreamDamaged when a packet does not decode
  // or the file cannot be read on. Only for 16-bit output.
  OSErr Read(std::vector<int16_t>* samples);

  // The samples every later read gives: at `rate` (0: the stream's own),
  // as 32-bit floats or as 16-bit integers. Drops what was decoded but not
  // yet read.
  OSErr SetOutput(int32_t rate, bool floatSamples);
  int32_t OutputRate() const;
  int32_t OutputFrameBytes() const;
  // The next read begins at `frame` of the output (frames at the output
  // rate from the stream's start); exact where the format stamps its
  // packets with their times, and where FFmpeg only estimates the length
  // (the stream is then decoded from its start up to the frame).
  OSErr Seek(int64_t frame);
  // The output frame the next read begins at.
  int64_t Position() const;
  // Up to `frames` frames into `buffer`; *produced < frames only at the end
  // of the stream.
  OSErr ReadFrames(void* buffer, int32_t frames, int32_t* produced);

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};
