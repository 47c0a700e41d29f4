#include "platform/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kStereoChannels = 2;

}  // namespace

struct MediaSoundReader::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int16_t channels = 0;
  bool draining = false;  // the file is read to its end: the decoder gives what it holds
  bool ended = false;

  ~Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // The frame's samples converted and appended.
  OSErr Convert(std::vector<int16_t>* samples, const uint8_t** input, int inputFrames) {
    const int room = swr_get_out_samples(resampler, inputFrames);
    if (room < 0) return kErrAudioStreamDamaged;
    const size_t start = samples->size();
    samples->resize(start + size_t(room) * size_t(channels));
    uint8_t* output = reinterpret_cast<uint8_t*>(samples->data() + start);
    const int converted = swr_convert(resampler, &output, room, input, inputFrames);
    if (converted < 0) return kErrAudioStreamDamaged;
    samples->resize(start + size_t(converted) * size_t(channels));
    return noErr;
  }

  // Every frame the decoder has ready, converted.
  OSErr ReceiveFrames(std::vector<int16_t>* samples) {
    for (;;) {
      const int result = avcodec_receive_frame(codec, frame);
      if (result == AVERROR(EAGAIN)) return noErr;
      if (result == AVERROR_EOF) {
        ended = true;
        // What the resampler still holds.
        return Convert(samples, nullptr, 0);
      }
      if (result < 0) return kErrAudioStreamDamaged;
      const OSErr status = Convert(samples, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
      if (status != noErr) return status;
    }
  }
};

MediaSoundReader::MediaSoundReader() = default;
MediaSoundReader::~MediaSoundReader() = default;

OSErr MediaSoundReader::Open(const char* path) {
  av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<Decoder>();
  if (avformat_open_input(&decoder->format, path, nullptr, nullptr) < 0) return kMsgNoConverter;
  if (avformat_find_stream_info(decoder->format, nullptr) < 0) return kMsgNoConverter;
  const AVCodec* codec = nullptr;
  decoder->stream = av_find_best_stream(decoder->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (decoder->stream < 0 || codec == nullptr) return kMsgNoConverter;
  decoder->codec = avcodec_alloc_context3(codec);
  if (decoder->codec == nullptr) return kErrMemFull;
  const AVStream* stream = decoder->format->streams[decoder->stream];
  if (avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0 ||
      avcodec_open2(decoder->codec, codec, nullptr) < 0 || decoder->codec->sample_rate <= 0 ||
      decoder->codec->ch_layout.nb_channels <= 0) {
    return kMsgNoConverter;
  }
  decoder->channels = int16_t(decoder->codec->ch_layout.nb_channels == 1 ? 1 : kStereoChannels);
  AVChannelLayout layout = {};
  av_channel_layout_default(&layout, decoder->channels);
  const int made = swr_alloc_set_opts2(&decoder->resampler, &layout, AV_SAMPLE_FMT_S16, decoder->codec->sample_rate,
                                       &decoder->codec->ch_layout, decoder->codec->sample_fmt,
                                       decoder->codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&layout);
  if (made < 0 || swr_init(decoder->resampler) < 0) return kMsgNoConverter;
  decoder->packet = av_packet_alloc();
  decoder->frame = av_frame_alloc();
  if (decoder->packet == nullptr || decoder->frame == nullptr) return kErrMemFull;
  decoder_ = std::move(decoder);
  return noErr;
}

int32_t MediaSoundReader::Rate() const { return decoder_ ? decoder_->codec->sample_rate : 0; }
int16_t MediaSoundReader::Channels() const { return decoder_ ? decoder_->channels : 0; }

int64_t MediaSoundReader::StatedFrames() const {
  if (!decoder_) return 0;
  const AVStream* stream = decoder_->format->streams[decoder_->stream];
  if (stream->duration <= 0) return 0;
  return av_rescale_q(stream->duration, stream->time_base, AVRational{1, decoder_->codec->sample_rate});
}

OSErr MediaSoundReader::Read(std::vector<int16_t>* samples) {
  samples->clear();
  if (!decoder_) return kErrParam;
  Decoder& d = *decoder_;
  while (samples->empty() && !d.ended) {
    if (d.draining) {
      if (OSErr status = d.ReceiveFrames(samples); status != noErr) return status;
      continue;
    }
    const int result = av_read_frame(d.format, d.packet);
    if (result == AVERROR_EOF) {
      d.draining = true;
      if (avcodec_send_packet(d.codec, nullptr) < 0) return kErrAudioStreamDamaged;
      continue;
    }
    if (result < 0) return kErrAudioStreamDamaged;
    const bool ours = d.packet->stream_index == d.stream;
    const int sent = ours ? avcodec_send_packet(d.codec, d.packet) : 0;
    av_packet_unref(d.packet);
    if (sent < 0) return kErrAudioStreamDamaged;
    if (ours) {
      if (OSErr status = d.ReceiveFrames(samples); status != noErr) return status;
    }
  }
  return noErr;
}
