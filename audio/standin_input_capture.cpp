// STAND-IN(audio): recording audio inputs comes with its own issue. No input
// is armed for writing yet, so there is nothing to arm, no format to adopt
// and no record buffer to prepare; an input node only carries its input.
#include "audio/channel_node.h"
#include "audio/input_capture.h"

OSErr ArmAudioInputs(const PositionRecord*) { return noErr; }
void ResetHeadInputFormat() {}
void AttachInputRecord(Track*, AudioChannelNode* node, AudioInputRecord* input) { node->inputRecord = input; }
void PrepareRecordNode(AudioChannelNode*, AudioDriverOps*) {}
