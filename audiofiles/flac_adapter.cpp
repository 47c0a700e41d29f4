/*
 * Connects the program to libFLAC, whose decoders push samples into callbacks. An import runs one
 * decoder to the end of the file, its callbacks writing an AIFF through DecodedOutput. Playback
 * keeps a decoder in the stream record from opening to closing: each block request takes what the
 * last FLAC frame left over, then decodes until the block is full. Encoding feeds plain samples in
 * batches to an encoder that writes the file itself, while facts and tags go through the chain of
 * metadata blocks without decoding audio. The decoder callbacks store their first failure, which
 * the calling function asks for afterwards.
 */
#include "audiofiles/flac_adapter.h"

#include <FLAC++/decoder.h>
#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/plain_samples.h"
#include "audiofiles/plain_source.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/tag_texts.h"
#include "core/ui_hooks.h"
#include "platform/status.h"

namespace {

constexpr int16_t kFlacShortBits = 16;
constexpr int16_t kFlacLongBits = 24;
constexpr int16_t kFlacMostChannels = 2;
constexpr int16_t kFlacFewestEncodedBits = 8;
// The highest of libFLAC's presets. The level changes the file's size and the encoding time, not
// the decoded samples.
constexpr uint32_t kFlacCompressionLevel = 8;
// Spare room behind the tags, which lets WriteFlacTags lengthen them later without moving the
// audio.
constexpr uint32_t kFlacPaddingBytes = 1234;
// Also the distance between two progress updates, so a cancel is noticed after at most this many
// frames.
constexpr int32_t kFlacEncodeFrames = 16384;
constexpr double kFlacKilobitsPerBit = 0.001;

// Decodes a file into interleaved samples of the AIFF the import reads.
class OurDecoder : public FLAC::Decoder::File {
 public:
  OurDecoder(NativeFile destination, int16_t message) : output_(destination, kFileTypeAiff), message_(message) {}

  OSErr Status() const { return status_; }
  bool SawDamage() const { return damaged_; }
  uint64_t FramesDecoded() const { return framesDecoded_; }
  uint64_t FramesStated() const { return framesStated_; }
  OSErr Finish() { return output_.Finish(); }

