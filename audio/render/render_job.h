// Rendering to files: the job a mix, render, freeze or fader analysis sets
// up, the files it writes, and the render driver's loop that pulls blocks
// through the engine as fast as the processor allows. Everything here runs
// on the user-interface thread; the mixing cores only render node halves.
#pragma once
#include <cstdint>
#include <string>

#include "midi/clock/transport_state.h"
#include "platform/files.h"
#include "platform/types.h"

struct AudioChannelNode;
struct WorkerNode;

// What a render job does with the blocks.
enum RenderMode : uint8_t {
  kRenderTrackFiles = 1,    // each selected track to its own file
  kRenderMix = 2,           // the selected tracks mixed into one file
  kRenderFreezeTracks = 3,  // freeze: each track to its own file
  kRenderFreezeGroup = 4,   // freeze a group mixed into one file
  kRenderFaderPeak = 5,     // peak analysis for Normalize Faders, no file
  kRenderOutputFiles = 6,   // each main output (mixer channel) to its own file
};
constexpr bool RenderModeFreezes(int32_t mode) { return mode == kRenderFreezeTracks || mode == kRenderFreezeGroup; }
constexpr bool RenderModeWritesNodeFiles(int32_t mode) {
  return mode == kRenderTrackFiles || mode == kRenderFreezeTracks || mode == kRenderOutputFiles;
}

// Where a mix goes (the destination combo of the mix dialog).
enum RenderDestination : int16_t {
  kRenderToTrack = 1,
  kRenderToTrackAndFile = 2,
  kRenderToFile = 3,
  kRenderToMp3File = 4,
};

// States of a track's entry.
enum RenderEntryState : uint8_t {
  kRenderEntryIdle = 0,
  kRenderEntryToRender = 1,
  kRenderEntryFileOpen = 2,
  kRenderEntryDone = 3,
};

// One output file of a render, created (header written, left open at its
// first sample) before the render, finished (final header, given its name)
// after it. Until then the samples go to a file beside spec's name.
struct RenderFileRecord {
  FileSpec spec;        // the name the finished file gets
  NativeFile file;      // -1 while closed
  int64_t dataStart;    // byte offset of the first sample
  OSType formatCode;    // the sample-format code the header was written with
  OSType fileType;      // 'caff' or 'AIFF'
};

constexpr int32_t kRenderTrackLimit = 32;

struct RenderTrackEntry {
  uint8_t savedFlags;   // the track's flags before the render muted it
  uint8_t state;        // RenderEntryState
  RenderFileRecord output;
  uint8_t* passTracks;  // the 256-bit set of the pass the entry renders in
  Handle savedAudio;    // the track's audio data before the pass borrowed any
  int16_t linkedEntry;  // the entry whose audio data the track borrows (-1 none)
  int64_t firstSample;
  int64_t lastSample;
};

// Mode 6: one per main output.
struct RenderOutputTarget {
  RenderFileRecord output;
  int64_t firstSample;
  uint8_t hasFile;
  uint8_t* block;  // the output's nodes summed for the block being written
};

struct RenderJob {
  int16_t destination;      // RenderDestination
  uint8_t perChannelSwitch; // node files are written after each whole block
  uint8_t mode;             // RenderMode
  OSErr status;
  int16_t trackIndex;       // the track a mix "To Track" goes to; -1 none
  int64_t start;            // sample position the render began at
  float peak;               // of the block just written, 0 to 1 (and above for floats)
  int64_t peakPositions[2]; // sample position of the peak, per channel
  int64_t silentFrames;
  float mixPeak;            // the largest block peak of the whole render
  RenderFileRecord mixFile; // modes 2, 4 and 5: the one file of the mix
  RenderTrackEntry tracks[kRenderTrackLimit];
};

// What the latest render left: how many files it wrote and, when a file it
// meant to write was not written, that file and the message that said why.
// A script that waited for a render reads it.
struct RenderOutcome {
  uint32_t serial = 0;  // renders started since the program started
  int32_t filesWritten = 0;
  OSErr status = noErr;
  std::string unwritten;  // the path of the first file not written
  std::string message;    // what the user was told about it
  int32_t missingFiles = 0;  // audio files the tracks play that were missing, each named
};
extern RenderOutcome gLastRender;

// Globals of the render.
extern RenderJob* gRenderJob;
// The job's mode; a render without a job mixes.
inline int32_t RenderJobMode() { return gRenderJob != nullptr ? gRenderJob->mode : int32_t(kRenderMix); }
extern RenderOutputTarget* gRenderTargets;
extern int32_t gRenderTargetCount;
extern int32_t gRenderBlockFrames;
extern int64_t gRenderBlockBytes;
// gRenderPosition, the sample position of the next block, is declared with
// the transport, whose MIDI clock reads it; the render sets it back to 0
// when it ends.
extern int64_t gRenderEnd;
extern int64_t gRenderPlayEnd;
extern int32_t gRenderQuality;  // 0 Best, 1, 2 Fastest
extern uint8_t gMixUntilSilence;
extern uint8_t gRenderSilent;
extern float gSilenceThreshold;
extern float gSilenceSeconds;
extern uint32_t gRenderIdleTick;
// The master volume before the render driver's settings took the master
// over; the loop restores it when it ends.
extern int16_t gRenderSavedMasterVolume;
constexpr int32_t kRenderQualityBest = 0, kRenderQualityFastest = 2;
// Mix Until Silence stops at most this long past the range's end.
constexpr int32_t kRenderSilenceLimitSeconds = 30;

