// One producer or mixer of the engine's graph (an audio track, an extra
// output pair of a multi-output instrument, an audio input being recorded,
// a main output with effects, an aux bus, the master bus, the jukebox's
// file), double-buffered by buffer half and chained per driver. The user-
// interface thread builds and releases nodes only while no driver renders;
// while a driver renders, the fields the disk worker touches are the atomics
// of the embedded sub-records and the automation busy flag.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/streams/disk_read_request.h"
#include "audiofiles/decoded_stream.h"
#include "audio/devices/latency_alignment.h"
#include "audio/streams/sample_conversion.h"
#include "audio/graph/stereo_mix.h"
#include "model/send_routines.h"
#include "plugins/plugin_chain.h"
#include "platform/types.h"

struct AudioChannelData;
struct AudioDriverOps;
struct AudioInputRecord;
struct AudioRegion;
struct AutomationEvent;
struct NodeRack;
struct PluginInstance;
struct SynthChannelState;
struct SynthNodeEvents;
struct TbSoundConverter;
struct MovieAudioRecord;
struct TbMovieAudioExtraction;
struct TbAudioBufferList;

// The table holds every node but the bus nodes. The engine keeps one node
// per playing track, so the limit is set well above what songs use; it
// shapes no stored record. Tests lower the active limit to reach the
// overflow path.
constexpr int32_t kTrackNodeLimit = 256;
// Aux busses and the master bus (after the last aux bus).
constexpr int32_t kChannelNodeCount = 9;
constexpr int32_t kLinkedNodeCount = 32;
constexpr int32_t kSideChainCount = 16;
constexpr int32_t kNodeSendCount = 8;

// Stage flags.
constexpr uint32_t kStageFader = 0x04;
// The node's output is switched off: it plays at level 0, and level
// automation does not raise it. The track's own bit 3 never reaches the
// node; this bit takes its place.
constexpr uint32_t kStageOutputOff = 0x08;
constexpr uint32_t kStageTrackFlag = 0x10;
constexpr uint32_t kStageSkipBusPlugins = 0x20;

// One send of a node, ended by a destination of 0.
struct NodeSend {
  uint8_t destination;  // bus number + 1
  uint8_t preFader;
  int16_t pan;
  int32_t level;
  int32_t leftGain;
  int32_t rightGain;
};
static_assert(sizeof(NodeSend) == 16, "a send is 16 bytes");

// A node's buffer service: converts one half of its stream buffer (the
// buffer of that half and its has-data byte) into the engine format.
// The player that feeds a node from a decoded file: its entries (0: none
// prepared), its MIDI route for the controllers reset at a stop, and the
// bytes the engine and the player exchange across threads.
struct NodePlayState {
  int32_t entryCount;
  MidiSendRoutine send;
  uint8_t port;
  uint8_t resetControllers;
  std::atomic<uint8_t> busy;         // the player is working on the node's halves
  std::atomic<uint8_t> endOfStream;  // no more data will come
};

// What a fader stage's block owes its destination and sends while it waits
// for the final pass of a block that cores share: the pre-fader source
// (the node's own buffers, which hold it until the next block), whether
// the stage ran and wrote its output, and whether anything is owed.
struct NodeRoute {
  const void* source;
  int32_t channels;
  uint8_t active;
  uint8_t output;
  uint8_t pending;
};

// A node that plays a movie's sound (audio/streams/movie_audio_stream.h):
// the extraction that decodes it, the record it came from, the list each
// fill writes through, the bytes and frames of a half, whether the sound
// has ended, and the first failed fill's status. Touched only by the
// thread that fills the halves while the node plays.
struct NodeMovieAudio {
  TbMovieAudioExtraction* extraction;
  MovieAudioRecord* record;
  TbAudioBufferList* bufferList;
  int32_t halfBytes;
  int32_t framesPerHalf;
  uint8_t ended;
  OSErr failure;
};

