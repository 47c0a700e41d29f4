#include "platform/media_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/compression_names.h"
#include "platform/ffmpeg_calls.h"

namespace {

constexpr int kStereoChannels = 2;
// A seek lands this far before its target, and decodes up to it: a frame of
// some formats (MP3's bit reservoir, Opus) needs those before it to decode.
constexpr double kSeekPrerollSeconds = 0.25;

}  // namespace

struct MediaSoundReader::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::string path;
  int stream = -1;
  int16_t channels = 0;
  int32_t outputRate = 0;
  AVSampleFormat outputFormat = AV_SAMPLE_FMT_S16;
  int32_t frameBytes = 0;  // of one output frame
  // Decoded output not yet read: bytes from `pendingStart` on.
  std::vector<uint8_t> pending;
  size_t pendingStart = 0;
  int64_t position = 0;  // the output frame the next read begins at
  // After a seek, the stream's samples before this one are decoded and
  // dropped (-1: none to drop).
  int64_t skipUntil = -1;
  // The stream's sample the next decoded frame begins at: counted from the
  // opening, or -1 after a seek until a frame's time stamp tells it.
  int64_t cursor = 0;
  bool draining = false;  // the file is read to its end: the decoder gives what it holds
  bool ended = false;

  ~Decoder() {
    Ffmpeg()->av_frame_free(&frame);
    Ffmpeg()->av_packet_free(&packet);
    Ffmpeg()->swr_free(&resampler);
    Ffmpeg()->avcodec_free_context(&codec);
    Ffmpeg()->avformat_close_input(&format);
  }

  OSErr MakeResampler() {
    Ffmpeg()->swr_free(&resampler);
    AVChannelLayout layout = {};
    Ffmpeg()->av_channel_layout_default(&layout, channels);
    const int made = Ffmpeg()->swr_alloc_set_opts2(&resampler, &layout, outputFormat, outputRate, &codec->ch_layout,
                                                   codec->sample_fmt, codec->sample_rate, 0, nullptr);
    Ffmpeg()->av_channel_layout_uninit(&layout);
    if (made < 0 || Ffmpeg()->swr_init(resampler) < 0) return kMsgNoConverter;
    frameBytes = int32_t(channels) * Ffmpeg()->av_get_bytes_per_sample(outputFormat);
    pending.clear();
    pendingStart = 0;
    return noErr;
  }

  size_t PendingFrames() const { return (pending.size() - pendingStart) / size_t(frameBytes); }

  // The frame's samples converted and appended to what is pending.
  OSErr Convert(const uint8_t** input, int inputFrames) {
    const int room = Ffmpeg()->swr_get_out_samples(resampler, inputFrames);
    if (room < 0) return kErrAudioStreamDamaged;
    if (pendingStart > 0 && pendingStart == pending.size()) {
      pending.clear();
      pendingStart = 0;
    }
    const size_t start = pending.size();
    pending.resize(start + size_t(room) * size_t(frameBytes));
    uint8_t* output = pending.data() + start;
    const int converted = Ffmpeg()->swr_convert(resampler, &output, room, input, inputFrames);
    if (converted < 0) return kErrAudioStreamDamaged;
    pending.resize(start + size_t(converted) * size_t(frameBytes));
    return noErr;
  }

  // The samples of the decoded frame from the seek's target on: a frame
  // wholly before it is dropped, one that holds it is cut at it. The first
  // frame after a seek tells where the stream stands by its time stamp.
  OSErr ConvertFromSeekTarget() {
    if (cursor < 0) {
      const AVStream* s = format->streams[stream];
      const int64_t stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
      const int64_t origin = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
      // Without a stamp the place cannot be told: the frame counts as the
      // target's.
      cursor = stamp != AV_NOPTS_VALUE
                   ? Ffmpeg()->av_rescale_q(stamp - origin, s->time_base, AVRational{1, codec->sample_rate})
                   : std::max<int64_t>(0, skipUntil);
    }
    const int64_t first = cursor;
    cursor += frame->nb_samples;
    int skip = 0;
    if (skipUntil >= 0) {
      if (first + frame->nb_samples <= skipUntil) return noErr;
      if (first < skipUntil) skip = int(skipUntil - first);
      skipUntil = -1;
    }
    const uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
    const AVSampleFormat inputFormat = AVSampleFormat(frame->format);
    const int sampleBytes = Ffmpeg()->av_get_bytes_per_sample(inputFormat);
    const bool planar = Ffmpeg()->av_sample_fmt_is_planar(inputFormat) != 0;
    const int inputChannels = codec->ch_layout.nb_channels;
    const int planeCount = planar ? inputChannels : 1;
    const int step = planar ? sampleBytes : sampleBytes * inputChannels;
    for (int plane = 0; plane < planeCount && plane < AV_NUM_DATA_POINTERS; ++plane) {
      planes[plane] = frame->extended_data[plane] + size_t(skip) * size_t(step);
    }
    return Convert(planes, frame->nb_samples - skip);
  }

  // Every frame the decoder has ready, converted.
  OSErr ReceiveFrames() {
    for (;;) {
      const int result = Ffmpeg()->avcodec_receive_frame(codec, frame);
      if (result == AVERROR(EAGAIN)) return noErr;
      if (result == AVERROR_EOF) {
        ended = true;
        // What the resampler still holds.
        return Convert(nullptr, 0);
      }
      if (result < 0) return kErrAudioStreamDamaged;
      const OSErr status = ConvertFromSeekTarget();
      Ffmpeg()->av_frame_unref(frame);
      if (status != noErr) return status;
    }
  }

  // Decodes until some output is pending or the stream has ended.
  OSErr DecodeMore() {
    while (PendingFrames() == 0 && !ended) {
      if (draining) {
        if (OSErr status = ReceiveFrames(); status != noErr) return status;
        continue;
      }
      const int result = Ffmpeg()->av_read_frame(format, packet);
      if (result == AVERROR_EOF) {
        draining = true;
        if (Ffmpeg()->avcodec_send_packet(codec, nullptr) < 0) return kErrAudioStreamDamaged;
        continue;
      }
      if (result < 0) return kErrAudioStreamDamaged;
      const bool ours = packet->stream_index == stream;
      const int sent = ours ? Ffmpeg()->avcodec_send_packet(codec, packet) : 0;
      Ffmpeg()->av_packet_unref(packet);
      if (sent < 0) return kErrAudioStreamDamaged;
      if (ours) {
        if (OSErr status = ReceiveFrames(); status != noErr) return status;
      }
    }
    return noErr;
  }
};

