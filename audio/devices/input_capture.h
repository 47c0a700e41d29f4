// The engine's side of recording audio inputs: arming the inputs with their
// record ranges when a run starts, committing each captured block into the
// input's record buffers and handing full buffers to the disk worker, the
// capture of a device's float samples into the record formats (16- and
// 24-bit big-endian integers, big-endian floats), the channels an input
// takes, tying an input node to the track it monitors, and the record side
// of such a node.
// The capture and the commit run on the driver's thread: they allocate
// nothing and wait on nothing; everything else runs on the user-interface
// thread before the drivers start.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct AudioInputRecord;
struct Track;

// The record buffer of a recording node holds this many seconds at its rate.
constexpr int32_t kRecordNodeSeconds = 2;

// Arms every input of gAudioInputs: opens the record files still missing,
// clears the record ranges and, with a start record, sets each input's
// range, position and block offsets for the run. The first status of
// opening the record files, returned after every input was armed.
OSErr ArmAudioInputs(const PositionRecord* start);
// The driver wrote `bytes` (`frames` frames) of captured samples at the
// input's write pointer: the peaks are kept, and while the input records
// inside its range the bytes are committed; a full buffer goes to the disk
// worker. A failed earlier write or a buffer the worker still holds stops
// the transport with the error (first error wins).
void CommitCapturedInput(AudioInputRecord* input, int32_t bytes, int32_t frames, int32_t peakLeft,
                         int32_t peakRight);
// The float samples of a device (left, and right for a stereo input) at
// the write pointer in the record's big-endian format, then committed, with
// the peaks on the 16-bit scale. A NaN is stored as 0.
// 16 bits: times 32768, truncated; +1.0 and above give 32767, -1.0 and
// below -32768.
void CaptureFloatAs16(AudioInputRecord* input, const float* left, const float* right, int32_t frames);
// 24 bits, high byte first: times 8388608, truncated; +1.0 and above give
// 8388607, -1.0 and below -8388608.
void CaptureFloatAs24(AudioInputRecord* input, const float* left, const float* right, int32_t frames);
// 32-bit floats ('fl32'), unchanged.
void CaptureFloatAsFloat(AudioInputRecord* input, const float* left, const float* right, int32_t frames);
// Which channels of a pair an input records; above kInputStereo, stereo too.
enum InputChannelMode : int32_t { kInputLeft = 0, kInputRight = 1, kInputStereo = 2 };
// The input's channel count and device channels from a channel pair and a
// mode; a negative pair takes the defaults.
void SetInputRecordChannels(AudioInputRecord* input, int32_t pair, int32_t mode, int32_t defaultLeft,
                            int32_t defaultRight);
// Links the input to the node (null input: detaches the node's input) and
// points the node at the track's output. The track is the current one.
void AttachInputRecord(Track* track, AudioChannelNode* node, AudioInputRecord* input);
// A recording node's format and record buffer length from its driver.
void PrepareRecordNode(AudioChannelNode* node, AudioDriverOps* driver);
// The node's two record buffers, `bytes` each; -108 when memory runs short.
OSErr AllocRecordNodeBuffers(AudioChannelNode* node, int32_t bytes);
// The head input's format prepared again and given to the current track
// when that track holds no audio yet.
OSErr ResetHeadInputFormat();
// Readies a track's audio data to take a recording: the head input's format
// when it has no region table yet, and an empty automation list when it has
// none. The first failure.
OSErr PrepareTrackAudioForRecording(Handle trackData);
