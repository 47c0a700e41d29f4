#include "platform/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <string>
#include <type_traits>

#include "platform/libraries.h"

namespace {

constexpr int kStereoChannels = 2;

// FFmpeg's libraries are opened when the first file is read, not linked: they
// bring about a hundred libraries of their own, whose loading every start of
// the program would pay.
#define KESTEL_FFMPEG_CALLS(X)                                                                                  \
  X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) \
  X(av_log_set_level) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_rescale_q)                   \
  X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)                          \
  X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_to_context)           \
  X(avcodec_receive_frame) X(avcodec_send_packet)                                                               \
  X(av_find_best_stream) X(av_read_frame) X(avformat_close_input) X(avformat_find_stream_info)                  \
  X(avformat_open_input)

struct FfmpegCalls {
#define KESTEL_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
  KESTEL_FFMPEG_CALLS(KESTEL_FFMPEG_FIELD)
#undef KESTEL_FFMPEG_FIELD
};

std::string Soname(const char* stem, int major) { return std::string(stem) + ".so." + std::to_string(major); }

// The calls, or null when a library or one of its calls is missing. The
// libraries stay loaded for the run.
const FfmpegCalls* Ffmpeg() {
  static const FfmpegCalls* const calls = [] () -> const FfmpegCalls* {
    void* const libraries[] = {LoadLibraryA(Soname("libavutil", LIBAVUTIL_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libavcodec", LIBAVCODEC_VERSION_MAJOR).c_str()),
                               LoadLibraryA(Soname("libavformat", LIBAVFORMAT_VERSION_MAJOR).c_str())};
    for (void* library : libraries) {
      if (library == nullptr) return nullptr;
    }
    static FfmpegCalls found;
    bool complete = true;
    const auto resolve = [&](auto* call, const char* name) {
      for (void* library : libraries) {
        if (void* address = GetProcAddress(library, name)) {
          *call = reinterpret_cast<std::remove_pointer_t<decltype(call)>>(address);
          return;
        }
      }
      complete = false;
    };
#define KESTEL_FFMPEG_RESOLVE(name) resolve(&found.name, #name);
    KESTEL_FFMPEG_CALLS(KESTEL_FFMPEG_RESOLVE)
#undef KESTEL_FFMPEG_RESOLVE
    return complete ? &found : nullptr;
  }();
  return calls;
}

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
    Ffmpeg()->av_frame_free(&frame);
    Ffmpeg()->av_packet_free(&packet);
    Ffmpeg()->swr_free(&resampler);
    Ffmpeg()->avcodec_free_context(&codec);
    Ffmpeg()->avformat_close_input(&format);
  }

  // The frame's samples converted and appended.
  OSErr Convert(std::vector<int16_t>* samples, const uint8_t** input, int inputFrames) {
    const int room = Ffmpeg()->swr_get_out_samples(resampler, inputFrames);
    if (room < 0) return kErrAudioStreamDamaged;
    const size_t start = samples->size();
    samples->resize(start + size_t(room) * size_t(channels));
    uint8_t* output = reinterpret_cast<uint8_t*>(samples->data() + start);
    const int converted = Ffmpeg()->swr_convert(resampler, &output, room, input, inputFrames);
    if (converted < 0) return kErrAudioStreamDamaged;
    samples->resize(start + size_t(converted) * size_t(channels));
    return noErr;
  }

  // Every frame the decoder has ready, converted.
  OSErr ReceiveFrames(std::vector<int16_t>* samples) {
    for (;;) {
      const int result = Ffmpeg()->avcodec_receive_frame(codec, frame);
      if (result == AVERROR(EAGAIN)) return noErr;
      if (result == AVERROR_EOF) {
        ended = true;
        // What the resampler still holds.
        return Convert(samples, nullptr, 0);
      }
      if (result < 0) return kErrAudioStreamDamaged;
      const OSErr status = Convert(samples, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      Ffmpeg()->av_frame_unref(frame);
      if (status != noErr) return status;
    }
  }
};

MediaSoundReader::MediaSoundReader() = default;
MediaSoundReader::~MediaSoundReader() = default;

OSErr MediaSoundReader::Open(const char* path) {
  if (Ffmpeg() == nullptr) return kMsgNoConverter;
  Ffmpeg()->av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<Decoder>();
  // A file FFmpeg reads as no media file at all is damaged, not a format
  // whose decoder is missing.
  if (Ffmpeg()->avformat_open_input(&decoder->format, path, nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  if (Ffmpeg()->avformat_find_stream_info(decoder->format, nullptr) < 0) return kErrAudioStreamDamaged;
  const AVCodec* codec = nullptr;
  decoder->stream = Ffmpeg()->av_find_best_stream(decoder->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (decoder->stream == AVERROR_STREAM_NOT_FOUND) return kMsgMovieNothingUsable;
  if (decoder->stream < 0 || codec == nullptr) return kMsgNoConverter;
  decoder->codec = Ffmpeg()->avcodec_alloc_context3(codec);
  if (decoder->codec == nullptr) return kErrMemFull;
  const AVStream* stream = decoder->format->streams[decoder->stream];
  if (Ffmpeg()->avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0 ||
      Ffmpeg()->avcodec_open2(decoder->codec, codec, nullptr) < 0 || decoder->codec->sample_rate <= 0 ||
      decoder->codec->ch_layout.nb_channels <= 0) {
    return kMsgNoConverter;
  }
  decoder->channels = int16_t(decoder->codec->ch_layout.nb_channels == 1 ? 1 : kStereoChannels);
  AVChannelLayout layout = {};
  Ffmpeg()->av_channel_layout_default(&layout, decoder->channels);
  const int made = Ffmpeg()->swr_alloc_set_opts2(&decoder->resampler, &layout, AV_SAMPLE_FMT_S16, decoder->codec->sample_rate,
                                       &decoder->codec->ch_layout, decoder->codec->sample_fmt,
                                       decoder->codec->sample_rate, 0, nullptr);
  Ffmpeg()->av_channel_layout_uninit(&layout);
  if (made < 0 || Ffmpeg()->swr_init(decoder->resampler) < 0) return kMsgNoConverter;
  decoder->packet = Ffmpeg()->av_packet_alloc();
  decoder->frame = Ffmpeg()->av_frame_alloc();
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
  return Ffmpeg()->av_rescale_q(stream->duration, stream->time_base, AVRational{1, decoder_->codec->sample_rate});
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
    const int result = Ffmpeg()->av_read_frame(d.format, d.packet);
    if (result == AVERROR_EOF) {
      d.draining = true;
      if (Ffmpeg()->avcodec_send_packet(d.codec, nullptr) < 0) return kErrAudioStreamDamaged;
      continue;
    }
    if (result < 0) return kErrAudioStreamDamaged;
    const bool ours = d.packet->stream_index == d.stream;
    const int sent = ours ? Ffmpeg()->avcodec_send_packet(d.codec, d.packet) : 0;
    Ffmpeg()->av_packet_unref(d.packet);
    if (sent < 0) return kErrAudioStreamDamaged;
    if (ours) {
      if (OSErr status = d.ReceiveFrames(samples); status != noErr) return status;
    }
  }
  return noErr;
}
