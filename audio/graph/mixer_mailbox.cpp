// One 64-bit word per mailbox: the level in the low 32 bits, the pan in the
// next 8, the post-fader flag above it, and a mark at the top that tells
// a posted word from an empty one (0). The word automation plays back to
// the mixer has the same form.
#include "audio/graph/mixer_mailbox.h"

#include <algorithm>
#include <atomic>

#include "audio/graph/automation_playback.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"

namespace {

constexpr uint64_t kMailboxPosted = uint64_t(1) << 63;
constexpr int32_t kMailboxPanShift = 32;
constexpr uint64_t kMailboxPostFader = uint64_t(1) << 40;
constexpr int32_t kNoRamp = -1;

uint64_t PackMixerWord(int32_t level, int32_t pan, bool postFader) {
  return kMailboxPosted | uint64_t(uint32_t(std::max(level, 0))) |
         uint64_t(uint8_t(std::clamp(pan, 0, 127))) << kMailboxPanShift | (postFader ? kMailboxPostFader : 0);
}
int32_t MailboxLevel(uint64_t word) { return int32_t(uint32_t(word)); }
int16_t MailboxPan(uint64_t word) { return int16_t(uint8_t(word >> kMailboxPanShift)); }

// The word waiting in a mailbox, emptying it; 0 when none waits. An empty
// box is only read: every node's boxes are looked at on every block, and
// the exchange's locked bus cycle is paid only when a value came.
uint64_t TakeMailboxWord(std::atomic<uint64_t>& box) {
  if (box.load(std::memory_order_relaxed) == 0) return 0;
  return box.exchange(0, std::memory_order_acquire);
}

void TakeLevel(AudioChannelNode* node) {
  const uint64_t word = TakeMailboxWord(node->mixerLevel);
  if (word == 0) return;
  // The block ramps from what was last heard (a ramp not yet played keeps
  // its start). While the node fades in or out the fade shapes the block
  // and the level jumps: a ramp kept for later would start from a level
  // long gone.
  if (__atomic_load_n(&node->fadeState, __ATOMIC_RELAXED) != kFadeNone) {
    node->rampFromLeft = kNoRamp;
    node->rampFromRight = kNoRamp;
  } else if (node->rampFromLeft == kNoRamp && node->rampFromRight == kNoRamp) {
    node->rampFromLeft = node->leftGain;
    node->rampFromRight = node->rightGain;
  }
  node->level = MailboxLevel(word);
  node->pan = MailboxPan(word);
  KeepOutputLevels(node, node->level, node->pan);
  SetNodeFaderGains(node);
}

void TakeSend(AudioChannelNode* node, int32_t bus) {
  const uint64_t word = TakeMailboxWord(node->mixerSends[bus]);
  if (word == 0) return;
  for (int32_t s = 0; s < kNodeSendCount; ++s) {
    NodeSend& send = node->sends[s];
    const uint8_t destination = SendDestination(send);
    if (destination == 0) break;
    if (destination != bus + 1) continue;
    send.level = MailboxLevel(word);
    send.pan = MailboxPan(word);
    send.preFader = (word & kMailboxPostFader) == 0 ? 1 : 0;
    const StereoGains gains = PanGains(send.level, send.pan);
    send.leftGain = gains.left;
    send.rightGain = gains.right;
    node->outputSendLevels[s] = send.level;
    node->outputSendPans[s] = send.pan;
    if (send.level != 0) node->feedsEffects = 1;
    return;
  }
}

}  // namespace

void PostNodeLevel(AudioChannelNode* node, int32_t level, int32_t pan) {
  node->mixerLevel.store(PackMixerWord(level, pan, false), std::memory_order_release);
}

void PostNodeSend(AudioChannelNode* node, int32_t bus, int32_t level, int32_t pan, bool postFader) {
  if (bus < 0 || bus >= kNodeSendCount) return;
  node->mixerSends[bus].store(PackMixerWord(level, pan, postFader), std::memory_order_release);
}

void TakeNodeMixerValues(AudioChannelNode* node) {
  TakeLevel(node);
  for (int32_t bus = 0; bus < kNodeSendCount; ++bus) TakeSend(node, bus);
}

void PublishPlayedLevel(AudioChannelNode* node) {
  node->playedLevel.store(PackMixerWord(node->level, node->pan, false), std::memory_order_release);
}

bool TakePlayedLevel(AudioChannelNode* node, int32_t* level, int32_t* pan) {
  const uint64_t word = TakeMailboxWord(node->playedLevel);
  if (word == 0) return false;
  *level = MailboxLevel(word);
  *pan = MailboxPan(word);
  return true;
}