 protected:
  ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[]) override {
    // A frame that disagrees with the stream's header is no part of it.
    if (!begun_ || int16_t(frame->header.channels) != format_.channels ||
        int16_t(frame->header.bits_per_sample) != format_.bits) {
      return Abort(kErrAudioStreamDamaged);
    }
    const uint32_t frames = frame->header.blocksize;
    const int32_t bytesPerSample = format_.bits / kBitsPerByte;
    // A stereo 24-bit frame of 4096 samples per channel needs 4096 x 2 x 3 = 24576 bytes. The
    // vector is a member so that its memory is reused from frame to frame.
    samples_.resize(size_t(frames) * size_t(format_.channels) * size_t(bytesPerSample));
    uint8_t* at = samples_.data();
    for (uint32_t i = 0; i < frames; ++i) {
      for (int16_t channel = 0; channel < format_.channels; ++channel) {
        const uint32_t value = uint32_t(buffer[channel][i]);
        // The byte order must match the code metadata_callback put in the header: a 16-bit 0x1234
        // is stored as 34 12, a 24-bit 0x123456 as 12 34 56.
        if (format_.bits == kFlacShortBits) {
          *at++ = uint8_t(value);
          *at++ = uint8_t(value >> 8);
        } else {
          *at++ = uint8_t(value >> 16);
          *at++ = uint8_t(value >> 8);
          *at++ = uint8_t(value);
        }
      }
    }
    if (OSErr status = output_.Write(samples_.data(), int32_t(samples_.size())); status != noErr) {
      return Abort(status);
    }
    framesDecoded_ += frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  void metadata_callback(const ::FLAC__StreamMetadata* metadata) override {
    // Only the first stream information counts. A second Begin would empty the file and discard
    // the samples already written.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || begun_) return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    const int16_t bits = int16_t(info.bits_per_sample);
    if ((bits != kFlacShortBits && bits != kFlacLongBits) || info.channels > uint32_t(kFlacMostChannels)) {
      // This callback has no result to stop the decoder with. Because begun_ stays false, the
      // first audio frame aborts the run, and Abort keeps this more exact status.
      status_ = kErrUnimplemented;
      return;
    }
    // 16-bit samples keep the decoder's little-endian order (AIFC
    // "little endian"); 24-bit samples are written big-endian.
    format_ = {int16_t(info.channels), double(info.sample_rate), bits, bits == kFlacShortBits ? kSampleSowt : kSampleNone};
    framesStated_ = info.total_samples;
    // One second of 44100 Hz 16-bit stereo gives 44100 x 2 x 2 = 176400 bytes. A header that
    // leaves the total at 0 gives 0, which Begin takes as not known.
    const int64_t expected = int64_t(info.total_samples) * info.channels * (bits / kBitsPerByte);
    status_ = output_.Begin(format_, message_, expected);
    begun_ = status_ == noErr;
  }

  void error_callback(::FLAC__StreamDecoderErrorStatus) override { damaged_ = true; }

 private:
  ::FLAC__StreamDecoderWriteStatus Abort(OSErr status) {
    // The first failure is kept, since later ones are usually its consequences.
    if (status_ == noErr) status_ = status;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }

  DecodedOutput output_;
  int16_t message_;
  DecodedFormat format_ = {};
  std::vector<uint8_t> samples_;
  OSErr status_ = noErr;
  // True once Begin succeeded, so format_ is valid and the output has its header.
  bool begun_ = false;
  bool damaged_ = false;
  uint64_t framesDecoded_ = 0;
  // 0 when the header does not state a length; DecodeFlacToAiff then skips the comparison.
  uint64_t framesStated_ = 0;
};

// Decodes a file block by block for playback: each frame the decoder
// hands over is written as native little-endian samples (24-bit ones in
// three bytes) straight into the block being asked for, and what does not
// fit waits as pending frames for the next block. The pending buffer is
// made when the file is opened, for the stream's largest frame.
class FlacStreamDecoder : public FLAC::Decoder::File {
 public:
  explicit FlacStreamDecoder(DecodedStream* stream) : stream_(stream) {}

  OSErr Status() const { return status_; }
  bool Damaged() const { return damaged_; }

  // Asks for `bytes` into `target`; the pending frames go first.
  void BeginRequest(uint8_t* target, int32_t bytes) {
    output_ = target;
    wanted_ = bytes;
    // With 6384 bytes pending and 10000 wanted, all 6384 are copied and 3616 remain for the
    // decoder. If the pending bytes cover the request, wanted_ drops to 0 and nothing is decoded.
    const int32_t taken = std::min(wanted_, pendingBytes_ - pendingFrom_);
    if (taken > 0) {
      std::memcpy(output_, pending_.data() + pendingFrom_, size_t(taken));
      pendingFrom_ += taken;
      output_ += taken;
      wanted_ -= taken;
    }
  }
  int32_t Wanted() const { return wanted_; }
  // Frames decoded before a seek are not the new place's.
  void SeekTo(uint64_t frame) {
    pendingBytes_ = pendingFrom_ = 0;
    // With nothing wanted, a frame that arrives during the seek goes whole into pending_ and never
    // into the previous caller's buffer, which may be gone.
    wanted_ = 0;
    position_ = frame;
  }
  // The frames decoded from the stream's start (or from the last seek's
  // frame on).
  uint64_t Position() const { return position_; }

