/*
 * Translates between four-character sound format codes and FFmpeg codec ids through one constant
 * table, scanned from the top in both directions. Each code and each codec stands in it once, so a
 * code obtained from a codec leads back to that same codec. Display names are not stored here:
 * they come from FFmpeg's own codec descriptors, so only that direction needs its libraries.
 */
#include "platform/compression_names.h"

#include "platform/ffmpeg_calls.h"
#include "platform/text.h"

namespace {

struct CodecCode {
  OSType code;
  AVCodecID codec;
};
// The codes of the sample layer for linear PCM, those of QuickTime's sound
// descriptions for the compressed formats, and the program's own file-type
// codes where a format has no other ('FLAC', 'OggV').
constexpr CodecCode kCodecCodes[] = {
    {FourCC("raw "), AV_CODEC_ID_PCM_U8},      {FourCC("twos"), AV_CODEC_ID_PCM_S16BE},
    {FourCC("sowt"), AV_CODEC_ID_PCM_S16LE},   {FourCC("in24"), AV_CODEC_ID_PCM_S24BE},
    {FourCC("42ni"), AV_CODEC_ID_PCM_S24LE},   {FourCC("in32"), AV_CODEC_ID_PCM_S32BE},
    {FourCC("23ni"), AV_CODEC_ID_PCM_S32LE},   {FourCC("fl32"), AV_CODEC_ID_PCM_F32BE},
    {FourCC("23lf"), AV_CODEC_ID_PCM_F32LE},   {FourCC("fl64"), AV_CODEC_ID_PCM_F64BE},
    {FourCC("ulaw"), AV_CODEC_ID_PCM_MULAW},   {FourCC("alaw"), AV_CODEC_ID_PCM_ALAW},
    {FourCC("ima4"), AV_CODEC_ID_ADPCM_IMA_QT}, {FourCC(".mp3"), AV_CODEC_ID_MP3},
    {FourCC(".mp2"), AV_CODEC_ID_MP2},         {FourCC(".mp1"), AV_CODEC_ID_MP1},
    {FourCC("aac "), AV_CODEC_ID_AAC},         {FourCC("alac"), AV_CODEC_ID_ALAC},
    {FourCC("ac-3"), AV_CODEC_ID_AC3},         {FourCC("ec-3"), AV_CODEC_ID_EAC3},
    {FourCC("samr"), AV_CODEC_ID_AMR_NB},      {FourCC("sawb"), AV_CODEC_ID_AMR_WB},
    {FourCC("Qclp"), AV_CODEC_ID_QCELP},       {FourCC("QDM2"), AV_CODEC_ID_QDM2},
    {FourCC("MAC3"), AV_CODEC_ID_MACE3},       {FourCC("MAC6"), AV_CODEC_ID_MACE6},
    {FourCC("opus"), AV_CODEC_ID_OPUS},        {FourCC("FLAC"), AV_CODEC_ID_FLAC},
    {FourCC("OggV"), AV_CODEC_ID_VORBIS},      {FourCC("WMA2"), AV_CODEC_ID_WMAV2},
};

}  // namespace

OSErr TbCompressionNameGet(OSType format, StringPtr name) {
  // Emptied before anything can fail, so each error return leaves a valid Pascal string of length
  // 0; name itself must not be null.
  name[0] = 0;
  const FfmpegCalls* av = Ffmpeg();
  if (av == nullptr) return kErrResNotFound;
  for (const CodecCode& known : kCodecCodes) {
    if (known.code != format) continue;
    const AVCodecDescriptor* descriptor = av->avcodec_descriptor_get(known.codec);
    if (descriptor == nullptr || descriptor->long_name == nullptr) return kErrResNotFound;
    TbStringCopyCToPascal(descriptor->long_name, name);
    return noErr;
  }
  return kErrResNotFound;
}

// Needs only the table, so it answers without FFmpeg's libraries: AV_CODEC_ID_PCM_S16LE gives
// 'sowt'. The 0 for an unlisted codec matches no code in the table.
OSType SoundFormatCodeOfCodec(int codecId) {
  for (const CodecCode& known : kCodecCodes)
    if (known.codec == AVCodecID(codecId)) return known.code;
  return 0;
}