MediaSoundReader::MediaSoundReader() = default;
MediaSoundReader::~MediaSoundReader() = default;

OSErr MediaSoundReader::Open(const char* path, int wanted) {
  if (Ffmpeg() == nullptr) return kMsgNoConverter;
  auto decoder = std::make_unique<Decoder>();
  decoder->path = path;
  // A file FFmpeg reads as no media file at all is damaged, not a format
  // whose decoder is missing.
  if (Ffmpeg()->avformat_open_input(&decoder->format, path, nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  if (Ffmpeg()->avformat_find_stream_info(decoder->format, nullptr) < 0) return kErrAudioStreamDamaged;
  const AVCodec* codec = nullptr;
  if (wanted >= int(decoder->format->nb_streams)) return kMsgMovieNothingUsable;
  decoder->stream = Ffmpeg()->av_find_best_stream(decoder->format, AVMEDIA_TYPE_AUDIO, wanted, -1, &codec, 0);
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
  decoder->outputRate = decoder->codec->sample_rate;
  if (OSErr status = decoder->MakeResampler(); status != noErr) return status;
  decoder->packet = Ffmpeg()->av_packet_alloc();
  decoder->frame = Ffmpeg()->av_frame_alloc();
  if (decoder->packet == nullptr || decoder->frame == nullptr) return kErrMemFull;
  decoder_ = std::move(decoder);
  return noErr;
}

int32_t MediaSoundReader::Rate() const { return decoder_ ? decoder_->codec->sample_rate : 0; }
int16_t MediaSoundReader::Channels() const { return decoder_ ? decoder_->channels : 0; }

int64_t MediaSoundReader::StatedBitRate() const {
  if (!decoder_) return 0;
  return std::max<int64_t>(0, decoder_->format->streams[decoder_->stream]->codecpar->bit_rate);
}

OSType MediaSoundReader::FormatCode() const {
  if (!decoder_) return 0;
  return SoundFormatCodeOfCodec(decoder_->format->streams[decoder_->stream]->codecpar->codec_id);
}

bool MediaSoundReader::LengthEstimated() const {
  if (!decoder_) return true;
  return StatedFrames() <= 0 || decoder_->format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

OSErr MediaSoundReader::CountPacketFrames(int64_t* frames) {
  *frames = 0;
  if (!decoder_) return kErrParam;
  Decoder& d = *decoder_;
  int64_t units = 0;
  for (;;) {
    const int read = Ffmpeg()->av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) break;
    if (read < 0) return kErrAudioStreamDamaged;
    const bool ours = d.packet->stream_index == d.stream;
    const int64_t duration = d.packet->duration;
    Ffmpeg()->av_packet_unref(d.packet);
    if (!ours) continue;
    if (duration <= 0) return kErrAudioDataSize;
    units += duration;
  }
  d.ended = true;
  *frames = Ffmpeg()->av_rescale_q(units, d.format->streams[d.stream]->time_base, AVRational{1, d.codec->sample_rate});
  return noErr;
}

int64_t MediaSoundReader::StatedFrames() const {
  if (!decoder_) return 0;
  const AVStream* stream = decoder_->format->streams[decoder_->stream];
  if (stream->duration <= 0) return 0;
  return Ffmpeg()->av_rescale_q(stream->duration, stream->time_base, AVRational{1, decoder_->codec->sample_rate});
}

OSErr MediaSoundReader::Read(std::vector<int16_t>* samples) {
  samples->clear();
  if (!decoder_ || decoder_->outputFormat != AV_SAMPLE_FMT_S16) return kErrParam;
  Decoder& d = *decoder_;
  if (d.PendingFrames() == 0) {
    if (OSErr status = d.DecodeMore(); status != noErr) return status;
  }
  const size_t bytes = d.pending.size() - d.pendingStart;
  samples->resize(bytes / sizeof(int16_t));
  if (bytes > 0) std::memcpy(samples->data(), d.pending.data() + d.pendingStart, bytes);
  d.pending.clear();
  d.pendingStart = 0;
  d.position += int64_t(bytes / size_t(d.frameBytes));
  return noErr;
}

OSErr MediaSoundReader::SetOutput(int32_t rate, bool floatSamples) {
  if (!decoder_ || rate < 0) return kErrParam;
  decoder_->outputRate = rate > 0 ? rate : decoder_->codec->sample_rate;
  decoder_->outputFormat = floatSamples ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
  return decoder_->MakeResampler();
}

int32_t MediaSoundReader::OutputRate() const { return decoder_ ? decoder_->outputRate : 0; }
int32_t MediaSoundReader::OutputFrameBytes() const { return decoder_ ? decoder_->frameBytes : 0; }
int64_t MediaSoundReader::Position() const { return decoder_ ? decoder_->position : 0; }

OSErr MediaSoundReader::Seek(int64_t frame) {
  if (!decoder_ || frame < 0) return kErrParam;
  const int64_t sample =
      Ffmpeg()->av_rescale_q(frame, AVRational{1, decoder_->outputRate}, AVRational{1, decoder_->codec->sample_rate});
  const AVStream* stream = decoder_->format->streams[decoder_->stream];
  const int64_t preroll = int64_t(kSeekPrerollSeconds * decoder_->codec->sample_rate) + stream->codecpar->seek_preroll;
  if (sample <= preroll || LengthEstimated()) {
    // Near the start the stream is read again from its opening, which some
    // formats alone decode as they should (MP3 drops its encoder's delay
    // there), and counted up to the target. So is a stream whose length
    // FFmpeg only estimates: its seeks land where the estimate puts them.
    const int32_t rate = decoder_->outputRate;
    const bool floatSamples = decoder_->outputFormat == AV_SAMPLE_FMT_FLT;
    const std::string path = decoder_->path;
    if (OSErr status = Open(path.c_str(), decoder_->stream); status != noErr) return status;
    if (OSErr status = SetOutput(rate, floatSamples); status != noErr) return status;
  } else {
    Decoder& d = *decoder_;
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t stamp =
        origin + Ffmpeg()->av_rescale_q(sample - preroll, AVRational{1, d.codec->sample_rate}, stream->time_base);
    if (Ffmpeg()->av_seek_frame(d.format, d.stream, stamp, AVSEEK_FLAG_BACKWARD) < 0) return kErrAudioStreamDamaged;
    Ffmpeg()->avcodec_flush_buffers(d.codec);
    if (OSErr status = d.MakeResampler(); status != noErr) return status;
    d.cursor = -1;
    d.draining = false;
    d.ended = false;
  }
  decoder_->skipUntil = sample;
  decoder_->position = frame;
  return noErr;
}

OSErr MediaSoundReader::ReadFrames(void* buffer, int32_t frames, int32_t* produced) {
  *produced = 0;
  if (!decoder_ || frames < 0) return kErrParam;
  Decoder& d = *decoder_;
  auto* out = static_cast<uint8_t*>(buffer);
  while (*produced < frames) {
    if (d.PendingFrames() == 0) {
      if (d.ended) break;
      if (OSErr status = d.DecodeMore(); status != noErr) return status;
      continue;
    }
    const size_t take = std::min(d.PendingFrames(), size_t(frames - *produced));
    const size_t bytes = take * size_t(d.frameBytes);
    std::memcpy(out + size_t(*produced) * size_t(d.frameBytes), d.pending.data() + d.pendingStart, bytes);
    d.pendingStart += bytes;
    *produced += int32_t(take);
    d.position += int64_t(take);
  }
  return noErr;
}