 protected:
  ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[]) override {
    const int32_t channels = stream_->channels;
    if (int32_t(frame->header.channels) != channels || int32_t(frame->header.bits_per_sample) != stream_->bits) {
      return Abort(kErrAudioStreamDamaged);
    }
    const int32_t frameBytes = DecodedFrameBytes(*stream_);
    const int32_t frames = int32_t(frame->header.blocksize);
    // The check covers the whole frame, not just its surplus, because after a seek all of it lands
    // in pending_. A frame larger than the header's maximum block size is refused instead of
    // growing the buffer during playback.
    if (size_t(frames) * size_t(frameBytes) > pending_.size()) return Abort(kErrAudioStreamDamaged);
    // For 16-bit stereo, a request of 10000 bytes takes 2500 frames. From a FLAC frame of 4096,
    // the other 1596 (6384 bytes) wait for the next block.
    const int32_t direct = std::min(frames, wanted_ / frameBytes);
    uint8_t* at = output_;
    // Overwriting the pending frames loses nothing: DecodeFlacBlock decodes only while bytes are
    // wanted, and BeginRequest leaves bytes wanted only after it has used up the pending ones.
    pendingBytes_ = pendingFrom_ = 0;
    for (int32_t i = 0; i < frames; ++i) {
      // The target changes in mid-frame. With direct 0 everything goes to pending_; with direct
      // equal to frames the change never happens.
      if (i == direct) at = pending_.data();
      for (int32_t channel = 0; channel < channels; ++channel) {
        const uint32_t value = uint32_t(buffer[channel][i]);
        *at++ = uint8_t(value);
        *at++ = uint8_t(value >> 8);
        if (stream_->bits == kFlacLongBits) *at++ = uint8_t(value >> 16);
      }
    }
    output_ += direct * frameBytes;
    wanted_ -= direct * frameBytes;
    pendingBytes_ = (frames - direct) * frameBytes;
    position_ += uint64_t(frames);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  void metadata_callback(const ::FLAC__StreamMetadata* metadata) override {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    const int16_t bits = int16_t(info.bits_per_sample);
    // A rate of 0 is refused here because the duration below divides by it.
    if ((bits != kFlacShortBits && bits != kFlacLongBits) || info.channels > uint32_t(kFlacMostChannels) ||
        info.sample_rate == 0) {
      status_ = kErrUnimplemented;
      return;
    }
    stream_->sampleRate = float(info.sample_rate);
    stream_->channels = int16_t(info.channels);
    stream_->bits = bits;
    stream_->code = kSampleFlac;
    stream_->duration = double(info.total_samples) / double(info.sample_rate);
    stream_->totalBytes = int64_t(info.total_samples) * DecodedFrameBytes(*stream_);
    // The rate of the decoded samples, not of the compressed file: 44100 x 2 x 16 = 1411200 bits a
    // second.
    stream_->bitRate = int32_t(info.sample_rate) * int32_t(info.channels) * bits;
    // Sized for the largest frame the header allows, so write_callback never has to allocate: 4096
    // frames of 16-bit stereo take 16384 bytes.
    pending_.assign(size_t(info.max_blocksize) * size_t(DecodedFrameBytes(*stream_)), 0);
  }

  void error_callback(::FLAC__StreamDecoderErrorStatus) override { damaged_ = true; }

 private:
  ::FLAC__StreamDecoderWriteStatus Abort(OSErr status) {
    if (status_ == noErr) status_ = status;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }

  DecodedStream* stream_;
  std::vector<uint8_t> pending_;
  int32_t pendingBytes_ = 0;
  int32_t pendingFrom_ = 0;
  uint8_t* output_ = nullptr;
  int32_t wanted_ = 0;
  uint64_t position_ = 0;
  OSErr status_ = noErr;
  bool damaged_ = false;
};

// The file encoder; its callbacks have nothing to add.
class OurEncoder : public FLAC::Encoder::File {};

// The tags as Vorbis comments; an empty block when no tag has a value.
void AddTagComments(const AudioFileMetadata& tags, FLAC::Metadata::VorbisComment* block) {
  const auto add = [block](const char* key, const std::string& value) {
    if (value.empty()) return;
    block->append_comment(FLAC::Metadata::VorbisComment::Entry(key, value.c_str()));
  };
  // The tags are length-prefixed: the first byte counts the characters that follow, so 3 'A' 'b'
  // 'c' becomes "Abc".
  const auto text = [](const uint8_t* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); };
  add("TITLE", text(tags.title));
  add("ARTIST", text(tags.artist));
  add("ALBUM", text(tags.album));
  if (tags.year != 0) add("DATE", std::to_string(tags.year));
}