// A subsection's place on the run's timeline as a node of one of its
// tracks plays it: the run tick after which it starts, the ticks of its own
// it skips, the run tick it ends at, and the same in frames at the node's
// rate.
struct SubsectionPlacement {
  int32_t offset;
  int32_t barOffset;
  int32_t endTick;
  int64_t startFrame;
  int64_t endFrame;
  int64_t barOffsetFrames;
};
// A placement handed to the thread that renders the node: each field alone
// is atomic, and `pending` goes to 1 once all of them are written.
struct SubsectionPlacementPost {
  std::atomic<int32_t> offset{0};
  std::atomic<int32_t> barOffset{0};
  std::atomic<int32_t> endTick{0};
  std::atomic<int64_t> startFrame{0};
  std::atomic<int64_t> endFrame{0};
  std::atomic<int64_t> barOffsetFrames{0};
  std::atomic<uint8_t> pending{0};
};

using NodeBufferService = OSErr (*)(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);

// A node that plays a compressed file where it lies
// (audio/streams/decoded_streams.h): the stream, its adapter's block
// decode and close, the service that brings the decoded half to the
// engine's format (null: none needed), whether the stream has ended, and
// the failure that ended it (reported, naming the file, when the node is
// released). Touched only by the thread that fills the halves, and by the
// user-interface thread while no driver renders.
struct NodeDecodedStream {
  DecodedStream* stream;
  DecodeStreamBlock decode;
  void (*close)(DecodedStream* stream);
  NodeBufferService convert;
  uint8_t ended;
  OSErr failure;
};

struct AudioChannelNode {
  PluginInstance* rackChainHead;
  int32_t channels;
  int16_t outputSampleBits;  // of the driver output the node feeds
  float sampleRate;          // the driver's
  void* streamBuffers[2];
  AudioChannelNode* next;
  AudioChannelNode* destination;
  AudioChannelNode* linkedNodes[kLinkedNodeCount];
  AudioChannelNode* sideChainSources[kSideChainCount];
  void* renderBuffers[2];
  void* outputBuffers[2];
  void* preFaderCopy;
  // One sub-block of zeros in the stream's format: what the node plays in
  // place of a half that has not arrived, which still belongs to the disk
  // worker and holds what was read into it before.
  void* silentSubBlock;
  int32_t latencyCountdown;
  int32_t latencyReload;
  NodeRack* rack;
  int32_t streamHalf;
  uint8_t halfHasSignal[2];
  std::atomic<uint8_t> finished;
  uint8_t outputPair;
  uint32_t stageFlags;
  uint8_t* subBlockRead;
  int32_t subBlockStep;
  int16_t sampleBits;  // of the node's own samples: 16, 24 or 32
  Handle automationList;
  AutomationEvent* currentEvent;
  int64_t playPosition;
  int64_t loopStart;
  int64_t loopEnd;
  int64_t wrapPosition;
  std::atomic<int32_t> peakLeft;
  std::atomic<int32_t> peakRight;
  // The same peaks for the Mixer's meters, which take them on a pass of
  // their own: -1 once taken, until a block raises them again.
  std::atomic<int32_t> mixerPeakLeft;
  std::atomic<int32_t> mixerPeakRight;
  AudioDriverOps* driver;
  Handle section;
  Handle parentSection;
  NodeSend sends[kNodeSendCount];
  int32_t leftGain;
  int32_t rightGain;
  int32_t rampFromLeft;
  int32_t rampFromRight;
  int32_t level;
  int16_t pan;
  int16_t outputIndex;
  int16_t bytesPerFrame;
  int16_t subBlockCountdown;
  int16_t subBlocksPerBuffer;
  uint16_t framesPerBlock;
  float levelFactor;
  float gainFactor;
  std::atomic<int32_t> automationBusy;
  AudioDriverOps* positionDriver;
  double startTimeStamps[3];
  int32_t pluginLatency;
  int32_t latencyLeft;
  int32_t latencyDone;
  double rate;
  double inverseRate;
  AudioInputRecord* inputRecord;
  SynthChannelState* vibratoTable;
  // The soft synth's per-block MIDI (null: the rack takes none), and what
  // the rack's plug-ins read of the block being rendered.
  SynthNodeEvents* synthEvents;
  EngineBlockContext blockContext;
  uint8_t backward;
  uint8_t busNumberPlus1;
  uint8_t outputNumberPlus1;
  uint8_t skipThisBlock;
  std::atomic<uint8_t> readFailed;
  uint8_t hasRegions;
  uint8_t internalTrack;
  uint8_t hold;
  uint8_t feedsEffects;
  uint8_t master;
  uint8_t core;
  // Time of the node's blocks while strict plug-in timing is on, in
  // nanoseconds: the last, the largest, the sum, and how many were timed.
  // Written by the thread that renders the node, read once it stopped.
  uint64_t profileLast;
  uint64_t profileLargest;
  double profileTotal;
  uint32_t profileCount;
  int16_t trackIndex;  // of the track in the section
  int16_t inputIndex;  // of an input node's audio input record

