// A node's stream of its track's regions: set up at the start of a run,
// one half of the stream buffer filled at a time from regions, gaps, counted
// loops, the transport loop and the plug-in latency lead-in, brought to the
// engine format, and released when the run ends.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

struct AudioChannelData;
struct AudioChannelNode;
struct AudioDriverOps;
struct AudioRegion;
struct PluginInstance;
struct WorkerNode;

// The audio settings the stream reads: the bytes of one stream-buffer half
// (doubled for a stereo source), whether regions of at most
// kPreloadRegionBytes are held in memory for playback, and the transport's
// latency compensation in milliseconds.
constexpr int32_t kDefaultPlaybackBufferBytes = 256 * 1024;
constexpr int32_t kPreloadRegionBytes = 2048;
// A table's preload is used again, not repeated, for 10 minutes while its
// blocks are held.
constexpr uint32_t kPreloadReuseTicks = 36001;
// The fewest frames a half of a FLAC source holds.
constexpr int32_t kFlacHalfFrames = 8192;
extern int32_t gPlaybackBufferBytes;
extern uint8_t gPreloadShortRegions;
extern int32_t gLatencyCompensationMs;

// Stream states of a node. The user-interface thread sets them (under the
// node's stream spin flag where the reader is touched); the reader plays
// silence while the stream is stopping or stopped, waits on the disk worker
// (or plays silence where it cannot wait) while its track is being edited,
// and finds its place in the edited table once the edit is applied.
enum StreamState : uint8_t {
  kStreamPlaying = 0,
  kStreamStopping = 2,
  kStreamEditing = 3,
  kStreamStopped = 8,
  kStreamEditApplied = 9,
};

// Where a half's source bytes go and how many: the half itself, or for a
// resampled stream the half's source buffer with just the input frames
// that the half's output needs (two frames ahead, so the interpolation
// never runs short; the converter's spill takes the surplus). Counts the
// frames asked for: once per half fill.
struct HalfTarget {
  uint8_t* buffer;
  int64_t bytes;
};
HalfTarget HalfSourceTarget(AudioChannelNode* node, int32_t half);

// The node's reader state while its decoder is still opening: the decoder
// fills the halves through the node's buffer service, not the region walk.
constexpr int16_t kReaderOpening = 2;

// While one lives, the first halves of every node started wait for the
// disk under one deadline, counted in time spent waiting: a disk worker
// that stops answering ends the whole engine start in bounded time,
// however many nodes it has.
struct StartReadDeadline {
  StartReadDeadline();
  ~StartReadDeadline();
  StartReadDeadline(const StartReadDeadline&) = delete;
  StartReadDeadline& operator=(const StartReadDeadline&) = delete;
};

// Sets up the node's stream for a run from the start tick: reader, buffers,
// start region, levels and the first two halves. 0, -50 for a track with
// neither regions nor automation, 72 for a source that does not match the
// node (kMsgThruFormatMismatch), -108 without memory.
OSErr InitNodeStream(const PositionRecord* startRecord, AudioChannelNode* node, AudioDriverOps* driver, int32_t mode,
                     int32_t startTick, int32_t endTick, bool preload);
// Lets go of the buffers InitNodeStream gave the node (its stream and render
// halves and the silent sub-block a late half plays from): they are kept
// for the next start (KeepEngineBuffer).
void FreeNodeStreamBuffers(AudioChannelNode* node);
// Picks the engine format, the conversion of a half, the half size and the
// rate-conversion ratio for the node's source. -50 for engine bits 0.
OSErr SetupNodeReader(AudioChannelNode* node, int32_t frames, double rate, int32_t engineBits, int32_t mode,
                      int32_t sourceKind, bool alwaysConvert);
// Points the node at the region playing at the position (node frames);
// 1 when the position lies past the end of the table and nothing plays.
int32_t SeekRegionStream(AudioChannelNode* node, Handle regionTable, int64_t position, int32_t latencyBlocks);
void SetNodeRegion(AudioChannelNode* node, AudioRegion* region);
// The source frames a resampled half may read at most: its output's worth
// and a few frames of margin.
int64_t SourceHalfFrames(const AudioChannelNode* node);
// A track node that reads no stream and plays its rack's instrument alone.
bool PlaysInstrumentAlone(const AudioChannelNode* node);
// Sets up a node that plays an instrument's chain alone: no stream, its own
// audio one block of silence, stereo at the driver's rate and sample size.
OSErr InitInstrumentNode(const PositionRecord* startRecord, AudioChannelNode* node, AudioDriverOps* driver,
                         PluginInstance* chain, int32_t startTick, int32_t endTick);