OSErr EncodeSamples(OurEncoder* encoder, const PlainSource& source, int16_t message) {
  const PlainLayout& layout = source.Layout();
  std::vector<uint8_t> block(size_t(kFlacEncodeFrames) * size_t(layout.BytesPerFrame()));
  std::vector<FLAC__int32> samples(size_t(kFlacEncodeFrames) * size_t(layout.channels));
  gUserInterface.BeginProgressDefault(message, 0, source.Frames(), 0);
  OSErr status = noErr;
  for (int64_t first = 0; status == noErr && first < source.Frames();) {
    int32_t got = 0;
    status = source.ReadFrames(first, kFlacEncodeFrames, block.data(), &got);
    if (status != noErr || got == 0) break;
    const int32_t count = got * layout.channels;
    // Samples are widened one by one to the 32-bit integers libFLAC takes, with the channels still
    // interleaved; got counts frames, so stereo has twice as many samples.
    for (int32_t i = 0; i < count; ++i) {
      samples[size_t(i)] = FLAC__int32(ReadPlainSample(block.data() + i * layout.BytesPerSample(), layout));
    }
    // Besides a failed file write, this reports a mismatch found by the verifying decoder that
    // EncodeFlacFile switches on.
    if (!encoder->process_interleaved(samples.data(), uint32_t(got))) status = kErrIo;
    first += got;
    if (status == noErr && gUserInterface.UpdateProgress(first) != noErr) status = kErrUserCanceled;
  }
  gUserInterface.EndProgress();
  return status;
}

// Reads the file's metadata blocks into the chain and sets the iterator
// on the first. kErrAudioDataSize when it is no FLAC file.
OSErr ReadFlacChain(const FileSpec* file, FLAC::Metadata::Chain* chain, FLAC::Metadata::Iterator* blocks) {
  if (file->name[0] == 0) return kErrFileNotFound;
  // libFLAC's objects are constructed even when their memory could not be allocated; is_valid
  // tells.
  if (!chain->is_valid() || !blocks->is_valid()) return kErrMemFull;
  if (!chain->read(SpecPath(file).c_str())) return kErrAudioDataSize;
  blocks->init(*chain);
  return noErr;
}

// An ID3v2 tag: "ID3", version, revision, flags, and the size of what
// follows the header as four 7-bit bytes. The marker is looked for right
// after that size, where libFLAC's readers look: a tag with a footer is not
// skipped by them either, so such a file is no FLAC here.
constexpr int32_t kId3HeaderSize = 10;
constexpr char kFlacMarker[4] = {'f', 'L', 'a', 'C'};

int64_t Id3TagSize(const uint8_t* header) {
  if (std::memcmp(header, "ID3", 3) != 0) return 0;
  int64_t size = 0;
  // Each byte carries 7 bits, highest first: 00 00 02 01 is 2 x 128 + 1 = 257, so the function
  // returns 267, the offset just behind the tag. A file without a tag gives 0.
  for (int i = 6; i < kId3HeaderSize; ++i) size = size << 7 | (header[i] & 0x7F);
  return kId3HeaderSize + size;
}

}  // namespace

bool IsFlacFile(const FileSpec* spec) {
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(SpecPath(spec).c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                     &file) != noErr) {
    return false;
  }
  uint8_t header[kId3HeaderSize] = {};
  int32_t got = 0;
  bool flac = false;
  // Four bytes are enough for a bare marker. The full ten are required only further down, where
  // the tag's size has to be complete.
  if (NativeFileReadAt(file, 0, header, kId3HeaderSize, &got) == noErr && got >= int32_t(sizeof kFlacMarker)) {
    const int64_t marker = Id3TagSize(header);
    if (marker == 0) {
      flac = std::memcmp(header, kFlacMarker, sizeof kFlacMarker) == 0;
    } else if (got == kId3HeaderSize) {
      char after[sizeof kFlacMarker] = {};
      // The marker's offset comes from the file and may lie past its end; the read must therefore
      // deliver all four bytes before they are compared.
      flac = NativeFileReadAt(file, marker, after, int32_t(sizeof after), &got) == noErr &&
             got == int32_t(sizeof after) && std::memcmp(after, kFlacMarker, sizeof after) == 0;
    }
  }
  NativeFileClose(file);
  return flac;
}

