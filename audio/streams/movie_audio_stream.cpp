/*
 * Plays a movie's sound through a node by pulling decoded frames from an extraction into the
 * node's stream buffer halves. StartMovieAudio opens the extraction, sets its output format and
 * place, and installs ServiceMovieAudioHalf, which the fill code then runs for one half at a time.
 * The service records the sound's end and its first failure in the node's movieAudio;
 * MovieAudioEndedBefore reads that end, and StopMovieAudio reports the failure. Stopping also
 * writes the place reached into the record, from which a later start resumes.
 */
#include "audio/streams/movie_audio_stream.h"

#include <cstring>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_buffers.h"
#include "audio/streams/region_stream.h"
#include "core/user_feedback.h"
#include "platform/movie_audio.h"
#include "platform/status.h"

namespace {

constexpr int32_t kIntegerEngineBits = 16;

bool ValidMovieHalf(int32_t half) { return half == 0 || half == 1; }

}  // namespace

OSErr StartMovieAudio(AudioChannelNode* node, MovieAudioRecord* record, double rate, int32_t halfBytes) {
  // Written as a negated comparison so that a NaN rate is refused too; rate < 1.0 would let it
  // through.
  if (node == nullptr || record == nullptr || record->movie == nullptr || !(rate >= 1.0) || halfBytes <= 0) {
    return kErrParam;
  }
  TbMovieAudioExtraction* extraction = nullptr;
  if (OSErr status = TbMovieAudioExtractBegin(record->movie, 0, &extraction); status != noErr) return status;
  // The node does not own the extraction until it is stored below, so each failing step up to
  // there has to end it here.
  const auto fail = [&](OSErr status) {
    TbMovieAudioExtractEnd(extraction);
    return status;
  };
  TbAudioStreamDescription own{};
  uint32_t used = 0;
  if (OSErr status = TbMovieAudioExtractPropertyGet(extraction, kExtractionAudioClass, kExtractionDescription,
                                                    sizeof(own), &own, &used);
      status != noErr) {
    return fail(status);
  }
  if (own.channelsPerFrame != 1 && own.channelsPerFrame != 2) return fail(kErrParam);
  // SetupNodeReader must have run before: it sets this size to 16 or 32, and the buffer service it
  // chose is replaced below.
  const bool floatEngine = node->conversion.destination.sampleSize > kIntegerEngineBits;
  const TbAudioStreamDescription output = TbLinearPcmDescription(rate, own.channelsPerFrame, floatEngine);
  const uint32_t frameBytes = output.bytesPerFrame;
  if (OSErr status = TbMovieAudioExtractPropertySet(extraction, kExtractionAudioClass, kExtractionDescription,
                                                    sizeof(output), &output);
      status != noErr) {
    return fail(status);
  }
  // Where the sound starts: the saved place of a stopped run, else the
  // node's start.
  const bool resumes = record->savedTime != 0 && record->savedRate > 0;
  // The saved time goes in with its own rate as the scale, so a run at another rate resumes at the
  // same moment: 96000 at 48000 is 2 seconds in, whatever the new rate.
  const TbMovieTime place = resumes ? TbMovieTime{int64_t(record->savedTime), record->savedRate, 0}
                                    : TbMovieTime{node->startPosition, int32_t(rate), 0};
  if (place.value > 0) {
    if (OSErr status =
            TbMovieAudioExtractPropertySet(extraction, kExtractionMovieClass, kExtractionTime, sizeof(place), &place);
        status != noErr) {
      return fail(status);
    }
  }
  // The last step that can fail: the node's fields are written only after it, so a failed start
  // leaves the node as it was.
  auto* list = static_cast<TbAudioBufferList*>(AllocEngineBuffer(sizeof(TbAudioBufferList)));
  if (list == nullptr) return fail(kErrMemFull);
  list->count = 1;
  NodeMovieAudio& movie = node->movieAudio;
  movie.extraction = extraction;
  movie.record = record;
  movie.bufferList = list;
  movie.halfBytes = halfBytes;
  // The service divides back to get the frame size, so a half must be a whole number of frames:
  // 32768 bytes of 4-byte frames give 8192, and 32768 / 8192 gives 4 again.
  movie.framesPerHalf = halfBytes / int32_t(frameBytes);
  movie.ended = 0;
  node->bufferService = ServiceMovieAudioHalf;
  // The halves come from the service alone, never from the region walk.
  node->readerState = kReaderOpening;
  return noErr;
}