  // The stream reader's fields.
  DiskReadRequest request;  // used for the next read when it is free
  AudioRegion* currentRegion;
  Handle regionTable;
  // The engine's own copy of its track's table for the run, cut for the
  // song's end and the transport's cycle (regionTable is then this copy);
  // 0 while the reader walks the stored table itself.
  Handle playbackCopy;
  AudioChannelData* channelData;
  int64_t halfRegionPosition[2];
  int64_t halfRegionPositionCopy[2];
  int64_t fillPosition;   // byte offset in the current region's file
  int64_t regionBytesLeft;
  int32_t halfBytes;
  int32_t halfFrames;
  int64_t leadInBytes;    // silence still to write before the material
  int16_t readerState;    // 0 none, 2 a decoder is still opening
  StreamConversion conversion;
  StreamFillCounters fills;
  // The material the last fill covered (the disk worker writes it, the
  // audio thread reads it for a relocation).
  std::atomic<int64_t> relocationStart;
  std::atomic<int64_t> relocationEnd;
  int64_t cycleLength;
  int64_t framesPlayed;
  int16_t loopCounter;      // repeats left of the counted loop being played
  // A fill that ran out of read requests (or whose read the disk worker's
  // ring refused) stops where it is: the half, the bytes of it already
  // asked for (from its start, or from its end for a backward fill), and
  // the forward walk's frame accounting there, so that the retry goes on
  // from that byte.
  struct PartialFill {
    int64_t bytes;
    int64_t materialFrom;   // the byte where the half's material began
    int64_t materialStart;  // the timeline frame at that byte
    int32_t halfPlus1;      // 0: no fill stopped part-way
    uint8_t readAny;        // a disk read was asked for the half
  } partialFill;
  uint8_t fadeState;        // 9 to 11 while fading back in after a relocation
  // Set by a relocation, taken by the next fill: the stream re-seeks to
  // the node's new place (reseekPosition, written before the mark is set)
  // once, then goes on from there.
  std::atomic<uint8_t> reseekPending;
  int64_t reseekPosition;
  // Set when the loop of a track whose node had run out is switched while
  // the song plays (its table cut again and its stream state written
  // before): the thread that renders the node brings it back at its next
  // block, from the song's place.
  std::atomic<uint8_t> revivePending;
  uint8_t levelChanged;
  uint8_t panChanged;
  int16_t failureCount;
  int32_t latencyRemainder;
  // The output delay that keeps the node aligned after a rack's latency
  // changed during the run.
  NodeAlignment alignment;
  NodeMixGuard mixGuard;
  OSErr readerStatus;       // a reader's failure, reported at release
  uint8_t clipped;          // a conversion or the master's sum clamped (the meters show it)
  uint8_t sentToMaster;     // the master bus took this block
  // Guards the stream state against a live re-sync (0 free, 1 taken), and
  // the buffer services still owed to the node.
  std::atomic<int32_t> streamSpin;
  std::atomic<int32_t> pendingServices;
  // The byte-order service swaps only while the switch is on, and never
  // with the no-swap byte set.
  uint8_t swapSwitch;
  uint8_t noSwap;
  uint8_t converterFed;                // the platform's converter feeds the halves
  TbSoundConverter* soundConverter;    // opened by the reader, closed at its release

