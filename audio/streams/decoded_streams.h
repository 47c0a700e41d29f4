// A track node that plays a compressed file (FLAC, Ogg Vorbis, or any
// format the media reader decodes) where it lies: instead of reading file
// blocks, each half of its stream buffer is decoded from the file while
// the other plays, on the thread that fills its halves (the disk worker
// while the engine plays, never the audio thread), then brought to the
// engine's format and rate by the service the node's reader chose for the
// stream's format. The file's decoder is opened beforehand on the
// user-interface thread (OpenFlacForStream, OpenOggStream,
// OpenMediaFoundationReader with kMediaReaderKeep); a fill allocates
// nothing of its own.
#pragma once
#include <cstdint>

#include "audiofiles/decoded_stream.h"
#include "platform/types.h"

struct AudioChannelNode;

// The sample-format code the node's reader is set up with for the stream
// (the channel record's): 16-bit samples are plain little-endian ones.
OSType DecodedStreamSourceCode(const DecodedStream& stream);

// Hands the node's halves to the stream's decoder. The node's reader must
// be set up for the stream's channels, sample size and rate (its source
// code DecodedStreamSourceCode), and a half's source bytes must fit in
// `bufferBytes`; otherwise kErrParam, or kErrRateInputShort for a half
// larger than the buffer. A FLAC stream whose decoder is not open yet is
// opened here. The stream is closed when the node is released.
OSErr AttachFlacStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes);
OSErr AttachOggStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes);
OSErr AttachMediaFoundationStream(AudioChannelNode* node, DecodedStream* stream, int32_t bufferBytes);

// The stream set-up of a node that was handed an open stream and its
// adapter's block decode (its decoded record's stream and decode): the
// adapter's attach above.
OSErr AttachPendingDecodedStream(AudioChannelNode* node, int32_t bufferBytes);

// The node's buffer services while it streams: the half's next decoded
// samples in the engine's format; once the stream ended, silence. A
// damaged stream ends with silence, its failure kept for the release to
// report; the fill itself reports nothing.
OSErr FillFlacStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr FillOggStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr FillMediaFoundationStreamBlock(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);

// Whether the half brought nothing because the stream has ended: the node
// ends where it would begin that half, as at the end of any material.
bool DecodedStreamEndedBefore(const AudioChannelNode* node, int32_t half);

// Closes the node's stream (whatever its kind) and forgets it; a failure
// that ended it is reported naming the file. User-interface thread, while
// no driver renders. ReleaseFlacStream and ReleaseMediaFoundationReader
// do the same for a node of their own kind only.
void ReleaseDecodedStream(AudioChannelNode* node);
void ReleaseFlacStream(AudioChannelNode* node);
void ReleaseMediaFoundationReader(AudioChannelNode* node);
