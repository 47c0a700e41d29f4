// The picture of a movie: its video decoded through FFmpeg, one frame at a
// time, the frame shown at a given time of the movie, as 32-bit RGB words
// (0x00RRGGBB) a window draws or, headless, nothing shows. One picture per
// movie file, on one thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/status.h"

class MoviePicture {
 public:
  MoviePicture();
  MoviePicture(const MoviePicture&) = delete;
  MoviePicture& operator=(const MoviePicture&) = delete;
  ~MoviePicture();

  // Opens the file's first video stream: kErrAudioStreamDamaged when FFmpeg
  // reads no media file in it, kMsgMovieNothingUsable when it has no
  // picture, kMsgNoConverter when FFmpeg or a decoder for it is missing.
  OSErr Open(const char* path);
  int32_t Width() const;
  int32_t Height() const;
  // The stream's frames per second, and its length in seconds (0 when the
  // file does not state them).
  double FrameRate() const;
  double Duration() const;
  // Makes the frame shown at `seconds` the current one: the last frame that
  // begins at or before it (the first frame before the movie's start).
  // Going forward decodes on from the current frame; going back, or far
  // ahead, seeks first. kErrAudioStreamDamaged when the stream does not
  // decode; kMsgNoConverter for a pixel format it cannot show.
  OSErr ShowAt(double seconds);
  // The current frame's number from the movie's start (its time × the
  // frame rate, rounded), -1 before the first ShowAt; its pixels, row by
  // row.
  int64_t FrameNumber() const;
  const std::vector<uint32_t>& Pixels() const;
  // Frames decoded since the picture was opened.
  int64_t FramesDecoded() const;

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};