OSErr DecodeFlacToAiff(const FileSpec* source, NativeFile destination, int16_t message) {
  OurDecoder decoder(destination, message);
  if (!decoder.is_valid()) return kErrMemFull;
  decoder.set_md5_checking(true);
  if (decoder.init(SpecPath(source)) != FLAC__STREAM_DECODER_INIT_STATUS_OK) return kErrParam;
  const bool processed = decoder.process_until_end_of_stream();
  // finish() compares the MD5 signature of what was decoded.
  const bool signatureMatched = decoder.finish();
  // The stored status goes first, so that a cancel, a full disk or an unsupported layout is not
  // reported as a damaged stream.
  if (decoder.Status() != noErr) return decoder.Status();
  // Any single sign of damage rejects the import, even when samples were written. Only a run that
  // passes every test reaches Finish, which puts the real size in the header.
  if (!processed || !signatureMatched || decoder.SawDamage() || decoder.FramesDecoded() == 0 ||
      (decoder.FramesStated() != 0 && decoder.FramesDecoded() != decoder.FramesStated())) {
    return kErrAudioStreamDamaged;
  }
  return decoder.Finish();
}

OSErr EncodeFlacFile(const FileSpec* destination, const FileSpec* source, int16_t message,
                     const AudioFileMetadata* tags) {
  PlainSource input;
  if (OSErr status = input.Open(source); status != noErr) return status;
  const PlainLayout& layout = input.Layout();
  if (input.Frames() == 0) return kErrAudioStreamDamaged;
  // Integer samples of 8 to 24 bits can be encoded, a wider range than the 16 and 24 bits the
  // decoders here accept.
  if (layout.isFloat || layout.bits < kFlacFewestEncodedBits || layout.bits > kFlacLongBits) return kErrUnimplemented;

  OurEncoder encoder;
  if (!encoder.is_valid()) return kErrMemFull;
  // The encoder decodes its own output and compares it with the input, so an encoding error fails
  // the export instead of going unnoticed.
  encoder.set_verify(true);
  encoder.set_compression_level(kFlacCompressionLevel);
  encoder.set_channels(uint32_t(layout.channels));
  encoder.set_bits_per_sample(uint32_t(layout.bits));
  encoder.set_sample_rate(uint32_t(input.Rate()));
  encoder.set_total_samples_estimate(uint64_t(input.Frames()));

  FLAC::Metadata::VorbisComment comments;
  FLAC::Metadata::Padding padding(kFlacPaddingBytes);
  if (tags != nullptr) AddTagComments(*tags, &comments);
  FLAC::Metadata::Prototype* blocks[] = {&comments, &padding};
  const bool withComments = comments.get_num_comments() > 0;
  // Without tags the array is entered one element later, which leaves the padding as the only
  // block. The encoder keeps pointers to the blocks, so comments and padding must live until
  // finish().
  encoder.set_metadata(withComments ? blocks : blocks + 1, withComments ? 2 : 1);

  const FLAC__StreamEncoderInitStatus init = encoder.init(SpecPath(destination));
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    TbFileDelete(destination);
    return init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR ? kErrIo : kErrAudioDataSize;
  }
  OSErr status = EncodeSamples(&encoder, input, message);
  // finish() writes the last frames and the final STREAMINFO, and checks
  // them against the verifying decoder.
  if (!encoder.finish() && status == noErr) status = kErrIo;
  // A cancel or a failure at any stage removes the incomplete file.
  if (status != noErr) TbFileDelete(destination);
  return status;
}

