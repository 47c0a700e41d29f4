/*
 * Decodes a movie's video through FFmpeg and keeps one frame of it as RGB words. Open builds the
 * Decoder that the other calls share. ShowAt pulls frames into `ahead` and moves them on to
 * `shown` until the one ahead begins after the wanted time, then Convert turns the shown frame
 * into pixels. Without a successful Open, ShowAt fails and the getters answer zero, -1 or an empty
 * picture.
 */
#include "platform/movie_picture.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ffmpeg_calls.h"

namespace {

// Further ahead than this the picture seeks rather than decode every frame
// in between.
constexpr double kDecodeAheadSeconds = 2.0;

// YCbCr to RGB, ITU-R BT.601: studio range (luma 16-235, chroma 16-240)
// and full range.
constexpr float kStudioLumaOffset = 16.0f;
constexpr float kChromaOffset = 128.0f;
// The 219 steps from 16 to 235 stretch to 0-255: luma 235 gives (235 - 16) * 255 / 219 = 255.
// Chroma spans 224 steps around 128, so 240 gives 112 * 255 / 224 = 127.5.
constexpr float kStudioLumaScale = 255.0f / 219.0f;
constexpr float kStudioChromaScale = 255.0f / 224.0f;
constexpr float kRedFromCr = 1.402f;
constexpr float kGreenFromCb = 0.344136f;
constexpr float kGreenFromCr = 0.714136f;
constexpr float kBlueFromCb = 1.772f;

// A pixel word: 0x00RRGGBB.
constexpr long kChannelMax = 255;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;

uint32_t PixelChannel(float value) { return uint32_t(std::clamp(std::lround(value), 0L, kChannelMax)); }

struct PlaneLayout {
  int chromaShiftX;
  int chromaShiftY;
  bool fullRange;
  bool gray;
};

bool PlaneLayoutOf(const AVFrame* frame, PlaneLayout* layout) {
  const bool jpegRange = frame->color_range == AVCOL_RANGE_JPEG;
  switch (AVPixelFormat(frame->format)) {
    case AV_PIX_FMT_YUV420P: *layout = {1, 1, jpegRange, false}; return true;
    // The J formats are full range by definition, whatever the frame's color_range says.
    case AV_PIX_FMT_YUVJ420P: *layout = {1, 1, true, false}; return true;
    case AV_PIX_FMT_YUV422P: *layout = {1, 0, jpegRange, false}; return true;
    case AV_PIX_FMT_YUVJ422P: *layout = {1, 0, true, false}; return true;
    case AV_PIX_FMT_YUV444P: *layout = {0, 0, jpegRange, false}; return true;
    case AV_PIX_FMT_YUVJ444P: *layout = {0, 0, true, false}; return true;
    case AV_PIX_FMT_GRAY8: *layout = {0, 0, jpegRange, true}; return true;
    default: return false;
  }
}

}  // namespace

