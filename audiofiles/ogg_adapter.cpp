/*
 * Reads and writes Ogg Vorbis files with the Xiph libraries. Reading has two paths, a whole decode
 * into an AIFF file and block-by-block playback; both open through OpenOggForRead, which the tag
 * reader shares, and both give up on a stream that reports nothing but holes. For playback the
 * open decoder is kept in the DecodedStream from OpenOggStream to CloseOggStream, and each fill
 * carries on where the last one stopped. Writing runs the samples through libvorbis's analysis
 * into packets and through libogg into pages, until the page marked as last has been written.
 */
#include "audiofiles/ogg_adapter.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/plain_source.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/tag_texts.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "platform/status.h"

namespace {

// Room for 1024 stereo frames of 16 bits. ov_read often returns less than it is offered, so this
// is a ceiling and not a block size.
constexpr int32_t kOggDecodeBytes = 4096;
constexpr int16_t kOggDecodedBits = 16;
constexpr int kOggMostChannels = 2;
constexpr int kOggBigEndian = 1, kOggLittleEndian = 0, kOggWordBytes = 2, kOggSigned = 1;
// Holes in a row that deliver nothing: a stream that only reports holes is
// taken for a damaged one rather than read for ever.
constexpr int kOggHoleLimit = 64;
constexpr int32_t kOggEncodeFrames = 16384;
constexpr const char* kOggEncoderComment = "ENCODER=Kestel";
constexpr double kOggKilobitsPerBit = 0.001;

// Owns one open decoder. `open` is set only after ov_fopen succeeded, so a file that failed to
// open is not cleared.
struct VorbisFile {
  OggVorbis_File file = {};
  bool open = false;
  ~VorbisFile() {
    if (open) ov_clear(&file);
  }
};

// The state of one encode: libvorbis's and libogg's records, released
// together whatever step failed.
struct VorbisEncoder {
  // These records refer to one another: `dsp` keeps a pointer to `info`, and `block` one to `dsp`.
  // The object must therefore stay in place and not be copied.
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // Covers `dsp` and `block` together; both it and `streaming` are set only after the records they
  // guard are initialised, so the destructor clears nothing that was never set up.
  bool analysing = false;
  bool streaming = false;

  VorbisEncoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoder() {
    // Released in the reverse order of set-up, with `info` last because the analysis state uses
    // it.
    if (streaming) ogg_stream_clear(&stream);
    if (analysing) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// libogg keeps a page's header and body in separate buffers, which must reach the file in this
// order, one right after the other.
OSErr WritePage(NativeFile file, const ogg_page& page) {
  for (const auto& [bytes, length] : {std::pair{page.header, page.header_len}, std::pair{page.body, page.body_len}}) {
    int32_t count = int32_t(length);
    if (OSErr status = WriteFileBytes(file, &count, bytes); status != noErr) return status;
    // The count comes back as the bytes written, so a short write without an error status is taken
    // for a full disk.
    if (count != int32_t(length)) return kErrDiskFull;
  }
  return noErr;
}

void AddTags(const AudioFileMetadata& tags, vorbis_comment* comment) {
  const auto add = [comment](const char* key, const std::string& value) {
    if (!value.empty()) vorbis_comment_add_tag(comment, key, value.c_str());
  };
  // Pascal strings start with a length byte: 3, 'A', 'b', 'c' gives "Abc". An empty one gives an
  // empty text, which `add` leaves out.
  const auto text = [](const uint8_t* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); };
  add("Title", text(tags.title));
  add("Artist", text(tags.artist));
  add("Album", text(tags.album));
  // Year 0 stands for none.
  if (tags.year != 0) add("Year", std::to_string(tags.year));
}

// Hands every block the analysis has ready to the stream and writes every
// page that fills; *ended once the last page is out.
OSErr DrainAnalysis(VorbisEncoder* encoder, NativeFile file, bool* ended) {
  while (vorbis_analysis_blockout(&encoder->dsp, &encoder->block) == 1) {
    // No packet is asked for here, since the block goes through the bitrate stage, which delivers
    // the packets in the loop below.
    vorbis_analysis(&encoder->block, nullptr);
    vorbis_bitrate_addblock(&encoder->block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&encoder->dsp, &packet) == 1) {
      ogg_stream_packetin(&encoder->stream, &packet);
      ogg_page page;
      // Gives a page only when enough packets have gathered or the stream has ended. The rest
      // stays in the stream for the next call, so nothing is lost between rounds.
      while (ogg_stream_pageout(&encoder->stream, &page) != 0) {
        if (OSErr status = WritePage(file, page); status != noErr) return status;
        // Set but never cleared here: the caller starts it at false.
        if (ogg_page_eos(&page) != 0) *ended = true;
      }
    }
  }
  return noErr;
}

OSErr EncodeOggVorbis(const PlainSource& source, NativeFile file, const AudioFileMetadata* tags, int32_t bitRate) {
  const PlainLayout& layout = source.Layout();
  VorbisEncoder encoder;
  // At 0.003125 per kbit/s, 128 kbit/s asks for quality 0.4 and 320 for 1.0, the top of the
  // encoder's scale. Anything but 0 means it has no mode for these channels, rate and quality.
  if (vorbis_encode_init_vbr(&encoder.info, layout.channels, long(source.Rate()),
                             float(bitRate * kOggQualityPerKilobit)) != 0) {
    return kErrParam;
  }
  vorbis_comment_add(&encoder.comment, kOggEncoderComment);
  if (tags != nullptr) AddTags(*tags, &encoder.comment);
  if (vorbis_analysis_init(&encoder.dsp, &encoder.info) != 0) return kErrParam;
  vorbis_block_init(&encoder.dsp, &encoder.block);
  encoder.analysing = true;
  // Every export its own stream serial number.
  std::random_device entropy;
  ogg_stream_init(&encoder.stream, int(entropy()));
  encoder.streaming = true;

  ogg_packet header, commentHeader, codeHeader;
  // A Vorbis stream opens with exactly these three packets in this order. The comments must be
  // complete by now, as they are packed here.
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&encoder.stream, &header);
  ogg_stream_packetin(&encoder.stream, &commentHeader);
  ogg_stream_packetin(&encoder.stream, &codeHeader);
  ogg_page page;
  // Unlike pageout, flush also gives out a page that is not full, so the first audio packet starts
  // on a page of its own, as the format requires.
  while (ogg_stream_flush(&encoder.stream, &page) != 0) {
    if (OSErr status = WritePage(file, page); status != noErr) return status;
  }

