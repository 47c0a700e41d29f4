// A float-engine stereo track node with its own buffers, as the builders
// leave one ready to render: unity fader, no rack, no destination, a stream
// buffer of `subBlocks` sub-blocks per half and the countdown at `countdown`.
#pragma once
#include <memory>
#include <vector>

#include "audio/graph/channel_node.h"

struct AudioDriverOps;

struct FloatTrackNode {
  FloatTrackNode(AudioDriverOps* driver, int32_t frames, int16_t subBlocks, int16_t countdown) {
    AudioChannelNode* n = node.get();
    ClearChannelNode(n);
    const int32_t step = frames * 2 * int32_t(sizeof(float));
    for (int h = 0; h < 2; ++h) {
      stream[h].assign(size_t(step) * size_t(subBlocks + 1), 0);
      render[h].assign(size_t(2 * frames), 0.0f);
      output[h].assign(size_t(2 * frames), 0.0f);
      n->streamBuffers[h] = stream[h].data();
      n->renderBuffers[h] = render[h].data();
      n->outputBuffers[h] = output[h].data();
    }
    silent.assign(size_t(step), 0);
    n->silentSubBlock = silent.data();
    n->driver = driver;
    n->channels = 2;
    n->sampleBits = n->outputSampleBits = 32;
    n->framesPerBlock = uint16_t(frames);
    n->bytesPerFrame = 8;
    n->level = n->leftGain = n->rightGain = 0x8000;
    n->rampFromLeft = n->rampFromRight = -1;
    n->levelFactor = n->gainFactor = 1.0f;
    n->subBlockStep = step;
    n->subBlocksPerBuffer = subBlocks;
    n->subBlockCountdown = countdown;
    n->subBlockRead = stream[0].data();
  }

  std::unique_ptr<AudioChannelNode> node = std::make_unique<AudioChannelNode>();
  std::vector<uint8_t> stream[2];
  std::vector<float> render[2];
  std::vector<float> output[2];
  std::vector<uint8_t> silent;
};