OSErr ReadFlacFacts(const FileSpec* source, AudioFileFacts* facts) {
  *facts = AudioFileFacts{};
  FLAC::Metadata::Chain chain;
  FLAC::Metadata::Iterator blocks;
  if (OSErr status = ReadFlacChain(source, &chain, &blocks); status != noErr) return status;
  bool sawFormat = false;
  do {
    const FLAC__MetadataType type = blocks.get_block_type();
    if (type == FLAC__METADATA_TYPE_STREAMINFO) {
      const std::unique_ptr<FLAC::Metadata::Prototype> block(blocks.get_block());
      const auto* info = dynamic_cast<const FLAC::Metadata::StreamInfo*>(block.get());
      // In a do loop, continue jumps to the condition, so next() still moves on to the following
      // block.
      if (info == nullptr) continue;
      facts->rate = int32_t(info->get_sample_rate());
      facts->channels = int16_t(info->get_channels());
      facts->bits = int16_t(info->get_bits_per_sample());
      facts->frames = int64_t(info->get_total_samples());
      // Tags alone do not make a result: without a positive rate and channel count the function
      // ends with kErrAudioStreamDamaged, though facts may be partly filled by then.
      sawFormat = facts->rate > 0 && facts->channels > 0;
    } else if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const std::unique_ptr<FLAC::Metadata::Prototype> block(blocks.get_block());
      const auto* comments = dynamic_cast<const FLAC::Metadata::VorbisComment*>(block.get());
      if (comments == nullptr) continue;
      for (uint32_t i = 0; i < comments->get_num_comments(); ++i) {
        const FLAC::Metadata::VorbisComment::Entry entry = comments->get_comment(i);
        TakeVorbisComment(entry.get_field(), entry.get_field_length(), &facts->tags);
      }
    }
  } while (blocks.next());
  if (!sawFormat) return kErrAudioStreamDamaged;
  // In kbit/s of the uncompressed samples: 2 x 16 x 44100 x 0.001 = 1411.2, stored as 1411.
  facts->bitRate = int32_t(int64_t(facts->channels) * facts->bits * facts->rate * kFlacKilobitsPerBit);
  return noErr;
}

OSErr WriteFlacTags(const FileSpec* destination, const AudioFileMetadata* tags) {
  FLAC::Metadata::Chain chain;
  FLAC::Metadata::Iterator blocks;
  if (OSErr status = ReadFlacChain(destination, &chain, &blocks); status != noErr) return status;
  // The wrapper the iterator hands out is the caller's; the block it
  // wraps stays the chain's, so changes to it are written.
  std::unique_ptr<FLAC::Metadata::Prototype> found;
  FLAC::Metadata::VorbisComment* comments = nullptr;
  do {
    if (blocks.get_block_type() == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      found.reset(blocks.get_block());
      comments = dynamic_cast<FLAC::Metadata::VorbisComment*>(found.get());
      // The first comment block is the one edited; any later one stays as it is.
      break;
    }
  } while (blocks.next());
  std::unique_ptr<FLAC::Metadata::VorbisComment> added;
  // The search ended without a match, so the iterator stands on the last block and a new one is
  // inserted behind it.
  if (comments == nullptr) {
    added = std::make_unique<FLAC::Metadata::VorbisComment>();
    comments = added.get();
  }
  const auto replace = [comments](const char* key, const std::string& value) {
    // Old entries go first, so a tag is replaced and not doubled, and an empty value removes it.
    // Comments under other keys are kept.
    comments->remove_entries_matching(key);
    if (!value.empty()) comments->append_comment(FLAC::Metadata::VorbisComment::Entry(key, value.c_str()));
  };
  const auto text = [](const uint8_t* pstring) { return std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]); };
  replace("TITLE", text(tags->title));
  replace("ARTIST", text(tags->artist));
  replace("ALBUM", text(tags->album));
  replace("DATE", tags->year != 0 ? std::to_string(tags->year) : std::string());
  if (added != nullptr) {
    // The chain takes the new block, and its wrapper, over.
    if (!blocks.insert_block_after(added.get())) return kErrMemFull;
    // Ownership is given up only after the insertion succeeded; on failure the unique_ptr still
    // frees the block.
    added.release();
  }
  const bool usePadding = true, keepFileTimes = false;
  if (!chain.write(usePadding, keepFileTimes)) return StatusFromErrno(errno);
  return noErr;
}

