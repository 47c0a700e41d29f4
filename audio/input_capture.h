// The engine's side of recording audio inputs: arming the inputs with their
// record ranges when a run starts, tying an input node to the track it
// monitors, and the record side of such a node.
#pragma once
#include "model/position_record.h"
#include "platform/types.h"

struct AudioChannelNode;
struct AudioDriverOps;
struct AudioInputRecord;
struct Track;

// Arms every input of gAudioInputs from the start record; the first status
// of opening their record files.
OSErr ArmAudioInputs(const PositionRecord* start);
// The head input's format prepared again and given to the current track
// when that track holds no audio yet.
void ResetHeadInputFormat();
// Links the input to the node (null input: detaches the node's input) and
// points the node at the track's output.
void AttachInputRecord(Track* track, AudioChannelNode* node, AudioInputRecord* input);
// A recording node's format and record buffer from its driver.
void PrepareRecordNode(AudioChannelNode* node, AudioDriverOps* driver);
// A block of captured samples was written at the input's write pointer:
// the peaks are kept, and the bytes are committed to the take when the
// block falls inside the recording range.
void CommitCapturedInput(AudioInputRecord* input, int32_t bytes, int32_t frames, int32_t peakLeft,
                         int32_t peakRight);