  // libvorbis expects samples around -1 to 1. For 16 bits the factor is 1/32768, so -32768 becomes
  // -1.0; float samples pass through unscaled.
  const double scale = layout.isFloat ? 1.0 : 1.0 / std::ldexp(1.0, layout.bits - 1);
  std::vector<uint8_t> block(size_t(kOggEncodeFrames) * size_t(layout.BytesPerFrame()));
  int64_t first = 0;
  bool ended = false;
  // Runs one round past the samples: the read that gives 0 frames marks the end for the encoder,
  // and draining then brings out the last page.
  while (!ended) {
    int32_t got = 0;
    if (OSErr status = source.ReadFrames(first, kOggEncodeFrames, block.data(), &got); status != noErr) return status;
    if (got > 0) {
      // Asked for anew in each round, because the pointers hold only until vorbis_analysis_wrote.
      // There is one array per channel, so the loop takes the interleaved samples apart.
      float** buffer = vorbis_analysis_buffer(&encoder.dsp, got);
      const uint8_t* at = block.data();
      for (int32_t frame = 0; frame < got; ++frame) {
        for (int16_t channel = 0; channel < layout.channels; ++channel) {
          buffer[channel][frame] = float(ReadPlainSample(at, layout) * scale);
          at += layout.BytesPerSample();
        }
      }
      first += got;
      if (gUserInterface.UpdateProgress(first) != noErr) return kErrUserCanceled;
    }
    // 0 frames tells the encoder the stream ends.
    vorbis_analysis_wrote(&encoder.dsp, got);
    if (OSErr status = DrainAnalysis(&encoder, file, &ended); status != noErr) return status;
    // The encoder was told of the end but gave no last page; going on would repeat this round for
    // ever.
    if (got == 0 && !ended) return kErrIo;
  }
  return noErr;
}

// Opens the file's stream; its format in *info. kErrAudioDataSize when it
// is no Ogg Vorbis stream.
OSErr OpenOggForRead(const FileSpec* source, VorbisFile* vorbis, const vorbis_info** info) {
  if (source->name[0] == 0) return kErrFileNotFound;
  if (ov_fopen(SpecPath(source).c_str(), &vorbis->file) != 0) return kErrAudioDataSize;
  vorbis->open = true;
  *info = ov_info(&vorbis->file, -1);
  if (*info == nullptr || (*info)->rate <= 0 || (*info)->channels <= 0) return kErrAudioStreamDamaged;
  return noErr;
}

}  // namespace