OSErr ServiceMovieAudioHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  NodeMovieAudio& movie = node->movieAudio;
  if (movie.extraction == nullptr) return kErrParam;
  if (buffer == nullptr || !ValidMovieHalf(half)) return kErrParam;
  const int32_t frameBytes = movie.framesPerHalf > 0 ? movie.halfBytes / movie.framesPerHalf : 0;
  TbAudioBuffer& target = movie.bufferList->buffers[0];
  target.channels = uint32_t(node->conversion.channelCount);
  target.byteSize = uint32_t(movie.framesPerHalf * frameBytes);
  target.data = buffer;
  // The count goes in as the frames wanted and comes back as the frames delivered. An ended sound
  // wants none, so the decoder is not called again.
  uint32_t frames = movie.ended != 0 ? 0 : uint32_t(movie.framesPerHalf);
  uint32_t flags = 0;
  const OSErr status = frames > 0 ? TbMovieAudioExtractFill(movie.extraction, &frames, movie.bufferList, &flags) : noErr;
  // The end may arrive together with the last frames. That half still counts as holding data and
  // plays; only the next one, which brings nothing, ends the node.
  if ((flags & kExtractionComplete) != 0) movie.ended = 1;
  const int32_t filled = status == noErr ? int32_t(frames) : 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // With 3000 of 8192 four-byte frames delivered, bytes 12000 to 32767 are cleared. After a
  // failure the filled count is 0 and the whole half is cleared.
  std::memset(bytes + size_t(filled) * size_t(frameBytes), 0, size_t(movie.halfBytes - filled * frameBytes));
  *hasData = filled > 0 ? 1 : 0;
  // A damaged stream ends the sound where it broke off, and is said to be
  // damaged when the node stops, not played as silence for ever.
  if (status != noErr) {
    movie.ended = 1;
    if (movie.failure == noErr) movie.failure = status;
  }
  // A returned failure would be posted as an engine error by PostStreamCommand, so it stays in the
  // node instead.
  return noErr;
}

bool MovieAudioEndedBefore(const AudioChannelNode* node, int32_t half) {
  return node->movieAudio.extraction != nullptr && node->movieAudio.ended != 0 && ValidMovieHalf(half) &&
         node->conversion.halfHasData[half] == 0;
}

void StopMovieAudio(AudioChannelNode* node) {
  NodeMovieAudio& movie = node->movieAudio;
  if (movie.extraction == nullptr) return;
  TbMovieTime place{};
  uint32_t used = 0;
  // The place has to be asked for while the extraction is still open.
  if (movie.record != nullptr && TbMovieAudioExtractPropertyGet(movie.extraction, kExtractionMovieClass,
                                                                kExtractionTime, sizeof(place), &place, &used) == noErr) {
    movie.record->savedTime = uint32_t(uint64_t(place.value));
    movie.record->savedRate = place.scale;
  }
  if (movie.failure != noErr && movie.record != nullptr && movie.record->file.name[0] != 0)
    ReportFileError(&movie.record->file, movie.failure);
  FreeEngineBuffer(movie.bufferList);
  TbMovieAudioExtractEnd(movie.extraction);
  // With the extraction cleared, a second stop returns at once. The record pointer goes too, so it
  // must be set again before InitNodeStream starts the sound anew.
  movie = NodeMovieAudio{};
}