// Reads the metadata, which fills the record through the callback. Without keep the decoder is
// destroyed on return and only the facts stay. With keep the record owns it until CloseFlacStream;
// the decoder holds a pointer to the record, which must not move meanwhile.
OSErr OpenFlacForStream(DecodedStream* stream, bool keep) {
  if (stream == nullptr) return kErrParam;
  if (stream->decoder != nullptr) return noErr;
  if (stream->file.name[0] == 0) return kErrFileNotFound;
  auto decoder = std::make_unique<FlacStreamDecoder>(stream);
  if (!decoder->is_valid()) return kErrMemFull;
  // The signature covers the whole stream from its first sample, which playback with seeks does
  // not deliver.
  decoder->set_md5_checking(false);
  if (decoder->init(SpecPath(&stream->file).c_str()) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    return kErrAudioStreamDamaged;
  }
  if (!decoder->process_until_end_of_metadata() || decoder->Damaged()) {
    return decoder->Status() != noErr ? decoder->Status() : kErrAudioStreamDamaged;
  }
  // A layout refused in metadata_callback does not make the metadata pass fail, so its status has
  // to be asked for separately.
  if (decoder->Status() != noErr) return decoder->Status();
  if (stream->code != kSampleFlac) return kErrAudioStreamDamaged;  // no stream information
  if (keep) stream->decoder = decoder.release();
  return noErr;
}

OSErr DecodeFlacBlock(DecodedStream* stream, void* buffer, int32_t bytes, bool* ended, int32_t* delivered) {
  const int32_t frameBytes = BeginStreamBlock(*stream, &bytes, ended, delivered);
  auto* decoder = static_cast<FlacStreamDecoder*>(stream->decoder);
  auto* target = static_cast<uint8_t*>(buffer);
  OSErr status = decoder == nullptr ? kErrParam : noErr;
  // The place is converted from the engine's rate: frame 96000 at 48000 Hz is frame 88200 of a
  // 44100 Hz file. Taking it clears it, so the next block reads on from here.
  const int64_t seekFrame = status == noErr ? TakeStreamSeekFrame(stream) : -1;
  if (seekFrame >= 0) {
    const auto frame = uint64_t(seekFrame);
    // This must precede seek_absolute, which already delivers the frame at the new place through
    // write_callback. Called afterwards, it would throw those samples away and reset the position.
    decoder->SeekTo(frame);
    const int64_t total = stream->totalBytes / frameBytes;
    // A total of 0 means the length is unknown, so the seek itself has to find out.
    if (total > 0 && seekFrame >= total) {
      // Past the end: nothing more to play.
      *ended = true;
      return FinishStreamBlock(noErr, buffer, bytes, 0, ended);
    }
    if (!decoder->seek_absolute(frame)) status = kErrAudioStreamDamaged;
    // A failed seek leaves the decoder needing a flush before it reads on.
    if (status != noErr) decoder->flush();
  }
  if (status == noErr) {
    decoder->BeginRequest(target, bytes);
    // One process_single yields at most one FLAC frame, so a large block takes several rounds. A
    // block filled from pending frames takes none.
    while (decoder->Wanted() > 0) {
      const FLAC__StreamDecoderState state = decoder->get_state();
      if (state == FLAC__STREAM_DECODER_END_OF_STREAM) {
        *ended = true;
        // A file cut short ends before the frames its header states.
        const int64_t stated = stream->totalBytes / frameBytes;
        // Position counts from the seek's frame, so the comparison also holds after a jump.
        if (stated > 0 && int64_t(decoder->Position()) < stated) status = kErrAudioStreamDamaged;
        break;
      }
      if (!decoder->process_single() || decoder->Damaged() || decoder->Status() != noErr) {
        // Samples decoded before the failure still count as delivered; FinishStreamBlock silences
        // the rest of the block and marks the stream ended.
        status = decoder->Status() != noErr ? decoder->Status() : kErrAudioStreamDamaged;
        break;
      }
    }
    *delivered = bytes - decoder->Wanted();
  }
  return FinishStreamBlock(status, buffer, bytes, *delivered, ended);
}

void CloseFlacStream(DecodedStream* stream) {
  if (stream == nullptr || stream->decoder == nullptr) return;
  auto* decoder = static_cast<FlacStreamDecoder*>(stream->decoder);
  // Clearing the pointer lets a second close return at once and a later open start a new decoder.
  stream->decoder = nullptr;
  decoder->finish();
  delete decoder;
}