  // The stream's positions in frames at the node's rate, and the live edit.
  NodeBufferService bufferService;  // null: the halves need no conversion
  int64_t startPosition;
  int64_t endPosition;
  int64_t loopLength;
  int32_t endTick;
  uint8_t loopOn;                     // the node plays its own loop
  uint8_t editNesting;                // begun edits of the node's track
  std::atomic<uint8_t> streamState;   // 2 stopping, 8 stopped, 3/4/9 live edit
  std::atomic<uint8_t> started;       // the first block has been rendered
  Handle automationCopy;
  // A resampled stream since its last seek: the output frames its halves
  // asked for and the source frames read for them, so that every half
  // reads just the input its output needs.
  int64_t convertedFrames;
  int64_t sourceFramesRead;
  // Bit i: the instrument's output pin pair i is routed to an output.
  uint32_t routedPinMask;
  // The node's track sits in a subsection: its tick t plays at the run's
  // tick t + this offset (0 for a track of the run's own section).
  int32_t subsectionOffset;
  // The player of a node that streams a decoded file (a movie or the
  // jukebox): null for a plain track.
  NodePlayState* playState;
  NodeMovieAudio movieAudio;
  NodeDecodedStream decoded;
  // The node plays on through the transport's cycle as if it did not loop
  // (a node whose material follows no song position).
  uint8_t cycleExcluded;
  // The node reads no stream and plays its rack's instrument alone: fixed
  // when the node is built, so that an edit of the track's regions while it
  // plays never changes how the engine thread renders it.
  uint8_t playsInstrumentAlone;
  // The backward walk inside a counted loop that it entered from above:
  // the loop's last record + 1 (0: none); its repeats left are loopCounter.
  int32_t backwardLoopEndPlus1;
  // A node of a track inside a subsection plays only while the subsection
  // runs: the run tick its subsection ends at (0 for a track of the run's
  // own section), and the run frames, at the node's rate, where the
  // subsection starts and ends.
  int32_t subsectionEndTick;
  int64_t subsectionStartFrame;
  int64_t subsectionEndFrame;
  // The level and pan of the node's output and its sends' levels and pans
  // as the output sets them, before any automation: what a place ahead of
  // the automation's first events plays at after a jump back.
  int32_t outputLevel;
  int16_t outputPan;
  int32_t outputSendLevels[kNodeSendCount];
  int16_t outputSendPans[kNodeSendCount];
  // The subsection's event starts it at a later bar of its own: the ticks
  // of its own timeline skipped at its start, and the frames of material
  // they hold.
  int32_t subsectionBarOffset;
  int64_t subsectionBarOffsetFrames;
  // A new place for the node's subsection (its block moved while the song
  // plays): posted by the user-interface thread, taken by the thread that
  // renders the node at its next relocation, which re-seeks the stream for
  // it. The fields above stay that thread's alone while the run lasts.
  SubsectionPlacementPost placementPost;

  // An input node's record side: its two record buffers (engine buffers),
  // the frames each holds, and the frames recorded into them this run.
  void* recordBuffers[2];
  int32_t recordBufferFrames;
  int64_t recordedFrames;

  // A device whose callbacks are shorter than a block plays the block's
  // rest from the half it began: that half + 1 (0: no rest is owed).
  uint8_t deviceRestHalfPlus1;

  NodeRoute pendingRoute;

  // The mixer's latest level and pan, and send per aux bus, posted while
  // the node plays (audio/graph/mixer_mailbox.h); 0: nothing new.
  std::atomic<uint64_t> mixerLevel;
  std::atomic<uint64_t> mixerSends[kNodeSendCount];
  // The other way: the level and pan the node's automation last set, for
  // the mixer's fader and knob to follow; 0: nothing new since taken.
  std::atomic<uint64_t> playedLevel;
};

// Every node but the bus nodes, kept between runs and zero-filled at reuse,
// and how many are used this run.
extern AudioChannelNode* gTrackNodes[kTrackNodeLimit];
extern int32_t gTrackNodeCount;
// The active limit: kTrackNodeLimit, lowered by tests.
extern int32_t gTrackNodeLimit;
// The bus nodes by aux bus number; the entry after the last aux bus holds
// the master bus when it has a node.
extern AudioChannelNode* gChannelNodes[kChannelNodeCount];

// Zero-fills a node as at allocation (its atomics included).
void ClearChannelNode(AudioChannelNode* node);

// The stage flags change under a playing node when its track is muted or
// its output switched: the rendering thread reads them whole, once a block.
inline uint32_t StageFlagsOf(const AudioChannelNode* node) {
  return __atomic_load_n(&node->stageFlags, __ATOMIC_RELAXED);
}
// A track's play flags into the node and each of its linked nodes (up to
// the first empty link), each keeping its own track bit.
void StoreNodePlayFlags(AudioChannelNode* node, uint8_t flags);
