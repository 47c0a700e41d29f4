/*
 * Writes 16-bit big-endian samples into a QuickTime movie through FFmpeg's "mov" muxer. Open
 * builds the muxer state and writes the header, Write turns each run of frames into one packet
 * timed by the frames already written, and Finish writes the trailer and closes the file. Write
 * and Finish return kErrParam unless an Open has succeeded and no Finish has followed.
 */
#include "platform/media_writer.h"

#include <memory>
#include <utility>

#include "platform/ffmpeg_calls.h"

namespace {

constexpr int32_t kTwosBytes = 2;
constexpr int32_t kTwosBits = 16;
constexpr int16_t kMostWrittenChannels = 2;

}  // namespace

struct QuickTimeSoundWriter::Muxer {
  const FfmpegCalls* av = nullptr;
  AVFormatContext* context = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  int32_t rate = 0;
  int32_t frameBytes = 0;
  // Counts the frames the file has taken; it is the start time of the next packet.
  int64_t framesWritten = 0;
  bool fileOpen = false;

  // The I/O context hangs off the format context, so it is closed before that is freed. No trailer
  // is written here.
  ~Muxer() {
    if (av == nullptr) return;
    if (packet != nullptr) av->av_packet_free(&packet);
    if (context != nullptr) {
      if (fileOpen) av->avio_closep(&context->pb);
      av->avformat_free_context(context);
    }
  }
};

QuickTimeSoundWriter::QuickTimeSoundWriter() = default;
QuickTimeSoundWriter::~QuickTimeSoundWriter() = default;

OSErr QuickTimeSoundWriter::Open(const char* path, int32_t rate, int16_t channels) {
  muxer_.reset();
  if (rate <= 0 || channels < 1 || channels > kMostWrittenChannels) return kErrParam;
  const FfmpegCalls* av = Ffmpeg();
  if (av == nullptr) return kMsgNoConverter;
  // Held locally until the header is written, so each early return below frees what was made and
  // leaves the writer unopened.
  auto muxer = std::make_unique<Muxer>();
  muxer->av = av;
  muxer->rate = rate;
  muxer->frameBytes = kTwosBytes * channels;
  if (av->avformat_alloc_output_context2(&muxer->context, nullptr, "mov", path) < 0 || muxer->context == nullptr) {
    return kMsgNoConverter;
  }
  muxer->stream = av->avformat_new_stream(muxer->context, nullptr);
  muxer->packet = av->av_packet_alloc();
  if (muxer->stream == nullptr || muxer->packet == nullptr) return kErrMemFull;
  AVCodecParameters* parameters = muxer->stream->codecpar;
  parameters->codec_type = AVMEDIA_TYPE_AUDIO;
  parameters->codec_id = AV_CODEC_ID_PCM_S16BE;
  parameters->format = AV_SAMPLE_FMT_S16;
  parameters->sample_rate = rate;
  av->av_channel_layout_default(&parameters->ch_layout, channels);
  parameters->bits_per_coded_sample = kTwosBits;
  parameters->block_align = muxer->frameBytes;
  parameters->bit_rate = int64_t(rate) * kTwosBits * channels;
  muxer->stream->time_base = AVRational{1, rate};
  // The file is created or emptied only here; an earlier failure leaves what was at the path
  // untouched.
  if (av->avio_open(&muxer->context->pb, path, AVIO_FLAG_WRITE) < 0) return kErrIo;
  muxer->fileOpen = true;
  if (av->avformat_write_header(muxer->context, nullptr) < 0) return kErrIo;
  muxer_ = std::move(muxer);
  return noErr;
}

OSErr QuickTimeSoundWriter::Write(const void* samples, int32_t frames) {
  if (muxer_ == nullptr) return kErrParam;
  if (frames <= 0) return noErr;
  Muxer& m = *muxer_;
  // The packet borrows the caller's samples: FFmpeg copies what it keeps.
  AVPacket* packet = m.packet;
  packet->data = static_cast<uint8_t*>(const_cast<void*>(samples));
  packet->size = frames * m.frameBytes;
  packet->stream_index = m.stream->index;
  const AVRational frameTime = {1, m.rate};
  // Writing the header may change the stream's time base, so times counted in frames are rescaled
  // to it.
  packet->pts = m.av->av_rescale_q(m.framesWritten, frameTime, m.stream->time_base);
  packet->dts = packet->pts;
  packet->duration = m.av->av_rescale_q(frames, frameTime, m.stream->time_base);
  const int result = m.av->av_write_frame(m.context, packet);
  // The packet outlives this call, but the caller's samples may not.
  packet->data = nullptr;
  packet->size = 0;
  // A write the file refused shows in the context's I/O state.
  if (result < 0 || m.context->pb->error < 0) return kErrIo;
  m.framesWritten += frames;
  return noErr;
}

OSErr QuickTimeSoundWriter::Finish() {
  if (muxer_ == nullptr) return kErrParam;
  Muxer& m = *muxer_;
  const bool indexed = m.av->av_write_trailer(m.context) >= 0 && m.context->pb->error >= 0;
  // Cleared because the file is closed here, not in the destructor.
  m.fileOpen = false;
  const bool closed = m.av->avio_closep(&m.context->pb) >= 0;
  muxer_.reset();
  return indexed && closed ? noErr : kErrIo;
}
