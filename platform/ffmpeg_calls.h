// FFmpeg's calls as the platform's media readers and writer use them. The libraries
// are opened when the first media file is read, not linked: they bring
// about a hundred libraries of their own, whose loading every start of the
// program would pay. Included by the platform's media files alone.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#define KESTEL_FFMPEG_CALLS(X)                                                                                  \
  X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) \
  X(av_frame_move_ref)                                                                                          \
  X(av_log_set_level) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_rescale_q)                   \
  X(av_get_bytes_per_sample) X(av_sample_fmt_is_planar)                                                         \
  X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)                          \
  X(avcodec_alloc_context3) X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2)                   \
  X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)                              \
  X(av_find_best_stream) X(av_read_frame) X(av_seek_frame) X(avformat_close_input) X(avformat_find_stream_info) \
  X(avformat_open_input)                                                                                        \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_write_header) X(av_write_frame)           \
  X(av_write_trailer) X(avformat_free_context) X(avio_open) X(avio_closep)                                     \
  X(av_dict_get) X(av_dict_set) X(av_dict_copy) X(av_guess_format) X(avcodec_parameters_copy)                   \
  X(av_packet_rescale_ts) X(av_interleaved_write_frame) X(avcodec_descriptor_get)

struct FfmpegCalls {
#define KESTEL_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
  KESTEL_FFMPEG_CALLS(KESTEL_FFMPEG_FIELD)
#undef KESTEL_FFMPEG_FIELD
};

// The calls, or null when a library or one of its calls is missing. The
// libraries stay loaded for the run; FFmpeg's own messages are silenced.
const FfmpegCalls* Ffmpeg();