OSErr DecodeOggToAiff(const FileSpec* source, NativeFile destination, int16_t message) {
  VorbisFile vorbis;
  const vorbis_info* info = nullptr;
  if (OSErr status = OpenOggForRead(source, &vorbis, &info); status != noErr) return status;
  if (info->channels > kOggMostChannels) return kErrUnimplemented;
  const int16_t channels = int16_t(info->channels);
  const ogg_int64_t total = ov_pcm_total(&vorbis.file, -1);
  DecodedOutput output(destination, kFileTypeAiff);
  const DecodedFormat format = {channels, double(info->rate), kOggDecodedBits, kSampleNone};
  // ov_pcm_total counts frames and is negative when the length is not known, which becomes 0 here.
  // One second of stereo at 44100 gives 44100 * 2 * 2 = 176400 bytes.
  const int64_t expected = total > 0 ? int64_t(total) * channels * kOggWordBytes : 0;
  if (OSErr status = output.Begin(format, message, expected); status != noErr) return status;

  std::vector<char> block(kOggDecodeBytes);
  int holes = 0;
  for (;;) {
    int section = 0;
    // AIFF holds big-endian samples, hence the byte order. The result is a count of bytes;
    // `section` has to be passed but is not used.
    const long result = ov_read(&vorbis.file, block.data(), int(block.size()), kOggBigEndian, kOggWordBytes, kOggSigned,
                                &section);
    if (result == 0) break;
    if (result == OV_HOLE) {
      // Up to 64 holes in a row are skipped and the 65th ends the decode. Any delivered data
      // starts the count again.
      if (++holes > kOggHoleLimit) return kErrAudioStreamDamaged;
      continue;
    }
    if (result < 0) return kErrAudioStreamDamaged;
    holes = 0;
    if (OSErr status = output.Write(block.data(), int32_t(result)); status != noErr) return status;
  }
  // A stream that opens but yields no samples counts as damaged, so no empty AIFF is finished.
  if (output.BytesWritten() == 0) return kErrAudioStreamDamaged;
  return output.Finish();
}

OSErr ExportOgg(const FileSpec* destination, const FileSpec* source, int16_t message, const AudioFileMetadata* tags,
                int32_t bitRate) {
  PlainSource input;
  // The source is opened and checked before the destination is created, so a bad source leaves
  // nothing to remove.
  if (OSErr status = input.Open(source); status != noErr) return status;
  if (input.Frames() == 0) return kErrAudioStreamDamaged;
  if (OSErr status = TbFileCreate(destination, kKestelCreator, kFileTypeOgg); status != noErr) return status;
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(destination, kOpenReadWrite, &file);
  if (status == noErr) {
    gUserInterface.BeginProgressDefault(message, 0, input.Frames(), 0);
    status = EncodeOggVorbis(input, file, tags, bitRate);
    gUserInterface.EndProgress();
  }
  // Closing may be the first to report a failed write, so it counts as a failure unless an earlier
  // error is already held. It comes before the deletion below.
  if (file != kNoNativeFile && CloseFile(file) != noErr && status == noErr) status = kErrIo;
  if (status != noErr) TbFileDelete(destination);
  return status;
}

OSErr ReadOggTags(const FileSpec* source, AudioFileFacts* facts) {
  *facts = AudioFileFacts{};
  VorbisFile vorbis;
  const vorbis_info* info = nullptr;
  if (OSErr status = OpenOggForRead(source, &vorbis, &info); status != noErr) return status;
  facts->rate = int32_t(info->rate);
  facts->channels = int16_t(info->channels);
  // Vorbis stores no sample width; this is the width the decoder here delivers.
  facts->bits = kOggDecodedBits;
  facts->frames = std::max<int64_t>(0, ov_pcm_total(&vorbis.file, -1));
  const long average = ov_bitrate(&vorbis.file, -1);
  // ov_bitrate gives a negative code when it cannot work out an average, and the nominal rate from
  // the header then stands in. That may be unset too, which ends as 0.
  const long bitsPerSecond = average > 0 ? average : info->bitrate_nominal;
  // From bit/s to the nearest kbit/s: 127600 gives 128.
  facts->bitRate = bitsPerSecond > 0 ? int32_t(std::lround(bitsPerSecond * kOggKilobitsPerBit)) : 0;
  if (const vorbis_comment* comment = ov_comment(&vorbis.file, -1); comment != nullptr)
    for (int i = 0; i < comment->comments; ++i)
      TakeVorbisComment(comment->user_comments[i], size_t(comment->comment_lengths[i]), &facts->tags);
  return noErr;
}

