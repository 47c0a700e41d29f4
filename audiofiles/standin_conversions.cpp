// The stand-ins in audiofiles/ for the decoders and converters; each part
// says what it answers until then.
#include "audiofiles/conversions.h"

#include "platform/status.h"

// STAND-IN(audiofiles): no Ogg Vorbis or FLAC decoder is built in yet:
// "The component required to do the file conversion is not installed."
OSErr DecodeOggFile(const FileSpec*, FileReply* reply) {
  reply->good = 0;
  return kMsgNoConverter;
}

OSErr DecodeFlacFile(const FileSpec*, FileReply* reply, int16_t) {
  reply->good = 0;
  return kMsgNoConverter;
}

// STAND-IN(movies): the movie services are not started, so nothing
// converts through them: "This compressed audio file is unsupported.
// Decompress and try importing again."
OSErr ConvertAudioToAiff(const FileSpec*, FileReply* reply, const SoundDescription*) {
  reply->good = 0;
  return kMsgCompressedAudio;
}

OSErr ConvertFileThroughMovie(const FileSpec*, const FileSpec*, uint32_t, void*) { return kMsgCompressedAudio; }