struct MoviePicture::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;  // the frame being received
  AVFrame* shown = nullptr;    // the current frame
  AVFrame* ahead = nullptr;    // the first frame after the current one, once decoded
  int stream = -1;
  bool hasShown = false;
  bool hasAhead = false;
  bool draining = false;
  bool ended = false;
  int64_t frameNumber = -1;
  int64_t framesDecoded = 0;
  std::vector<uint32_t> pixels;

  // Also runs for a half-built Decoder when Open gives up early; FFmpeg's free calls accept
  // pointers that are still null.
  ~Decoder() {
    Ffmpeg()->av_frame_free(&ahead);
    Ffmpeg()->av_frame_free(&shown);
    Ffmpeg()->av_frame_free(&decoded);
    Ffmpeg()->av_packet_free(&packet);
    Ffmpeg()->avcodec_free_context(&codec);
    Ffmpeg()->avformat_close_input(&format);
  }

  const AVStream* Stream() const { return format->streams[stream]; }
  int64_t Origin() const { return Stream()->start_time != AV_NOPTS_VALUE ? Stream()->start_time : 0; }
  static int64_t StampOf(const AVFrame* frame) {
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  }

  // The next decoded frame into `decoded`: 1 at the end of the stream.
  OSErr ReceiveNext(int* end) {
    *end = 0;
    // Asks the decoder first and feeds it a packet only when it wants more, because one packet may
    // yield no frame or several.
    for (;;) {
      const int result = Ffmpeg()->avcodec_receive_frame(codec, decoded);
      if (result == 0) {
        ++framesDecoded;
        return noErr;
      }
      if (result == AVERROR_EOF) {
        ended = true;
        *end = 1;
        return noErr;
      }
      if (result != AVERROR(EAGAIN)) return kErrAudioStreamDamaged;
      if (draining) {
        *end = 1;
        return noErr;
      }
      const int read = Ffmpeg()->av_read_frame(format, packet);
      if (read == AVERROR_EOF) {
        // The null packet makes the decoder give out the frames it still holds back; the loop goes
        // on receiving them until AVERROR_EOF.
        draining = true;
        if (Ffmpeg()->avcodec_send_packet(codec, nullptr) < 0) return kErrAudioStreamDamaged;
        continue;
      }
      if (read < 0) return kErrAudioStreamDamaged;
      const int sent = packet->stream_index == stream ? Ffmpeg()->avcodec_send_packet(codec, packet) : 0;
      Ffmpeg()->av_packet_unref(packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) return kErrAudioStreamDamaged;
    }
  }

  void Take(AVFrame** from) {
    // av_frame_move_ref overwrites its target without freeing it, so the old picture's buffers
    // must be let go first.
    Ffmpeg()->av_frame_unref(shown);
    Ffmpeg()->av_frame_move_ref(shown, *from);
    hasShown = true;
  }

  OSErr Convert() {
    PlaneLayout layout{};
    if (!PlaneLayoutOf(shown, &layout)) return kMsgNoConverter;
    const int width = shown->width;
    const int height = shown->height;
    pixels.resize(size_t(width) * size_t(height));
    const float lumaScale = layout.fullRange ? 1.0f : kStudioLumaScale;
    const float lumaOffset = layout.fullRange ? 0.0f : kStudioLumaOffset;
    const float chromaScale = layout.fullRange ? 1.0f : kStudioChromaScale;
    for (int y = 0; y < height; ++y) {
      // Rows lie linesize bytes apart, which can be more than the width because of padding; the
      // output rows are packed.
      const uint8_t* luma = shown->data[0] + ptrdiff_t(y) * shown->linesize[0];
      const int chromaRow = y >> layout.chromaShiftY;
      const uint8_t* cb = layout.gray ? nullptr : shown->data[1] + ptrdiff_t(chromaRow) * shown->linesize[1];
      const uint8_t* cr = layout.gray ? nullptr : shown->data[2] + ptrdiff_t(chromaRow) * shown->linesize[2];
      uint32_t* out = pixels.data() + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x) {
        const float l = (float(luma[x]) - lumaOffset) * lumaScale;
        float u = 0.0f;
        float v = 0.0f;
        if (!layout.gray) {
          // With 4:2:0, pixels (6, 4) and (7, 5) both read chroma column 3 of row 2.
          u = (float(cb[x >> layout.chromaShiftX]) - kChromaOffset) * chromaScale;
          v = (float(cr[x >> layout.chromaShiftX]) - kChromaOffset) * chromaScale;
        }
        out[x] = PixelChannel(l + kRedFromCr * v) << kRedShift |
                 PixelChannel(l - kGreenFromCb * u - kGreenFromCr * v) << kGreenShift | PixelChannel(l + kBlueFromCb * u);
      }
    }
    return noErr;
  }
};

MoviePicture::MoviePicture() = default;
MoviePicture::~MoviePicture() = default;