OSErr OpenOggStream(DecodedStream* stream) {
  if (stream == nullptr) return kErrParam;
  // A stream that already has a decoder is left as it is, playing position included.
  if (stream->decoder != nullptr) return noErr;
  // Held by the unique_ptr until every check has passed, so each early return closes the file. The
  // release at the end hands it to the stream, and CloseOggStream must then delete it.
  auto vorbis = std::make_unique<VorbisFile>();
  const vorbis_info* info = nullptr;
  if (OSErr status = OpenOggForRead(&stream->file, vorbis.get(), &info); status != noErr) return status;
  if (info->channels > kOggMostChannels) return kErrUnimplemented;
  stream->sampleRate = float(info->rate);
  stream->channels = int16_t(info->channels);
  stream->bits = kOggDecodedBits;
  // Little-endian samples, matching the byte order FillOggStreamBuffer asks ov_read for; the two
  // must change together.
  stream->code = kSampleSowt;
  const double seconds = ov_time_total(&vorbis->file, -1);
  stream->duration = seconds > 0 ? seconds : 0.0;
  // DecodedFrameBytes is given the stream itself, so the format fields above are filled first. An
  // unknown length gives 0.
  stream->totalBytes = std::max<int64_t>(0, ov_pcm_total(&vorbis->file, -1)) * DecodedFrameBytes(*stream);
  const long average = ov_bitrate(&vorbis->file, -1);
  // Kept in bit/s here, whereas ReadOggTags gives kbit/s.
  stream->bitRate = int32_t(average > 0 ? average : std::max<long>(0, info->bitrate_nominal));
  stream->decoder = vorbis.release();
  return noErr;
}

OSErr FillOggStreamBuffer(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended, int32_t* delivered) {
  BeginStreamBlock(*stream, &bytes, ended, delivered);
  auto* vorbis = static_cast<VorbisFile*>(stream->decoder);
  auto* target = static_cast<char*>(buffer);
  OSErr status = vorbis == nullptr ? kErrParam : noErr;
  // A waiting seek is taken only when there is a decoder to carry it out. A negative frame means
  // to read on from the present position.
  const int64_t frame = status == noErr ? TakeStreamSeekFrame(stream) : -1;
  if (frame >= 0) {
    const ogg_int64_t total = ov_pcm_total(&vorbis->file, -1);
    // A seek to the end or beyond finishes the stream without reading. With an unknown, negative
    // total the seek is tried and its own result decides.
    if (total >= 0 && frame >= total) *ended = true;
    else if (ov_pcm_seek(&vorbis->file, ogg_int64_t(frame)) != 0) status = kErrAudioStreamDamaged;
  }
  int holes = 0;
  // ov_read hands over a piece at a time, so the block is filled by repeated reads, each placed
  // after the bytes already delivered.
  while (status == noErr && !*ended && *delivered < bytes) {
    int section = 0;
    const long result = ov_read(&vorbis->file, target + *delivered, bytes - *delivered, kOggLittleEndian,
                                kOggWordBytes, kOggSigned, &section);
    if (result == 0) {
      *ended = true;
    } else if (result == OV_HOLE) {
      // Counted within one call only; the next block starts again from 0.
      if (++holes > kOggHoleLimit) status = kErrAudioStreamDamaged;
    } else if (result < 0) {
      status = kErrAudioStreamDamaged;
    } else {
      holes = 0;
      *delivered += int32_t(result);
    }
  }
  // Reached on failures too, so that every block is completed in the same way, with the bytes
  // delivered so far taken into account.
  return FinishStreamBlock(status, buffer, bytes, *delivered, ended);
}

void CloseOggStream(DecodedStream* stream) {
  if (stream == nullptr || stream->decoder == nullptr) return;
  // The type must be the one OpenOggStream stored, since its destructor is what closes the file.
  // Clearing the pointer makes a second close do nothing and lets the stream be opened again.
  delete static_cast<VorbisFile*>(stream->decoder);
  stream->decoder = nullptr;
}