// The render driver's operations (slots 4 to 7 of gRenderDriver), and the
// routine that puts them into the record.
struct AudioDriverOps;
void FillRenderDriverSlots(AudioDriverOps* record);
int32_t RenderDriverBlockFrames();
OSErr RenderDriverApplySettings(AudioChannelNode* node);
OSErr RenderLoop(AudioChannelNode* nodes);
OSErr RenderDriverAcceptNode(AudioChannelNode* node);

// The loop's steps.
// One block: the nodes' outputs of the previous block summed into it (or
// written per node), the next one rendered; the pending engine error.
OSErr RenderOneBlock(AudioChannelNode* nodes, uint8_t* block, WorkerNode* cores, int32_t coreCount, bool first);
// The sink the engine calls for each node before it renders the next block.
void RenderSink(AudioChannelNode* node, int32_t half, void* block);
// Adds the node's output half into the block (16-bit with saturation, or
// floats) up to the range's end, and takes the output from the node.
void MixNodeIntoBlock(AudioChannelNode* node, int32_t half, uint8_t* block);
// Writes the block's frames that lie in the range (all of them past the end
// while the mix runs until silence) to the file, when one is given; with
// advance, moves the render on and waits for the disk worker. -128 when the
// user stopped the render.
OSErr WriteRenderBlock(uint8_t* block, NativeFile file, bool advance, uint8_t* progressShown);
// The block to the node's own file, then cleared.
OSErr WriteNodeFiles(AudioChannelNode* node, uint8_t* block);
void RenderIdle(uint32_t deadline);

// The files of a render. CreateRenderFile flags: 1 AIFF whatever the
// preference, 4 one file per track (named after the track), with 0x10 per
// mixer channel (named after the main output nameIndex). Names are made
// in the media folder; within one job, and beside the song's own audio
// files, a name already taken gets a number. The file is left open at its
// first sample; FinishRenderFile ends it.
constexpr int32_t kRenderFileAiff = 0x01, kRenderFilePerTrack = 0x04, kRenderFilePerChannel = 0x10;
OSErr CreateRenderFile(RenderFileRecord* file, const FileSpec* spec, int32_t flags, int16_t trackIndex,
                       int16_t nameIndex, bool freeze);
// Makes the node's file in the per-node modes; 0 also for a node that gets
// none.
OSErr PrepareNodeRenderFile(AudioChannelNode* node);
// Each run of the loop (one pass) starts with no node file of its own.
void ClearRenderPassFiles();
// The file a node's blocks go to, and (mode 6) the node's output target:
// an output node's own, or the one of the output a track node plays to
// directly; null for none.
RenderFileRecord* NodeRenderFile(const AudioChannelNode* node);
RenderOutputTarget* RenderOutputTargetOf(const AudioChannelNode* node);
// Writes the final header and gives the file its name; an empty file gives
// kRenderNothingRendered, and with any non-zero status the file is deleted
// (an earlier file of the name stays). With toTrack the file goes into the
// current track at the range start: a freeze into its second audio slot.
OSErr FinishRenderFile(OSErr status, RenderFileRecord* file, int32_t startTick, bool toTrack, bool trackOnly,
                       bool freeze, bool mp3);
// Finishes every file of the job that is open; the first error.
OSErr FinishRenderFiles();

// The commands. A render that does not do its work says why (through
// gUserFeedback) and returns the status. kRenderFlagUntilSilence: a mix
// goes on past the range until it falls silent (never a freeze).
OSErr RenderAudioToFile(const FileSpec* spec, bool group, int16_t destination, int32_t flags, bool toTrack,
                        bool trackOnly, bool freeze, int32_t quality, int16_t destinationIndex);
constexpr int32_t kRenderFlagUndoable = 2, kRenderFlagPerTrack = 4, kRenderFlagFaderPeak = 8,
                  kRenderFlagPerChannel = 0x10, kRenderFlagUntilSilence = 0x20;
OSErr RunRenderPass(int32_t mode);
// A job as it starts: zero-filled, no file open, no track found for "To
// Track", no entry borrowing another's audio.
void ResetRenderJob(RenderJob* job, int16_t destination, int32_t mode);
OSErr PrepareRenderJob(bool perChannelSwitch, bool freeze, int32_t baseMode, int16_t destination);
bool AuxBussesNeedWholeMix();