// Moves the half's start position on by the frames, through the transport
// loop or the node's own loop.
void WrapFillPosition(AudioChannelNode* node, int32_t half, int32_t frames);
// Fills one half on the calling thread; 1 when the node ended (it is ended
// then, EndNodeStream). Takes the node's stream spin flag itself: callers
// never hold it. A fill that ran out of read requests, or whose read or
// conversion the worker's ring refused, marks the read failed and stops
// there; the next fill of the same half goes on from that place, unless
// the node moved in between. Either way the half's end mark
// (fills.ended) tells whether the material ended in it.
int32_t FetchStreamBlock(AudioChannelNode* node, int32_t half, WorkerNode* diskWorker, WorkerNode* serviceWorker);
int32_t FetchStreamBlockBackward(AudioChannelNode* node, int32_t half);
// The fill of a half as the disk worker runs it for a playing node: it
// waits for the user interface where the audio thread could not (for the
// stream spin flag, and for an edit of the track to be applied), reads and
// converts the half itself, and leaves the node's blocks alone: 1 when the
// material ended, for the audio thread to end the node when it reaches the
// half. An edit still held after a short wait gives kHalfWalkHeld, for the
// worker to post the walk again behind the other nodes' walks, while
// mayHoldOn and the half is not nearly due; past that the half plays
// silence.
constexpr int32_t kHalfWalkHeld = -1;
int32_t WalkHalfOnDiskWorker(AudioChannelNode* node, int32_t half, bool mayHoldOn);
// The node renders nothing more in this run: on the thread that renders it.
void EndNodeStream(AudioChannelNode* node);
// A backward node's half holds its frames in file order once filled and
// converted, and is turned round (ReverseFrames) before it is played;
// except a resampled one, whose service turns the file's frames round
// before it resamples them, so that the converter's carry and spill run on
// in playing order from half to half.
bool TurnsFilledHalves(const AudioChannelNode* node);
OSErr ServiceTurnedRateConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
int32_t FetchStream(AudioChannelNode* node, int32_t half, WorkerNode* serviceWorker);
// Level, pan, automation state and the latency lead-in of a node at the
// start of a run.
void InitNodeLevels(AudioChannelNode* node, AudioDriverOps* driver, int32_t startTick, int32_t endTick,
                    PositionRecord* positions, double rate, bool firstRun);
// Frees the node's own copy of its automation list (made when the node's
// rate differs from the driver's), at the node's release.
void ReleaseAutomationCopy(AudioChannelNode* node);
void AttachRegionsToNode(AudioChannelNode* node, Handle section);
// Makes the node's track the current track (the dummy track when it has none).
void SelectNodeTrack(AudioChannelNode* node);
// The channel's automation list when it holds an event, else null.
Handle GetTrackAudioStream(AudioChannelData* channelData);
void ReleaseNodeReader(AudioChannelNode* node, bool release);
void ReleaseRegionMemory(AudioChannelData* channelData, Handle table);
// The engine's own copy of a track node's stored table for a run, cut for
// the end tick and the transport's cycle (PrepareRegionLoops), so that the
// walk follows the song's loops and stops at its end while the stored table
// stays as the song saves it. Regions the stored table holds in memory are
// lent to the copy. 0 where the node walks the stored table itself (a node
// of another section or subsection, one played backwards, an input's, the
// jukebox's) or where the copy could not be made (shown).
Handle CutPlaybackCopy(AudioChannelNode* node, Handle table, int32_t endTick, int32_t mode);
// Clears the in-memory marks of a copy's records whose blocks its stored
// table lets go (the blocks are not the copy's to dispose of).
void ForgetLentRegionMemory(Handle copy);
// Disposes of the node's copy, if it has one.
void DropPlaybackCopy(AudioChannelNode* node);
void ReleaseTrackStream(AudioChannelNode* node, AudioChannelData* trackData, int32_t mode);