OSErr MoviePicture::Open(const char* path) {
  if (Ffmpeg() == nullptr) return kMsgNoConverter;
  // Held locally until everything is open, so a failed Open leaves decoder_ as it was.
  auto decoder = std::make_unique<Decoder>();
  if (Ffmpeg()->avformat_open_input(&decoder->format, path, nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  if (Ffmpeg()->avformat_find_stream_info(decoder->format, nullptr) < 0) return kErrAudioStreamDamaged;
  const AVCodec* codec = nullptr;
  decoder->stream = Ffmpeg()->av_find_best_stream(decoder->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (decoder->stream == AVERROR_STREAM_NOT_FOUND) return kMsgMovieNothingUsable;
  if (decoder->stream < 0 || codec == nullptr) return kMsgNoConverter;
  decoder->codec = Ffmpeg()->avcodec_alloc_context3(codec);
  if (decoder->codec == nullptr) return kErrMemFull;
  if (Ffmpeg()->avcodec_parameters_to_context(decoder->codec, decoder->Stream()->codecpar) < 0 ||
      Ffmpeg()->avcodec_open2(decoder->codec, codec, nullptr) < 0 || decoder->codec->width <= 0 ||
      decoder->codec->height <= 0) {
    return kMsgNoConverter;
  }
  decoder->packet = Ffmpeg()->av_packet_alloc();
  decoder->decoded = Ffmpeg()->av_frame_alloc();
  decoder->shown = Ffmpeg()->av_frame_alloc();
  decoder->ahead = Ffmpeg()->av_frame_alloc();
  if (decoder->packet == nullptr || decoder->decoded == nullptr || decoder->shown == nullptr ||
      decoder->ahead == nullptr) {
    return kErrMemFull;
  }
  decoder_ = std::move(decoder);
  return noErr;
}

int32_t MoviePicture::Width() const { return decoder_ ? decoder_->codec->width : 0; }
int32_t MoviePicture::Height() const { return decoder_ ? decoder_->codec->height : 0; }

double MoviePicture::FrameRate() const {
  if (!decoder_) return 0.0;
  const AVRational rate = decoder_->Stream()->avg_frame_rate.num > 0 ? decoder_->Stream()->avg_frame_rate
                                                                     : decoder_->Stream()->r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

double MoviePicture::Duration() const {
  // An unknown duration is AV_NOPTS_VALUE, a negative number, and so gives 0 as well.
  if (!decoder_ || decoder_->format->duration <= 0) return 0.0;
  return double(decoder_->format->duration) / AV_TIME_BASE;
}

OSErr MoviePicture::ShowAt(double seconds) {
  if (!decoder_ || !std::isfinite(seconds)) return kErrParam;
  Decoder& d = *decoder_;
  const double unit = av_q2d(d.Stream()->time_base);
  if (!(unit > 0.0)) return kErrAudioStreamDamaged;
  // The small addition keeps a quotient that falls just short of a whole stamp from flooring to
  // the one before: with a time base of 1/10, 0.3 / 0.1 comes out as 2.9999999999999996 and must
  // give 3.
  const int64_t target = d.Origin() + int64_t(std::floor(std::max(0.0, seconds) / unit + 1e-6));
  const int64_t shownAt = d.hasShown ? Decoder::StampOf(d.shown) : INT64_MIN;
  // Already there: the shown frame begins at or before the time and the
  // next one after it.
  if (d.hasShown && shownAt <= target && d.hasAhead && target < Decoder::StampOf(d.ahead)) return noErr;
  // Past the last frame no later one can come, so it stays current without asking the decoder
  // again.
  if (d.hasShown && shownAt <= target && d.ended && !d.hasAhead) return noErr;
  const bool back = d.hasShown && target < shownAt;
  const int64_t from = d.hasShown ? shownAt : d.Origin();
  // Before a frame is shown, the distance counts from the stream's start: a first call for 1.5 s
  // decodes from there, one for 5 s seeks.
  const bool farAhead = double(target - from) * unit > kDecodeAheadSeconds;
  if (back || farAhead) {
    // Seeking backward lands on a keyframe at or before the target, from which the loop below
    // decodes up to it.
    if (Ffmpeg()->av_seek_frame(d.format, d.stream, target, AVSEEK_FLAG_BACKWARD) < 0) return kErrAudioStreamDamaged;
    // Drops frames buffered from the old position and lets a drained decoder take packets again.
    Ffmpeg()->avcodec_flush_buffers(d.codec);
    d.hasShown = false;
    d.hasAhead = false;
    d.draining = false;
    d.ended = false;
  }
  bool changed = false;
  for (;;) {
    if (d.hasAhead) {
      // With frames at 0, 40 and 80 and a target of 50, 0 and 40 pass through `shown` and 80 stays
      // ahead for the next call. With nothing shown yet, even a later frame is taken, so a time
      // before the first frame still gets a picture.
      if (Decoder::StampOf(d.ahead) > target && d.hasShown) break;
      d.Take(&d.ahead);
      d.hasAhead = false;
      changed = true;
      continue;
    }
    int end = 0;
    if (OSErr status = d.ReceiveNext(&end); status != noErr) return status;
    if (end != 0) break;
    Ffmpeg()->av_frame_unref(d.ahead);
    Ffmpeg()->av_frame_move_ref(d.ahead, d.decoded);
    d.hasAhead = true;
  }
  if (!d.hasShown) return kErrAudioStreamDamaged;
  // Only the frame the loop settled on is converted, not those passed on the way.
  if (changed) {
    if (OSErr status = d.Convert(); status != noErr) return status;
    const double start = double(Decoder::StampOf(d.shown) - d.Origin()) * unit;
    // Rounding absorbs coarse stamps: at 30000/1001 frames per second, a start of 3.337 s gives
    // 100.01, so frame 100. An unknown rate gives 0.
    d.frameNumber = std::llround(start * FrameRate());
  }
  return noErr;
}

int64_t MoviePicture::FrameNumber() const { return decoder_ ? decoder_->frameNumber : -1; }

// The reference stays with the picture, and its contents change when ShowAt converts another
// frame.
const std::vector<uint32_t>& MoviePicture::Pixels() const {
  static const std::vector<uint32_t> none;
  return decoder_ ? decoder_->pixels : none;
}

int64_t MoviePicture::FramesDecoded() const { return decoder_ ? decoder_->framesDecoded : 0; }
