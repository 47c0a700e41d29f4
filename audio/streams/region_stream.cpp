// The walk of a node's region table that fills one stream-buffer half at a
// time. The table comes from a stored song (through the playback copy that
// cuts its loops), so every step is checked against the table's ends and a
// walk that gets nowhere is cut off: a damaged table ends the node's stream
// with a status instead of reading outside the table or spinning.
#include "audio/streams/region_stream.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio/audio_time.h"
#include "audio/graph/automation_playback.h"
#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/streams/decoded_streams.h"
#include "audio/streams/movie_audio_stream.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/audio_drivers.h"
#include "audio/graph/engine_buffers.h"
#include "audio/engine_start.h"
#include "audio/engine_warnings.h"
#include "audio/graph/fader_stage.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/latency_preroll.h"
#include "audio/streams/sample_conversion.h"
#include "audio/streams/stream_positions.h"
#include "audio/streams/stream_service.h"
#include "audio/streams/subsection_play.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_formats.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "core/user_feedback.h"
#include "model/menu_switches.h"
#include "model/section_flags.h"
#include "model/loops.h"
#include "model/region_table.h"
#include "model/section.h"
#include "model/track_outputs_audio.h"
#include "platform/sound_converter.h"
#include "platform/time.h"
#include "audiofiles/audio_positions.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "platform/memory.h"

namespace {

struct RegionView {
  AudioRegion* first = nullptr;
  int32_t count = 0;
};

RegionView ViewRegions(Handle table) {
  RegionView view;
  int32_t bytes = 0;
  view.first = static_cast<AudioRegion*>(table != 0 ? TbHandleDerefSized(table, &bytes) : nullptr);
  view.count = view.first != nullptr ? bytes / kRegionSize : 0;
  return view;
}

// The index of the node's current region in the table, -1 when it points
// elsewhere.
int32_t CurrentIndex(const AudioChannelNode* node, const RegionView& view) {
  if (node->currentRegion == nullptr || view.first == nullptr) return -1;
  const ptrdiff_t index = node->currentRegion - view.first;
  return index >= 0 && index < view.count ? int32_t(index) : -1;
}

// The transport's cycle is on and the node follows it. A node that plays
// backwards (the scrub's reverse run over the whole song) plays straight
// through it, as its play position does.
bool FollowsTransportLoop(const AudioChannelNode* node) {
  return node->cycleLength > 0 && node->cycleExcluded == 0 && node->backward == 0;
}

// Where the node's own timeline starts on the run's: a subsection node's
// with its subsection (the silence before it lies below 0), any other
// node's with the run's. Its fill positions count on it, the transport's
// cycle on the run's.
int64_t TimelineStart(const AudioChannelNode* node) {
  return PlaysInSubsection(node) ? node->subsectionStartFrame : 0;
}

// The table position of a place on the node's timeline: a subsection that
// starts bars into its own material reads that much further on. A node
// played backwards keeps table positions already.
int64_t MaterialOfTimeline(const AudioChannelNode* node, int64_t position) {
  return node->backward != 0 ? position : position + node->subsectionBarOffsetFrames;
}
int64_t TimelineOfMaterial(const AudioChannelNode* node, int64_t material) {
  return node->backward != 0 ? material : material - node->subsectionBarOffsetFrames;
}

// Silence in the source's own format: unsigned 8-bit samples rest at 0x80.
uint8_t SilenceByte(const AudioChannelNode* node) {
  return node->conversion.source.code == kSampleRaw && node->conversion.sourceSampleSize == 8 ? 0x80 : 0;
}

// The request's fields are the disk worker's while it is taken: each part
// sets them whole before it is posted, the file from the region's entry.
void AimRequest(DiskReadRequest* request, AudioChannelNode* node, const AudioRegion* region, void* buffer,
                int64_t offset) {
  const AudioFileEntry* entry = RegionReadsSilence(*region) ? nullptr : AudioFileEntryAt(region->fileIndex);
  request->file = entry != nullptr ? entry->file : kNoNativeFile;
  request->buffer = buffer;
  request->owner = node;
  request->offsetHigh = int32_t(uint64_t(offset) >> 32);
  request->offset = uint32_t(uint64_t(offset));
}

// One part of a half from one region. Gaps and silenced regions are
// written here in the source's silence; the rest goes through the pool's
// submission (a copy from memory or a disk read). False when the worker's
// ring refused the read: nothing of the part comes, and the request is
// handed back.
bool SubmitPart(AudioChannelNode* node, const AudioRegion* region, DiskReadRequest* request, uint8_t* buffer,
                int64_t part, int32_t half, WorkerNode* worker) {
  AimRequest(request, node, region, buffer, node->fillPosition);
  if (RegionReadsSilence(*region)) {
    std::memset(buffer, SilenceByte(node), size_t(part));
    FreeReadRequest(request);
    return true;
  }
  const OSErr status =
      SubmitRegionRead(region, request, int32_t(part), &node->conversion.halfHasData[half], half, worker, &node->fills);
  if (status == noErr || (region->flags & kRegionInMemory) != 0) return true;
  if (worker != nullptr) return false;
  // Read on this thread: its status stays in the request for the next fill.
  node->readFailed.store(1);
  return true;
}


// The bytes of one stream-buffer half: the engine's samples of the half,
// or the file's where they take more room.
size_t StreamHalfBytes(const AudioChannelNode* node) {
  return size_t(std::max<int64_t>(node->halfBytes, node->conversion.halfBytes));
}

bool Resamples(const AudioChannelNode* node) {
  // A decoded stream's fill runs the reader's own service after it.
  const NodeBufferService service = node->decoded.stream != nullptr ? node->decoded.convert : node->bufferService;
  return service == ServiceRateConvertHalf || service == ServiceTurnedRateConvertHalf;
}

// A half the reader leaves alone (the stream is stopped, or its track is
// being edited) plays silence.
void SilenceHalf(AudioChannelNode* node, int32_t half) {
  std::memset(node->streamBuffers[half], 0, StreamHalfBytes(node));
  node->conversion.halfHasData[half] = 0;
  node->partialFill = {};
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN) : sum;
}

// The frames of one pass of a table that repeats from its first record
// (its last played record steps back to the first, as a looping track's
// copy is cut), 0 for a table that does not.
int64_t RepeatedPassFrames(const RegionView& view) {
  int64_t frames = 0;
  for (int32_t i = 0; i < view.count; ++i) {
    const AudioRegion& r = view.first[i];
    frames = SaturatingAdd(frames, int64_t(r.length));
    if (r.step <= 0 && i + r.step == 0) return frames;
    if ((r.flags & kRegionEndMarker) != 0) break;
  }
  return 0;
}

// Points the node at the start of record `index` (a part of it when
// `framesIn` is not 0) and takes its file for the reads.
void EnterRegion(AudioChannelNode* node, AudioRegion* region, int64_t framesIn) {
  SetNodeRegion(node, region);
  const int64_t into = FrameBytes(uint64_t(framesIn), region->bytesPerFrame);
  node->regionBytesLeft = RegionBytes(*region) - into;
  node->fillPosition = RegionReadsSilence(*region) ? into : SaturatingAdd(int64_t(region->byteOffset), into);
}

// A resampled stream starts afresh at a new place: no surplus output, no
// carried frame, the next output on the first frame read.
void ResetResampling(AudioChannelNode* node) {
  StreamConversion& c = node->conversion;
  c.spillLength = 0;
  c.carryCount = 0;
  c.phase = 0.0;
  c.lastLeft = 0.0f;
  c.lastRight = 0.0f;
  node->convertedFrames = 0;
  node->sourceFramesRead = 0;
}

// A node whose rack holds plug-ins plays on past the end of its material,
// its halves silent, for as long as the run lasts: a reverb's or a delay's
// tail sounds out, and a render that mixes until silence can wait for it.
bool RackPlaysOn(const AudioChannelNode* node) { return node->rack != nullptr && node->rack->chainHead != nullptr; }

// A table that leads the walk outside itself or round in circles: the
// node's stream ends and the status stays for the release to report.
int32_t EndDamagedStream(AudioChannelNode* node) {
  node->readerStatus = kErrParam;
  return 1;
}

// The embedded request when it is free, else one from the pool.
DiskReadRequest* TakeRequest(AudioChannelNode* node) {
  if (RequestState(&node->request) == noErr) {
    SetRequestState(&node->request, kRequestTaken);
    return &node->request;
  }
  return AllocReadRequest();
}

// The node's walk over its table, in the song's order or, for a node
// played backwards, in reverse.
RegionWalk WalkOfNode(const AudioChannelNode* node, const RegionView& view) {
  const bool cycles = FollowsTransportLoop(node);
  // Only a looping track's copy, which repeats, holds the loop a cycle's
  // cut makes; any other counted loop keeps repeating while the transport
  // cycles.
  return RegionWalk{view.first, view.count, node->backward ? RegionOrder::kPlaybackReversed : RegionOrder::kPlayback,
                    cycles, cycles && RepeatedPassFrames(view) > 0};
}

// The node's position counts frames at the node's rate, the table frames
// at the file's.
int64_t TableFrameOfMaterial(const AudioChannelNode* node, int64_t position) {
  const AudioChannelData* data = node->channelData;
  const double fileRate = data != nullptr ? double(data->sampleRate) : 0.0;
  if (fileRate > 0.0 && node->rate > 0.0 && fileRate != node->rate) {
    position = int64_t(double(position) * fileRate / node->rate + 0.5);
  }
  return position;
}

// In a transport cycle longer than a looping track's pass, the copy's
// counted loop plays the passes the cycle holds: its last record ends
// where the cycle's end falls in the pass (by ticks; the stream turns back
// at the end's frame itself). From `position` (the copy's frames, counted
// on from its start through the passes), the times the walk is still to
// pass that record's end before the cycle's end.
int16_t CyclePassesLeft(const AudioChannelNode* node, const RegionView& view, int64_t position) {
  const int64_t pass = RepeatedPassFrames(view);
  if (pass <= 0 || !FollowsTransportLoop(node)) return 0;
  int64_t loopEnd = -1;
  int64_t frames = 0;
  for (int32_t i = 0; i < view.count && loopEnd < 0; ++i) {
    frames = SaturatingAdd(frames, int64_t(view.first[i].length));
    if (EndsCountedLoop(view.first[i])) loopEnd = frames % pass;
  }
  if (loopEnd < 0) return 0;
  const int64_t cycleEnd =
      TableFrameOfMaterial(node, MaterialOfTimeline(node, node->loopStart - TimelineStart(node) + node->cycleLength));
  // The record's first end after the place, and the ends after it before
  // the cycle's end.
  int64_t next = position + ((loopEnd - position) % pass + pass) % pass;
  if (next == position) next += pass;
  if (next >= cycleEnd) return 0;
  return int16_t(std::min<int64_t>((cycleEnd - 1 - next) / pass + 1, INT16_MAX));
}

// Where the node's walk stands in the table: its current record (-1 when
// it plays none of the table's), the bytes left of it, and its place in a
// counted loop.
RegionWalkPlace PlaceOfNode(const AudioChannelNode* node, const RegionView& view) {
  RegionWalkPlace place;
  place.index = node->hasRegions ? CurrentIndex(node, view) : -1;
  place.bytesLeft = node->regionBytesLeft;
  place.loopCounter = node->loopCounter;
  place.loopEndPlus1 = node->backwardLoopEndPlus1;
  return place;
}
void KeepPlace(AudioChannelNode* node, const RegionWalkPlace& place) {
  node->regionBytesLeft = place.bytesLeft;
  node->loopCounter = place.loopCounter;
  node->backwardLoopEndPlus1 = place.loopEndPlus1;
}

// The start of every fill: a read error the node's own request holds ends
// the node (1); without a request the read counts as failed, for the block
// processing to retry (0). A reader whose decoder is still opening fills
// the half through its service alone (0, no request kept). Otherwise
// *request is the first request of the fill, and the half's start position
// is moved on.
int32_t BeginHalfFill(AudioChannelNode* node, int32_t half, int32_t frames, WorkerNode* serviceWorker,
                      DiskReadRequest** request) {
  const OSErr held = RequestState(&node->request);
  if (held < 0) {
    PostEngineError(held);
    return 1;
  }
  *request = TakeRequest(node);
  if (*request == nullptr) {
    node->readFailed.store(1);
    return 0;
  }
  if (node->bufferService != nullptr && node->readerState == kReaderOpening) {
    FreeReadRequest(*request);
    *request = nullptr;
    node->fills.servicePending[half].store(1);
    RequestBufferService(node, &node->fills, half, serviceWorker);
    // A half into which a movie's ended sound or an ended decoded stream
    // brought nothing, found by the service run here, ends the node as the
    // end of its material would.
    return serviceWorker == nullptr && (MovieAudioEndedBefore(node, half) || DecodedStreamEndedBefore(node, half))
               ? 1
               : 0;
  }
  node->conversion.halfHasData[half] = 0;
  if (node->hasRegions) {
    WrapFillPosition(node, half, frames);
    node->halfRegionPositionCopy[half] = node->halfRegionPosition[half];
  }
  // An edit of the track was applied: the reader finds its place again in
  // the edited table, from this half on.
  if (node->streamState.load() == kStreamEditApplied) {
    SeekRegionStream(node, node->regionTable, MaterialOfTimeline(node, node->halfRegionPosition[half]), 0);
    node->streamState.store(kStreamPlaying);
  }
  return 0;
}

}  // namespace

int64_t SourceHalfFrames(const AudioChannelNode* node) {
  return int64_t(std::ceil(double(node->halfFrames) * double(node->conversion.rateStep))) + 8;
}

bool PlaysInstrumentAlone(const AudioChannelNode* node) { return node->playsInstrumentAlone != 0; }

void SetNodeRegion(AudioChannelNode* node, AudioRegion* region) {
  // The audio thread reads both while the disk worker walks (whether the
  // node can relocate).
  __atomic_store_n(&node->currentRegion, region, __ATOMIC_RELAXED);
  // A node that plays an instrument's output leaves its regions unplayed;
  // a chain that takes audio input (an effect) is fed by them.
  const bool instrumentChain =
      node->rackChainHead != nullptr && (node->rack == nullptr || node->rack->chainAudioInputs == 0);
  __atomic_store_n(&node->hasRegions, uint8_t(region != nullptr && !instrumentChain ? 1 : 0), __ATOMIC_RELAXED);
}

int32_t SeekRegionStream(AudioChannelNode* node, Handle regionTable, int64_t position, int32_t latencyBlocks) {
  position = TableFrameOfMaterial(node, std::max<int64_t>(0, position - int64_t(latencyBlocks) * node->framesPerBlock));
  const RegionView view = ViewRegions(regionTable);
  // A new place is in the first pass of any counted loop around it, but in
  // a transport cycle in the pass of the cycle it lies in.
  const int16_t cyclePasses = CyclePassesLeft(node, view, position);
  // A looping track's copy holds one pass and turns back at its end, while
  // the node's place counts the song's frames: a place in a later pass is
  // the same place in the pass.
  if (!node->backward) {
    if (const int64_t pass = RepeatedPassFrames(view); pass > 0 && position >= pass) position %= pass;
  }
  int64_t start = 0;
  int64_t end = 0;
  int32_t index = FindSegmentAtPosition(&start, &end, position, regionTable);
  if (node->backward) node->leadInBytes = 0;
  // No fill goes on from the old place.
  node->loopCounter = cyclePasses;
  node->backwardLoopEndPlus1 = 0;
  node->partialFill = {};
  if (index < 0) {
    if (view.count == 0) {
      SetNodeRegion(node, nullptr);
      node->regionBytesLeft = 0;
      return 1;
    }
    AudioRegion& last = view.first[view.count - 1];
    // Played backwards from past the end, the material comes after the
    // silence up to its end: the whole last region is still to play.
    if (node->backward && position > 0) {
      EnterRegion(node, &last, int64_t(last.length));
      node->regionBytesLeft = RegionBytes(last);
      node->leadInBytes = FrameBytes(uint64_t(position - end), last.bytesPerFrame);
      ResetResampling(node);
      // From past the end every pass of a loop that ends the table is to
      // play (one whose jump leaves the table is walked down as plain records).
      RegionWalkPlace place;
      EnterFromAbove(WalkOfNode(node, view), view.count - 1, &place);
      node->loopCounter = place.loopCounter;
      node->backwardLoopEndPlus1 = place.loopEndPlus1;
      return 0;
    }
    // A transport loop runs on past material that ends in an empty region.
    if (FollowsTransportLoop(node) && (RegionReadsSilence(last) || last.length == 0)) return 0;
    SetNodeRegion(node, &last);
    node->regionBytesLeft = 0;
    return 1;
  }
  int64_t framesIn = position - start;
  while (view.first[index].length == 0 && index + 1 < view.count) {
    ++index;
    framesIn = 0;
  }
  AudioRegion* region = &view.first[index];
  EnterRegion(node, region, framesIn);
  ResetResampling(node);
  if (node->backward) {
    node->regionBytesLeft = FrameBytes(uint64_t(framesIn), region->bytesPerFrame);
  }
  return 0;
}

void WrapFillPosition(AudioChannelNode* node, int32_t half, int32_t frames) {
  int64_t position = node->halfRegionPosition[half ^ 1] + frames;
  if (FollowsTransportLoop(node)) {
    node->framesPlayed += frames;
    const int64_t cycleStart = node->loopStart - TimelineStart(node);
    if (position >= cycleStart + node->cycleLength) {
      position = (position - cycleStart) % node->cycleLength + cycleStart;
    }
  } else if (node->loopOn && node->loopLength > 0) {
    position %= node->loopLength;
  }
  node->halfRegionPosition[half] = position;
}

namespace {

// After a jump the node fades back in (the fader stage moves the state on
// block by block): the fill starts again where the node now plays, in
// either direction.
void FollowJump(AudioChannelNode* node, int32_t half) {
  // The node fades back in after a jump (the fader stage takes 9 and 10 on
  // to 11), and the fill after the fade-in ends it (11 back to 0).
  uint8_t steady = kFadeSteady;
  __atomic_compare_exchange_n(&node->fadeState, &steady, uint8_t(kFadeNone), false, __ATOMIC_RELAXED,
                              __ATOMIC_RELAXED);
  if (node->reseekPending.exchange(0, std::memory_order_acquire) == 0) return;
  const int64_t position = SeekNodeToRunPosition(node, node->reseekPosition);
  node->halfRegionPosition[half] = position;
  node->halfRegionPositionCopy[half] = position;
}

// An offline render's fills read and convert on the thread that fills:
// its sources answer from the page cache in microseconds, while a hand-off
// to the disk worker, which the render then waits for, costs a wake-up per
// half, and on a busy machine a wait for a processor besides. The half is
// then whole once the fill returns, as after a disk worker's walk,
// whichever thread mixes the node's share next.
bool FillsOnThisThread() { return gOfflineRenderActive.load(std::memory_order_relaxed) != 0; }

// The worker a fill hands its reads to; null: they run on the calling
// thread, as they do without a running disk worker.
WorkerNode* FillReadWorker() {
  if (FillsOnThisThread()) return nullptr;
  return gDiskWorker.threadId.load() != 0 ? &gDiskWorker : nullptr;
}

// True when the fill of `half` goes on from where the node's last fill
// stopped (*partial), unless the node has moved since: a jump or an
// applied edit starts the half afresh. *request is the request to go on
// with; without a free one the fill stays stopped and fails again for the
// next retry (*request null).
bool ResumeStoppedFill(AudioChannelNode* node, int32_t half, AudioChannelNode::PartialFill* partial,
                       DiskReadRequest** request) {
  *partial = node->partialFill;
  node->partialFill = {};
  if (partial->halfPlus1 != half + 1 || node->reseekPending.load() != 0 ||
      node->streamState.load() == kStreamEditApplied) {
    return false;
  }
  *request = TakeRequest(node);
  if (*request == nullptr) {
    node->partialFill = *partial;
    node->readFailed.store(1);
  }
  return true;
}

// The target of a half whose fill stopped part-way, as its first part
// took it.
HalfTarget ResumedHalfSourceTarget(AudioChannelNode* node, int32_t half) {
  if (!Resamples(node)) return {static_cast<uint8_t*>(node->streamBuffers[half]), node->halfBytes};
  return {static_cast<uint8_t*>(node->conversion.sourceHalves[half]),
          int64_t(node->conversion.halfFrames) * node->conversion.inputFrameSize};
}

// The stream's side of the region walk: each part goes to the pool's
// submission (a copy from memory, zeros, or a disk read), each with a
// request of its own; a part the worker's ring refuses stops the walk
// there. Forwards the half fills from its start, backwards from its end,
// a record's bytes from its end down (the node keeps the file position of
// its parts itself, fillPosition).
struct StreamPartReader {
  AudioChannelNode* node;
  AudioRegion* regions;
  uint8_t* destination;
  int64_t halfBytes;
  const int64_t* filled;  // the bytes of the half filled so far
  int32_t half;
  WorkerNode* diskWorker;
  DiskReadRequest* request;  // the fill's first request, until a part takes it
  bool readAny;

  int64_t Take(const AudioRegion& region, int64_t /*byteInRegion*/, int64_t bytes) {
    if (request == nullptr) request = AllocReadRequest();
    const bool backward = node->backward != 0;
    uint8_t* const at = backward ? destination + (halfBytes - *filled - bytes) : destination + *filled;
    if (backward) node->fillPosition -= bytes;
    const bool submitted = request != nullptr && SubmitPart(node, &region, request, at, bytes, half, diskWorker);
    request = nullptr;
    if (!submitted) {
      if (backward) node->fillPosition += bytes;
      return 0;
    }
    if (!backward) node->fillPosition = SaturatingAdd(node->fillPosition, bytes);
    readAny = true;
    return bytes;
  }
  void Enter(int32_t index) {
    AudioRegion* region = &regions[index];
    EnterRegion(node, region, node->backward ? int64_t(region->length) : 0);
  }
};

int32_t FillHalfForward(AudioChannelNode* node, int32_t half, WorkerNode* diskWorker, WorkerNode* serviceWorker) {
  DiskReadRequest* request = nullptr;
  WorkerNode* const worker = serviceWorker != nullptr ? serviceWorker : diskWorker;
  // A half needs a request for every part: a short region looped many
  // times, or many short regions, take more than the pool holds while the
  // worker reads. Such a fill stops where the requests ran out, and its
  // retry goes on from there (the parts already asked for are not asked
  // for again), unless the node has moved since.
  AudioChannelNode::PartialFill partial;
  const bool resumes = ResumeStoppedFill(node, half, &partial, &request);
  if (resumes && request == nullptr) return 0;
  const int64_t timelineStart = TimelineStart(node);
  const bool leadInOnTimeline = PlaysInSubsection(node);
  HalfTarget target;
  int64_t used = 0;
  if (resumes) {
    target = ResumedHalfSourceTarget(node, half);
    used = partial.bytes;
  } else {
    if (const int32_t result = BeginHalfFill(node, half, node->halfFrames, worker, &request); request == nullptr) {
      return result;
    }
    FollowJump(node, half);
    // The relocation window: the material this fill covers, at the node's
    // rate; a relocation waits until the node plays past it.
    const int64_t relocationStart = node->halfRegionPosition[half] + timelineStart;
    node->relocationStart.store(relocationStart, std::memory_order_relaxed);
    node->relocationEnd.store(relocationStart + node->halfFrames, std::memory_order_relaxed);
    target = HalfSourceTarget(node, half);
    // The silence before a subsection lies on its node's timeline: the
    // walk writes it, and a cycle that starts before the subsection turns
    // back into it. Any other lead-in comes before the half's material.
    if (!leadInOnTimeline && node->leadInBytes > 0 && node->hasRegions) {
      const int64_t silence = std::min(node->leadInBytes, target.bytes);
      std::memset(target.buffer, SilenceByte(node), size_t(silence));
      node->leadInBytes -= silence;
      used = silence;
    }
  }
  uint8_t* const destination = target.buffer;
  const int64_t halfBytes = target.bytes;

  const RegionView view = ViewRegions(node->regionTable);
  const RegionWalk walk = WalkOfNode(node, view);
  RegionWalkPlace place = PlaceOfNode(node, view);
  bool damaged = node->hasRegions && place.index < 0;
  StreamPartReader reader{node,     view.first, destination, halfBytes, &used, half, diskWorker,
                          request, resumes && partial.readAny != 0};
  // While the transport loops, the stream turns back at the cycle's end by
  // itself, in the middle of a half if need be, so that no frame of the
  // span is missing or doubled where it repeats. Frames of the node's rate
  // are the file's here (a resampled stream does not turn back mid-half).
  const int64_t frameBytes = node->conversion.inputFrameSize;
  const bool cycles = FollowsTransportLoop(node) && destination == node->streamBuffers[half] && frameBytes > 0;
  const int64_t cycleStart = node->loopStart - timelineStart;
  const int64_t cycleEnd = cycleStart + node->cycleLength;
  const int64_t materialFrom = resumes ? partial.materialFrom : used;
  // The frame at byte materialFrom.
  int64_t materialStart = resumes ? partial.materialStart : node->halfRegionPosition[half];
  bool stoppedShort = false;
  while (place.index >= 0 && used < halfBytes) {
    int64_t end = halfBytes;
    if (cycles) {
      const int64_t at = materialStart + (used - materialFrom) / frameBytes;
      if (at >= cycleEnd) {
        if (SeekRegionStream(node, node->regionTable, MaterialOfTimeline(node, std::max<int64_t>(0, cycleStart)), 0) != 0)
          break;
        if (leadInOnTimeline) node->leadInBytes = std::max<int64_t>(0, -cycleStart) * frameBytes;
        materialStart = cycleStart - (used - materialFrom) / frameBytes;
        // The walk goes on from the seek's place; its idle steps count on.
        place.index = CurrentIndex(node, view);
        place.bytesLeft = node->regionBytesLeft;
        place.loopCounter = node->loopCounter;
        place.loopEndPlus1 = node->backwardLoopEndPlus1;
        continue;
      }
      // The walk stops at the cycle's end, to turn back there.
      end = std::min(end, used + (cycleEnd - at) * frameBytes);
    }
    if (leadInOnTimeline && node->leadInBytes > 0) {
      const int64_t silence = std::min(node->leadInBytes, end - used);
      std::memset(destination + used, SilenceByte(node), size_t(silence));
      node->leadInBytes -= silence;
      used += silence;
      continue;
    }
    const RegionWalkStop stop = WalkRegionTable(walk, &place, end, &used, reader);
    KeepPlace(node, place);
    if (stop == RegionWalkStop::kBudgetTaken) continue;
    if (stop == RegionWalkStop::kPartRefused) {
      stoppedShort = true;
      break;
    }
    if (stop == RegionWalkStop::kDamaged) {
      damaged = true;
      break;
    }
    // Material that ends inside the cycle is not the node's end: it plays
    // silence up to the cycle's end, where the walk turns back to the
    // material (the last record stays the walk's place meanwhile).
    // Material that ended before the cycle's start has nothing more to
    // play in it.
    const int64_t at = cycles ? materialStart + (used - materialFrom) / frameBytes : 0;
    if (cycles && at > cycleStart) {
      const int64_t silence = std::min(halfBytes - used, (cycleEnd - at) * frameBytes);
      std::memset(destination + used, SilenceByte(node), size_t(silence));
      used += silence;
      continue;
    }
    SetNodeRegion(node, nullptr);
    node->regionBytesLeft = 0;
    break;
  }
  const bool readAny = reader.readAny;
  if (reader.request != nullptr) FreeReadRequest(reader.request);
  if (stoppedShort) {
    // The rest of the half, and its service, come with the retry.
    node->partialFill = {used, materialFrom, materialStart, half + 1, uint8_t(readAny ? 1 : 0)};
    node->readFailed.store(1);
    return 0;
  }
  if (used < halfBytes) std::memset(destination + used, SilenceByte(node), size_t(halfBytes - used));
  if (damaged) return EndDamagedStream(node);
  if (!readAny && node->inputRecord == nullptr && used == 0 && !RackPlaysOn(node)) return 1;
  if (node->bufferService != nullptr) {
    node->fills.servicePending[half].store(1);
    // The service converts what the reads bring in, so it queues behind
    // them on the worker that reads; on another worker's ring (a mixing
    // core's) it could run before they land and convert the old half.
    WorkerNode* const serviceOn = readAny && diskWorker != nullptr ? diskWorker : worker;
    // An unconverted half must not play: a refused service is retried,
    // and the retry asks for nothing but the service.
    if (RequestBufferService(node, &node->fills, half, serviceOn) != noErr) {
      node->partialFill = {halfBytes, materialFrom, materialStart, half + 1, uint8_t(readAny ? 1 : 0)};
      node->readFailed.store(1);
    }
  }
  return 0;
}

int32_t FillHalfBackward(AudioChannelNode* node, int32_t half, WorkerNode* diskWorker) {
  DiskReadRequest* request = nullptr;
  // A fill that ran out of requests goes on where it stopped, as forwards,
  // below the bytes at the half's end that it asked for.
  AudioChannelNode::PartialFill partial;
  const bool resumes = ResumeStoppedFill(node, half, &partial, &request);
  if (resumes && request == nullptr) return 0;
  HalfTarget target;
  int64_t room = 0;
  if (resumes) {
    target = ResumedHalfSourceTarget(node, half);
    room = target.bytes - partial.bytes;
  } else {
    if (const int32_t result = BeginHalfFill(node, half, -node->halfFrames, diskWorker, &request);
        request == nullptr) {
      return result;
    }
    FollowJump(node, half);
    // A resampled stream reads just the source frames the half's output
    // needs, into the half's source buffer, as a forward fill does.
    target = HalfSourceTarget(node, half);
    room = target.bytes;
    // The silence between the start and the material's end plays first:
    // it fills the half from its end.
    if (node->leadInBytes > 0 && node->hasRegions) {
      const int64_t silence = std::min(node->leadInBytes, room);
      room -= silence;
      std::memset(target.buffer + room, SilenceByte(node), size_t(silence));
      node->leadInBytes -= silence;
    }
  }
  uint8_t* const destination = target.buffer;
  const int64_t halfBytes = target.bytes;

  // The half fills from its end towards its start, region by region
  // towards the table's first record.
  const RegionView view = ViewRegions(node->regionTable);
  RegionWalkPlace place = PlaceOfNode(node, view);
  bool damaged = node->hasRegions && place.index < 0;
  bool stoppedShort = false;
  int64_t filled = halfBytes - room;
  StreamPartReader reader{node, view.first, destination, halfBytes, &filled, half, diskWorker, request, false};
  if (place.index >= 0) {
    const RegionWalkStop stop = WalkRegionTable(WalkOfNode(node, view), &place, halfBytes, &filled, reader);
    KeepPlace(node, place);
    stoppedShort = stop == RegionWalkStop::kPartRefused;
    damaged = stop == RegionWalkStop::kDamaged;
    if (stop == RegionWalkStop::kTableEnded) SetNodeRegion(node, nullptr);
  }
  room = halfBytes - filled;
  if (reader.request != nullptr) FreeReadRequest(reader.request);
  if (stoppedShort) {
    node->partialFill = {halfBytes - room, 0, 0, half + 1, 1};
    node->readFailed.store(1);
    return 0;
  }
  if (room > 0) std::memset(destination, SilenceByte(node), size_t(room));
  if (damaged) return EndDamagedStream(node);
  if (room == halfBytes && node->inputRecord == nullptr && !RackPlaysOn(node)) return 1;
  if (node->bufferService != nullptr) {
    node->fills.servicePending[half].store(1);
    if (RequestBufferService(node, &node->fills, half, diskWorker) != noErr) node->readFailed.store(1);
  }
  return 0;
}

// The reader's fields belong to whoever holds the node's stream spin flag:
// the walk for a fill, the user-interface thread while it stops the stream
// or applies an edit. A fill that finds the flag taken, or the stream
// stopped or being edited, plays silence and leaves the reader as it is.
template <typename Fill>
int32_t FillUnderStreamSpin(AudioChannelNode* node, int32_t half, Fill fill) {
  half &= 1;
  int32_t free = 0;
  if (!node->streamSpin.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
    SilenceHalf(node, half);
    return 0;
  }
  int32_t result = 0;
  const uint8_t state = node->streamState.load();
  if (state == kStreamEditing || state == kStreamStopping || state == kStreamStopped) {
    SilenceHalf(node, half);
  } else {
    result = fill(half);
  }
  node->streamSpin.store(0, std::memory_order_release);
  return result;
}

// A fill on the thread that renders the node ends the node at once when
// it found the material ended; the half keeps the mark either way.
int32_t EndOnThisThread(AudioChannelNode* node, int32_t half, int32_t ended) {
  node->fills.ended[half & 1].store(uint8_t(ended != 0), std::memory_order_relaxed);
  if (ended != 0) EndNodeStream(node);
  return ended;
}

// One try of the disk worker's walk waits this long for an edit of the
// node's track to be applied, then gives way to the walks queued behind it.
constexpr uint64_t kEditTryMicroseconds = 1000;

// The share of a half's time, from its walk's posting, that an edit may
// hold the walk off: the half is due a half's time after the walk was
// posted, and the rest is left for the walk's own reads and conversion
// and for the walks queued before it.
constexpr double kEditHoldShareOfHalf = 0.75;

// Whether a walk an edit holds off may be posted again.
bool EditMayHoldWalk(const AudioChannelNode* node, int32_t half, uint64_t now) {
  const double halfSeconds = node->rate > 0.0 ? double(node->halfFrames) / node->rate : 0.0;
  const uint64_t hold = uint64_t(halfSeconds * 1e6 * kEditHoldShareOfHalf);
  return now - node->fills.walkPostedAt[half].load(std::memory_order_relaxed) < hold;
}

}  // namespace

void EndNodeStream(AudioChannelNode* node) {
  node->finished.store(1);
  node->skipThisBlock = 1;
  node->subBlockCountdown = 0;
  node->peakLeft.store(0);
  node->peakRight.store(0);
}

int32_t WalkHalfOnDiskWorker(AudioChannelNode* node, int32_t half, bool mayHoldOn) {
  half &= 1;
  const uint64_t start = TimeRealMicroseconds();
  for (;;) {
    int32_t free = 0;
    if (node->streamSpin.compare_exchange_strong(free, 1, std::memory_order_acquire)) {
      if (node->streamState.load() != kStreamEditing) break;
      node->streamSpin.store(0, std::memory_order_release);
    }
    const uint64_t now = TimeRealMicroseconds();
    if (now - start > kEditTryMicroseconds) {
      if (mayHoldOn && EditMayHoldWalk(node, half, now)) return kHalfWalkHeld;
      SilenceHalf(node, half);
      return 0;
    }
    std::this_thread::yield();
  }
  int32_t ended = 0;
  const uint8_t state = node->streamState.load();
  if (state == kStreamStopping || state == kStreamStopped) {
    SilenceHalf(node, half);
  } else {
    // This thread is the disk worker: the walk reads and converts the half
    // itself, in order, and the half is whole once the walk returns.
    ended = node->backward ? FillHalfBackward(node, half, nullptr) : FillHalfForward(node, half, nullptr, nullptr);
  }
  node->streamSpin.store(0, std::memory_order_release);
  return ended;
}

OSErr ServiceTurnedRateConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData) {
  StreamConversion& c = node->conversion;
  if (half >= 0 && half < 2 && c.sourceHalves[half] != nullptr && c.channelCount > 0) {
    ReverseFrames(c.sourceHalves[half], c.halfFrames, c.channelCount, c.inputFrameSize / c.channelCount * 8);
  }
  return ServiceRateConvertHalf(node, half, buffer, hasData);
}

bool TurnsFilledHalves(const AudioChannelNode* node) {
  return node->backward != 0 && node->bufferService != ServiceTurnedRateConvertHalf;
}

int32_t FetchStreamBlock(AudioChannelNode* node, int32_t half, WorkerNode* diskWorker, WorkerNode* serviceWorker) {
  const int32_t ended =
      FillUnderStreamSpin(node, half, [&](int32_t h) { return FillHalfForward(node, h, diskWorker, serviceWorker); });
  return EndOnThisThread(node, half, ended);
}

int32_t FetchStreamBlockBackward(AudioChannelNode* node, int32_t half) {
  const int32_t ended =
      FillUnderStreamSpin(node, half, [&](int32_t h) { return FillHalfBackward(node, h, FillReadWorker()); });
  return EndOnThisThread(node, half, ended);
}

int32_t FetchStream(AudioChannelNode* node, int32_t half, WorkerNode* serviceWorker) {
  if (node->backward) return FetchStreamBlockBackward(node, half);
  return FetchStreamBlock(node, half, FillReadWorker(), FillsOnThisThread() ? nullptr : serviceWorker);
}

Handle GetTrackAudioStream(AudioChannelData* channelData) {
  if (channelData == nullptr) return 0;
  const Handle list = channelData->automation;
  int32_t bytes = 0;
  const auto* first = static_cast<const AutomationEvent*>(list != 0 ? TbHandleDerefSized(list, &bytes) : nullptr);
  const bool holdsEvent = first != nullptr && bytes >= kAutomationEventSize && first->time < kAutomationScanLimit;
  return holdsEvent ? list : 0;
}

namespace {

// The tables whose preload is held, each with the platform tick of its
// last preload. The channel data is a stored record, so the mark lives
// here; it goes with the blocks (ReleaseRegionMemory), so a later run
// preloads afresh and never streams its slices from the disk.
struct PreloadMark {
  Handle table;
  uint32_t stamp;
};
PreloadMark gPreloadMarks[kTrackNodeLimit];

PreloadMark* FindPreloadMark(Handle table) {
  for (PreloadMark& mark : gPreloadMarks) {
    if (mark.table == table) return &mark;
  }
  return nullptr;
}

}  // namespace

// The preloaded regions carry their own flag, so the table itself tells
// which blocks to free. A region whose file was offline at the start stays
// silent: an edit while the song plays releases the blocks too, and its
// file is still not open. The run's end forgets that mark.
Handle CutPlaybackCopy(AudioChannelNode* node, Handle table, int32_t endTick, int32_t mode) {
  // The cut works in the song's frames of the current track's channel.
  const AudioChannelData* current = AudioChannelDataOf(GetTrackAudioHandle());
  // A track that loops plays its span over and over, up to its loop's end:
  // the end its loop record keeps, or without one its own end, as its events
  // repeat. Any other ends at the later of the run's end (none for a run
  // that plays on) and the track's: a render that mixes until silence plays
  // the material on past its range.
  const Track* track = gCurrentTrack;
  int32_t loopEnd = 0;
  if (track != nullptr && (track->playFlags & kTrackLoops) != 0) {
    const LoopRecordView loops = ViewLoopRecord(track->loopRecord);
    loopEnd = loops.header != nullptr ? loops.header->trackEnd : track->endTick;
  }
  const bool loops = node->loopOn != 0 || loopEnd > 1;
  const int32_t songEnd = loopEnd > 1 ? loopEnd : std::max(endTick, track != nullptr ? track->endTick : 0);
  if (table == 0 || node->section == 0 || node->section != gCurrentSectionHandle || NodeSurvivesPause(node) ||
      node->backward != 0 || mode == kEngineModeJukebox || PlaysInSubsection(node) || songEnd <= 1 ||
      current == nullptr || current->regions != table) {
    return 0;
  }
  Handle copy = 0;
  if (OSErr status = TbHandleDuplicate(table, &copy); status != noErr) {
    ReportError(status);
    return 0;
  }
  // The bounds are the cycle's: the cut may move its own records only.
  PositionRecord cycleStart = gCueStart;
  PositionRecord cycleEnd = gCueEnd;
  if (PrepareRegionLoops(copy, &cycleStart, &cycleEnd, songEnd, loops) != noErr) {
    TbHandleDispose(copy);
    return 0;
  }
  return copy;
}

void ForgetLentRegionMemory(Handle copy) {
  const RegionView view = ViewRegions(copy);
  for (int32_t i = 0; i < view.count; ++i) {
    view.first[i].flags &= uint16_t(~kRegionInMemory);
    view.first[i].memoryBlock = 0;
  }
}

void DropPlaybackCopy(AudioChannelNode* node) {
  const Handle copy = node->playbackCopy;
  if (copy == 0) return;
  node->playbackCopy = 0;
  if (node->regionTable == copy) node->regionTable = 0;
  // Its memory blocks are the stored table's.
  TbHandleUnlock(copy);
  TbHandleDispose(copy);
}

void ReleaseRegionMemory(AudioChannelData*, Handle table) {
  if (PreloadMark* mark = table != 0 ? FindPreloadMark(table) : nullptr) *mark = PreloadMark{};
  const RegionView view = ViewRegions(table);
  for (int32_t i = 0; i < view.count; ++i) {
    AudioRegion& region = view.first[i];
    if ((region.flags & kRegionInMemory) == 0) continue;
    region.flags &= uint16_t(~kRegionInMemory);
    if (region.memoryBlock != 0) TbHandleDispose(region.memoryBlock);
    region.memoryBlock = 0;
  }
}

int32_t gPlaybackBufferBytes = kDefaultPlaybackBufferBytes;
uint8_t gPreloadShortRegions = 1;
int32_t gLatencyCompensationMs = 0;

namespace {

// The source format of a channel as its readers described it.
struct SourceFormat {
  OSType code;
  int32_t channels;
  int32_t bits;
  double rate;
};

SourceFormat SourceOf(const AudioChannelData* data) {
  SoundDescription format;
  std::memcpy(&format, &data->format, sizeof format);
  SourceFormat source{format.code, format.channels, format.bits, double(data->sampleRate)};
  if (source.rate <= 0.0) source.rate = double(format.rateFixed) / 65536.0;
  return source;
}

int32_t SampleBytes(int32_t bits) { return bits > 32 ? 8 : (bits + 7) / 8; }
// Samples of sizes between the whole bytes sit left-justified in their
// containers: they are read, converted and scaled as the container's size.
int32_t ContainerBits(int32_t bits) { return bits > 0 ? SampleBytes(bits) * 8 : 16; }

// Short regions are read whole into memory so that slices and loops cost
// no tiny disk reads; a region whose file is offline plays as silence.
// A table preloaded less than kPreloadReuseTicks ago and still held (its
// records say so, whatever became of the handle meanwhile) is played as
// it stands.
void PreloadShortRegions(Handle table) {
  const RegionView view = ViewRegions(table);
  const bool held = std::any_of(view.first, view.first + view.count, [](const AudioRegion& region) {
    return (region.flags & (kRegionInMemory | kRegionOfflineForRun)) != 0;
  });
  PreloadMark* mark = FindPreloadMark(table);
  if (held && mark != nullptr && TbTicks() - mark->stamp < kPreloadReuseTicks) return;
  if (mark == nullptr) mark = FindPreloadMark(0);
  if (mark != nullptr) *mark = PreloadMark{table, TbTicks()};
  for (int32_t i = 0; i < view.count; ++i) {
    AudioRegion& region = view.first[i];
    if (RegionReadsSilence(region) || (region.flags & kRegionInMemory) != 0) continue;
    const AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex);
    if (entry == nullptr || (entry->flags & kEntryLinkMissing) != 0 || entry->file == kNoNativeFile) {
      region.flags |= kRegionOfflineForRun;
      continue;
    }
    const int64_t bytes = RegionBytes(region);
    if (bytes <= 0 || bytes > kPreloadRegionBytes) continue;
    const Handle block = TbHandleNewZeroed(int32_t(bytes));
    if (block == 0) continue;  // the region is read from disk as any other
    // The region's frames as the sample access reads them: frames it
    // claims past its file's end stay zeros.
    int32_t framesRead = 0;
    const OSErr status = ReadRegionFrames(static_cast<uint8_t*>(TbHandleDeref(block)), 0, &region, 0,
                                          int32_t(region.length), &framesRead, nullptr);
    if (status != noErr) {
      TbHandleDispose(block);
      continue;
    }
    region.memoryBlock = block;
    region.flags |= kRegionInMemory;
  }
}

// Waits until the half's reads and its service have run. The engine's
// start-up waits here, never the audio thread; a disk worker that stops
// answering ends the wait after kStartReadTicks of waiting, counted for the
// whole start while one is open (StartReadDeadline), else for this half.
// Only the waits count: the start's own work between them (cutting each
// node's table, preloading short regions) is no sign of a slow disk, and a
// large song on a busy machine would otherwise fail as one.
constexpr uint32_t kStartReadTicks = 8 * 60;
bool gStartReadsOpen = false;
uint32_t gStartReadWaited = 0;
bool WaitHalfFilled(const AudioChannelNode* node, int32_t half) {
  const uint32_t spent = gStartReadsOpen ? std::min(gStartReadWaited, kStartReadTicks) : 0;
  const uint32_t allowed = kStartReadTicks - spent;
  const uint32_t start = TbTicks();
  bool filled = true;
  while (node->fills.completed[half].load() < node->fills.requested[half].load()) {
    if (TbTicks() - start > allowed) {
      filled = false;
      break;
    }
    std::this_thread::yield();
  }
  if (gStartReadsOpen) gStartReadWaited += TbTicks() - start;
  return filled;
}

// A render waits for the disk worker after every block, so large halves
// buy it no safety against a slow disk: they only spread each node's reads
// over memory the mix reads back from outside the cache, and every byte of
// them is touched (and faulted in) at the start. Halves of a few blocks
// keep what was read in the cache until it is mixed.
constexpr int32_t kRenderHalfFrames = 8192;
constexpr int32_t kRenderHalfBlocksAtLeast = 2;
int32_t RenderHalfFrames(int32_t blockFrames) {
  return std::max(kRenderHalfBlocksAtLeast, kRenderHalfFrames / blockFrames) * blockFrames;
}

// A buffer the last run kept when it has the size, else a new one.
void* AllocNodeBuffer(size_t bytes, OSErr* status) {
  void* buffer = TakeEngineBufferChecked(bytes, status);
  return *status == noErr ? buffer : nullptr;
}

}  // namespace

OSErr InitInstrumentNode(const PositionRecord* startRecord, AudioChannelNode* node, AudioDriverOps* driver,
                         PluginInstance* chain, int32_t startTick, int32_t endTick) {
  node->playsInstrumentAlone = 1;
  const double rate = driver != nullptr ? double(driver->sampleRate) : 0.0;
  node->rate = rate;
  node->inverseRate = rate > 0.0 ? 1.0 / rate : 0.0;
  node->channels = 2;
  const int32_t engineBits = driver != nullptr ? DriverPairBits(driver, node->outputPair) : 16;
  node->sampleBits = int16_t(engineBits > 16 ? 32 : 16);
  node->bytesPerFrame = int16_t(node->sampleBits / 8 * 2);
  node->levelFactor = 1.0f;
  node->gainFactor = 1.0f;
  node->subBlockStep = 0;
  uint32_t outputMask = 0;
  int32_t outputs = 0;
  OSErr status = SetupNodeRack(node, chain, &outputMask, &outputs, 0, engineBits, 0, nullptr);
  if (status != noErr) return status;
  const int32_t blockFrames = std::max<int32_t>(1, node->framesPerBlock);
  const int32_t latency = node->latencyReload;
  node->latencyRemainder = latency % blockFrames != 0 ? blockFrames - latency % blockFrames : 0;
  PositionRecord positions = *startRecord;
  InitNodeLevels(node, driver, startTick, endTick, &positions, rate, true);
  const size_t blockBytes = size_t(blockFrames) * 2 * sizeof(float);
  if (node->streamBuffers[0] == nullptr) node->streamBuffers[0] = AllocNodeBuffer(blockBytes, &status);
  if (status == noErr) std::memset(node->streamBuffers[0], 0, blockBytes);
  for (int32_t half = 0; half < 2 && status == noErr; ++half) {
    if (node->renderBuffers[half] == nullptr) node->renderBuffers[half] = AllocNodeBuffer(blockBytes * 2, &status);
    if (status == noErr && node->outputBuffers[half] == nullptr)
      node->outputBuffers[half] = AllocNodeBuffer(blockBytes, &status);
  }
  const bool preFaderSends = std::any_of(std::begin(node->sends), std::end(node->sends), [](const NodeSend& send) {
    return send.destination != 0 && send.preFader;
  });
  if (status == noErr && preFaderSends && node->preFaderCopy == nullptr)
    node->preFaderCopy = AllocNodeBuffer(blockBytes, &status);
  node->subBlockRead = static_cast<uint8_t*>(node->streamBuffers[0]);
  node->finished.store(0);
  node->skipThisBlock = 0;
  return status;
}

StartReadDeadline::StartReadDeadline() {
  gStartReadsOpen = true;
  gStartReadWaited = 0;
}
StartReadDeadline::~StartReadDeadline() { gStartReadsOpen = false; }

namespace {

// The graphic editor lists the engine's warnings: a newly raised one
// redraws it.
void RaiseWarning(uint32_t warning) {
  if ((gEngineWarnings.fetch_or(warning) & warning) == 0) RequestWindowUpdate(kKindGraphicEditor);
}

// The resampler's work buffers: a source buffer per half and the spill
// that keeps the output a half could not take. Steps below 0.15 make
// many outputs of every input frame: their spill is doubled.
OSErr AllocResampling(AudioChannelNode* node) {
  StreamConversion& c = node->conversion;
  OSErr status = noErr;
  const size_t sourceBytes = size_t(SourceHalfFrames(node)) * size_t(c.inputFrameSize);
  for (void*& buffer : c.sourceHalves) {
    if (buffer == nullptr && status == noErr) buffer = AllocNodeBuffer(sourceBytes, &status);
  }
  int64_t spillFrames = node->halfFrames / 8 + 256;
  if (c.rateStep < 0.15f) spillFrames *= 2;
  c.spillCapacity = int32_t(spillFrames * c.outputFrameSize);
  if (c.spill == nullptr && status == noErr) c.spill = AllocNodeBuffer(size_t(c.spillCapacity), &status);
  ResetResampling(node);
  return status;
}

}  // namespace

// Decoded sources (movie audio, FLAC, ...) come with their readers' own
// issue: every source kind reads as stored samples here.
OSErr SetupNodeReader(AudioChannelNode* node, int32_t frames, double rate, int32_t engineBits, int32_t mode, int32_t,
                      bool alwaysConvert) {
  if (engineBits == 0) return kErrParam;
  StreamConversion& c = node->conversion;
  const AudioChannelData* data = node->channelData;
  const SourceFormat source = data != nullptr ? SourceOf(data) : SourceFormat{kSampleSowt, node->channels, 16, rate};
  const int32_t channels = std::max(1, source.channels);
  const int32_t sourceBits = ContainerBits(source.bits);
  const bool floatEngine = engineBits > 16;
  const int32_t engineBytes = floatEngine ? 4 : 2;

  c.sourceSampleSize = uint16_t(sourceBits);
  c.source.code = source.code;
  c.source.channels = int16_t(channels);
  c.source.sampleSize = int16_t(sourceBits);
  c.source.sampleRate = FixedPointRate(source.rate);
  // The engine's samples are native: little-endian here.
  c.destination.code = floatEngine ? kSample23lf : kSampleSowt;
  c.destination.channels = int16_t(channels);
  c.destination.sampleSize = int16_t(floatEngine ? 32 : 16);
  c.destination.sampleRate = FixedPointRate(rate);
  c.channelCount = channels;
  // Floats are on a scale of 1.0; a 16-bit engine's samples on one of 2^15.
  c.floatScale = floatEngine ? 1.0f : kFloatToShortScale;
  c.inputFrameSize = int16_t(channels * SampleBytes(sourceBits));
  c.outputFrameSize = int16_t(channels * engineBytes);

  // The half holds whole device blocks.
  const int32_t blockFrames = std::max<int32_t>(1, node->framesPerBlock);
  int32_t halfBytesWanted = frames > 0 ? frames * c.inputFrameSize : gPlaybackBufferBytes;
  if (frames <= 0 && channels == 2 && mode != kEngineModeOffline) halfBytesWanted *= 2;
  int32_t halfFrames = std::max(blockFrames, halfBytesWanted / c.inputFrameSize / blockFrames * blockFrames);
  // A FLAC decoder delivers whole frames of its own: a half takes at least
  // kFlacHalfFrames of them.
  if (source.code == kSampleFlac && halfFrames < kFlacHalfFrames) {
    halfFrames = (kFlacHalfFrames + blockFrames - 1) / blockFrames * blockFrames;
  }
  node->halfFrames = halfFrames;
  node->halfBytes = halfFrames * c.inputFrameSize;
  c.halfFrames = halfFrames;
  c.halfBytes = halfFrames * c.outputFrameSize;
  node->subBlocksPerBuffer = int16_t(halfFrames / blockFrames);
  node->subBlockCountdown = node->subBlocksPerBuffer;
  node->subBlockStep = blockFrames * c.outputFrameSize;
  node->bytesPerFrame = int16_t(c.outputFrameSize);

  if (sourceBits == 8) RaiseWarning(kWarningEightBitAudio);
  c.rateStep = rate > 0.0 ? float(source.rate / rate) : 1.0f;
  const bool sameRate = rate <= 0.0 || source.rate == rate;
  if (!sameRate) RaiseWarning(kWarningRateConverting);

  // Sources already in the engine's format need no service: native 16-bit
  // into the 16-bit engine, native floats into the float engine.
  const bool littleEndian = IsLittleEndianSampleFormat(source.code);
  const bool floatSource = IsFloatSampleFormat(source.code);
  const bool engineFormat = floatEngine ? (floatSource && sourceBits == 32 && littleEndian)
                                        : (sourceBits == 16 && source.code == kSampleSowt);
  node->swapSwitch = 0;
  if (!sameRate) {
    node->bufferService = node->backward ? ServiceTurnedRateConvertHalf : ServiceRateConvertHalf;
    return AllocResampling(node);
  } else if (engineFormat && !alwaysConvert) {
    node->bufferService = nullptr;
  } else if (!floatEngine && sourceBits == 16 && !littleEndian) {
    node->swapSwitch = 1;
    node->bufferService = ServiceSwapHalf;
  } else {
    node->bufferService = ServiceConvertHalf;
  }
  return noErr;
}

void FreeNodeStreamBuffers(AudioChannelNode* node) {
  for (void** pair : {node->streamBuffers, node->renderBuffers}) {
    for (int32_t half = 0; half < 2; ++half) {
      KeepEngineBuffer(pair[half]);
      pair[half] = nullptr;
    }
  }
  KeepEngineBuffer(node->silentSubBlock);
  node->silentSubBlock = nullptr;
}

OSErr InitNodeStream(const PositionRecord* startRecord, AudioChannelNode* node, AudioDriverOps* driver, int32_t mode,
                     int32_t startTick, int32_t endTick, bool preload) {
  AudioChannelData* data = node->channelData != nullptr ? node->channelData : AudioChannelDataOf(GetTrackAudioHandle());
  node->channelData = data;
  const Handle table = data != nullptr ? data->regions : 0;
  if (node->inputRecord != nullptr && table == 0) {
    node->finished.store(1);
    return noErr;
  }
  if (node->framesPerBlock == 0 && driver != nullptr && driver->GetBlockFrames != nullptr) {
    node->framesPerBlock = uint16_t(driver->GetBlockFrames());
  }
  const SourceFormat source = data != nullptr ? SourceOf(data) : SourceFormat{kSampleSowt, 1, 16, 0.0};
  if (table == 0 && data != nullptr && node->inputRecord == nullptr && (data->flags & kAudioDataRackBits) == 0) {
    if (PluginInstance* chain = reinterpret_cast<PluginInstance*>(uintptr_t(data->rack)); chain != nullptr)
      return InitInstrumentNode(startRecord, node, driver, chain, startTick, endTick);
  }
  if (table == 0) {
    node->channels = std::max(1, source.channels);
    node->sampleBits = int16_t(std::max(16, source.bits));
    const int32_t blockFrames = std::max<int32_t>(1, node->framesPerBlock);
    node->subBlocksPerBuffer = int16_t(std::max(1, gPlaybackBufferBytes / (node->channels * 2) / blockFrames));
    node->subBlockCountdown = node->subBlocksPerBuffer;
    return node->automationList != 0 ? noErr : kErrParam;
  }
  if (node->inputRecord != nullptr &&
      (source.channels != node->channels ||
       GetSampleFormatClass(source.code, int16_t(source.bits)) !=
           GetSampleFormatClass(node->conversion.source.code, node->conversion.source.sampleSize))) {
    return kMsgThruFormatMismatch;
  }

  // Renders (modes 2 and 3) run at the channel's own rate.
  const bool offline = mode == kEngineModeOffline - 1 || mode == kEngineModeOffline;
  const double rate = offline || driver == nullptr ? source.rate : double(driver->sampleRate);
  node->rate = rate;
  node->inverseRate = rate > 0.0 ? 1.0 / rate : 0.0;
  node->channels = std::max(1, source.channels);
  const int32_t engineBits = driver != nullptr ? DriverPairBits(driver, node->outputPair) : 16;
  node->sampleBits = int16_t(engineBits > 16 ? 32 : 16);
  node->backward = mode == kEngineModeBackward ? 1 : 0;
  // Short regions are held by the stored table, which keeps them between
  // runs; the copy borrows them.
  if (preload && gPreloadShortRegions) PreloadShortRegions(table);
  DropPlaybackCopy(node);
  node->playbackCopy = CutPlaybackCopy(node, table, endTick, mode);
  const Handle walked = node->playbackCopy != 0 ? node->playbackCopy : table;
  // The reader walks the table from the audio thread: it stays put (locked)
  // for the run, until the track's stream is released.
  TbHandleLock(walked);
  node->regionTable = walked;

  if (data->rack != 0) {
    uint32_t outputMask = 0;
    int32_t outputs = 0;
    const OSErr rackStatus = SetupNodeRack(node, reinterpret_cast<PluginInstance*>(uintptr_t(data->rack)), &outputMask,
                                           &outputs, node->channels, engineBits, 0, nullptr);
    if (rackStatus != noErr) return rackStatus;
  }
  PositionRecord startPosition = *startRecord;
  int64_t start = TicksToSamples(startTick, &startPosition, false, 0, float(rate));
  const int64_t subsectionLeadIn = TakeSubsectionLeadIn(node, &start, rate);
  const int32_t blockFrames = std::max<int32_t>(1, node->framesPerBlock);
  const int32_t latency = node->latencyReload;
  node->latencyRemainder = latency % blockFrames != 0 ? blockFrames - latency % blockFrames : 0;

  OSErr status = SetupNodeReader(node, driver == &gRenderDriver ? RenderHalfFrames(blockFrames) : 0, rate,
                                 engineBits, mode, 0, false);
  // A node handed a compressed file's decoder plays it where it lies.
  if (status == noErr && node->decoded.stream != nullptr && node->readerState != kReaderOpening) {
    status = AttachPendingDecodedStream(node, int32_t(StreamHalfBytes(node)));
  }
  // A node handed a movie's sound extracts it, half by half, as the
  // engine's samples at the node's rate.
  if (status == noErr && node->movieAudio.record != nullptr && node->movieAudio.extraction == nullptr) {
    status = StartMovieAudio(node, node->movieAudio.record, rate,
                             node->halfFrames * int32_t(node->conversion.outputFrameSize));
    if (status != noErr) node->movieAudio.record = nullptr;
  }
  if (status != noErr) return status;
  // Half 0 starts at the start position, on a forward node's own timeline
  // (the silence before its subsection included): a backward node's halves
  // move down from it.
  node->halfRegionPosition[1] =
      node->backward ? start + node->halfFrames : TimelineOfMaterial(node, start) - subsectionLeadIn - node->halfFrames;
  SeekRegionStream(node, walked, start, int32_t(BlocksForFrames(latency, blockFrames).blocks));
  node->finished.store(0);
  node->skipThisBlock = 0;
  if (mode == kEngineModeNoActivity) node->hasRegions = 0;

  // The halves hold the engine's samples, converted in place from the
  // file's: whichever takes more room sizes them.
  const size_t halfSize = StreamHalfBytes(node);
  for (int32_t half = 0; half < 2 && status == noErr; ++half) {
    node->streamBuffers[half] = AllocNodeBuffer(halfSize, &status);
    if (status == noErr) node->renderBuffers[half] = AllocNodeBuffer(size_t(blockFrames) * 2 * 8, &status);
  }
  if (status == noErr && node->silentSubBlock == nullptr)
    node->silentSubBlock = AllocNodeBuffer(size_t(node->subBlockStep), &status);
  if (status != noErr) return status;
  std::memset(node->silentSubBlock, 0, size_t(node->subBlockStep));
  // Every integer source reaches the float engine at full scale: its
  // samples are widened on their own integer scale and scaled here.
  const bool floatSource = IsFloatSampleFormat(source.code);
  const float scale = floatSource ? 1.0f : std::ldexp(1.0f, -(ContainerBits(source.bits) - 1));
  node->levelFactor = scale;
  node->gainFactor = scale;
  // Silence up to a later subsection's start, in the file's frames.
  const int64_t subsectionLeadInBytes =
      (Resamples(node) ? std::llround(double(subsectionLeadIn) * node->conversion.rateStep) : subsectionLeadIn) *
      node->conversion.inputFrameSize;
  if (mode == kEngineModeOffline && node->readerState != kReaderOpening) {
    node->leadInBytes += subsectionLeadInBytes;
    return noErr;
  }

  PositionRecord positions = *startRecord;
  InitNodeLevels(node, driver, startTick, endTick, &positions, rate, true);
  // The transport's cycle is known from here on: the place's pass in it.
  if (FollowsTransportLoop(node) && node->hasRegions) {
    const int64_t lead = int64_t(BlocksForFrames(latency, blockFrames).blocks) * node->framesPerBlock;
    node->loopCounter =
        CyclePassesLeft(node, ViewRegions(walked), TableFrameOfMaterial(node, std::max<int64_t>(0, start - lead)));
  }
  node->leadInBytes += subsectionLeadInBytes;
  const size_t outputSize = size_t(2) * blockFrames * size_t(node->sampleBits / 8) * 2;
  const int16_t countdown = node->subBlockCountdown;
  bool firstHalfEnded = false;
  for (int32_t half = 0; half < 2 && status == noErr; ++half) {
    const bool ended = FetchStream(node, half, nullptr) != 0;
    if (half == 0) firstHalfEnded = ended;
    if (!WaitHalfFilled(node, half)) status = kMsgTooSlowForPlayback;
    // A fill that stopped part-way for want of requests goes on once its
    // reads gave them back, for as long as each try gets further.
    while (status == noErr && node->readFailed.load() != 0 && node->partialFill.halfPlus1 == half + 1) {
      const int64_t reached = node->partialFill.bytes;
      node->readFailed.store(0);
      FetchStream(node, half, nullptr);
      if (!WaitHalfFilled(node, half)) status = kMsgTooSlowForPlayback;
      if (node->partialFill.halfPlus1 == half + 1 && node->partialFill.bytes <= reached) break;
    }
    // Material that fits in the first half has yet to play: the node ends
    // at the refill after it, as at any other end of its material.
    if (ended && half == 1 && !firstHalfEnded && node->readerStatus == noErr) {
      node->finished.store(0);
      node->skipThisBlock = 0;
      node->subBlockCountdown = countdown;
    }
    if (half == 0 && status == noErr) {
      // The first half is read without a switch of halves, which turns the
      // others round as the node reaches them.
      if (TurnsFilledHalves(node)) {
        ReverseFrames(node->streamBuffers[0], node->halfFrames, node->channels, node->sampleBits);
      }
      const bool preFaderSends = std::any_of(std::begin(node->sends), std::end(node->sends),
                                             [](const NodeSend& send) { return send.destination != 0 && send.preFader; });
      if (preFaderSends && node->preFaderCopy == nullptr) node->preFaderCopy = AllocNodeBuffer(outputSize, &status);
      for (int32_t out = 0; out < 2 && status == noErr; ++out) {
        if (node->outputBuffers[out] == nullptr) node->outputBuffers[out] = AllocNodeBuffer(outputSize, &status);
      }
    }
  }
  node->failureCount = 0;
  node->readFailed.store(0);
  return status;
}

namespace {

// Event times count frames at the rate the list was made for. A node at
// another rate plays a copy of its own with the times scaled: the song's
// list stays as stored however often it plays. Without memory for the copy
// the node plays the stored list as it is.
void UseScaledAutomationCopy(AudioChannelNode* node, double rate, double driverRate) {
  Handle copy = 0;
  if (TbHandleDuplicate(node->automationList, &copy) != noErr) return;
  RescaleAutomationTimes(copy, rate, driverRate);
  ReleaseAutomationCopy(node);
  node->automationCopy = copy;
  node->automationList = copy;
}

}  // namespace

void ReleaseAutomationCopy(AudioChannelNode* node) {
  if (node->automationCopy == 0) return;
  TbHandleUnlock(node->automationCopy);
  TbHandleDispose(node->automationCopy);
  node->automationCopy = 0;
}

void InitNodeLevels(AudioChannelNode* node, AudioDriverOps* driver, int32_t startTick, int32_t endTick,
                    PositionRecord* positions, double rate, bool firstRun) {
  const double driverRate = driver != nullptr ? double(driver->sampleRate) : 0.0;
  int64_t start = 0;
  if (driverRate > 0.0) {
    PositionRecord endRecord{endTick, 0, 0.0f};
    SetNodeSamplePositions(startTick, node, 0, positions, &endRecord, float(driverRate));
    start = node->startPosition;
  }
  if (node->synthEvents != nullptr && EngineTempoSection() != nullptr) {
    StartSynthBlockClock(node->synthEvents, EngineTempoSection(), std::max(1, startTick));
  }
  OutputLevel output = ReadOutputLevel(node);
  KeepOutputLevels(node, output.level, output.pan);
  int32_t level = output.level;
  int16_t pan = output.pan;
  if (node->automationList != 0 && node->automationList != node->automationCopy && rate > 0.0 &&
      driverRate > 0.0 && rate != driverRate) {
    UseScaledAutomationCopy(node, rate, driverRate);
  }
  const Handle list = node->automationList;
  if (list != 0) {
    TbHandleLock(list);
    int32_t sendLevels[kNodeSendCount];
    int32_t sendPans[kNodeSendCount];
    AutomationEvent* current = CollectConductorStateAt(start, &level, list, &pan, sendLevels, sendPans, node);
    ApplySendState(node, sendLevels, sendPans);
    node->currentEvent = current;
    const bool automationPlayback = (gSettingsBlock[kSettingAutomation] & kAutomationPlaybackOn) != 0;
    if (automationPlayback && !output.off) {
      node->levelChanged = 1;
      node->panChanged = 1;
    } else if (!automationPlayback) {
      output = ReadOutputLevel(node);
      level = output.level;
      pan = output.pan;
    }
  } else {
    node->currentEvent = nullptr;
  }
  node->level = level;
  node->pan = pan;
  node->rampFromLeft = -1;
  node->rampFromRight = -1;
  SetNodeFaderGains(node);
  node->hold = gPreRollHold.load();

  // The lead-in delays the material by the rack's latency, by what the
  // pre-roll runs the rack ahead beyond it, and by the transport's latency
  // compensation. (A zero setting gives no extra frames, also for the
  // metronome's track.)
  int64_t leadIn = 0;
  if (firstRun) {
    const int64_t extra =
        gLatencyCompensationMs != 0 ? int64_t(double(gLatencyCompensationMs) * 0.001 * rate + 0.5) : 0;
    leadIn = node->latencyReload + PrerollOvershoot(node) + extra;
  }
  node->latencyCountdown = int32_t(leadIn);
  node->latencyReload = int32_t(leadIn);
  // An instrument's events take the same lead-in as a stream's material.
  if (node->synthEvents != nullptr) node->synthEvents->clock.leadInFrames = leadIn;
  // A resampled stream's lead-in is silence of the file's rate.
  const bool resampling = Resamples(node);
  const int64_t sourceLeadIn = resampling ? std::llround(double(leadIn) * node->conversion.rateStep) : leadIn;
  // A backward node keeps the silence its seek found before the material.
  node->leadInBytes = (node->backward ? node->leadInBytes : 0) + sourceLeadIn * node->conversion.inputFrameSize;
  node->relocationStart.store(node->startPosition - leadIn);
  node->relocationEnd.store(node->startPosition - leadIn);
}

void AttachRegionsToNode(AudioChannelNode* node, Handle section) {
  AudioChannelData* data = node->channelData;
  if (data == nullptr) {
    if (section != 0 && section != gCurrentSectionHandle) SetCurrentSection(section);
    SelectNodeTrack(node);
    data = AudioChannelDataOf(GetTrackAudioHandle());
  }
  if (data == nullptr) return;
  node->channelData = data;
  node->regionTable = data->regions;
  node->automationList = GetTrackAudioStream(data);
  node->loopOn = node->loopLength > 0 ? 1 : 0;
  node->positionDriver = node->driver;
}

void SelectNodeTrack(AudioChannelNode* node) {
  if (node->section != 0 && node->section != gCurrentSectionHandle) SetCurrentSection(node->section);
  if (node->internalTrack != 0 || gCurrentSection == nullptr || node->trackIndex < 0 ||
      node->trackIndex >= gCurrentSection->trackCount) {
    gCurrentTrack = &gDummyTrack;
    return;
  }
  SetCurrentTrackIndex(node->trackIndex);
}

HalfTarget HalfSourceTarget(AudioChannelNode* node, int32_t half) {
  StreamConversion& c = node->conversion;
  if (!Resamples(node)) {
    return {static_cast<uint8_t*>(node->streamBuffers[half]), node->halfBytes};
  }
  node->convertedFrames += node->halfFrames;
  const int64_t needed = int64_t(std::ceil(double(node->convertedFrames) * double(c.rateStep))) + 2;
  const int64_t frames = std::clamp<int64_t>(needed - node->sourceFramesRead, 0, SourceHalfFrames(node));
  node->sourceFramesRead += frames;
  c.halfFrames = int32_t(frames);
  return {static_cast<uint8_t*>(c.sourceHalves[half]), frames * c.inputFrameSize};
}

void ReleaseNodeReader(AudioChannelNode* node, bool release) {
  if (!release) return;
  StreamConversion& c = node->conversion;
  for (void*& half : c.sourceHalves) {
    KeepEngineBuffer(half);
    half = nullptr;
  }
  KeepEngineBuffer(c.spill);
  c.spill = nullptr;
  c.spillCapacity = 0;
  c.spillLength = 0;
  c.carryCount = 0;
  if (node->soundConverter != nullptr) {
    TbSoundConverterClose(node->soundConverter);
    node->soundConverter = nullptr;
  }
  // A movie's sound keeps its place for the next run.
  StopMovieAudio(node);
  ReleaseDecodedStream(node);
  node->bufferService = nullptr;
  node->readerState = 0;
}

void ReleaseTrackStream(AudioChannelNode* node, AudioChannelData* trackData, int32_t mode) {
  if (trackData == nullptr) return;
  if (mode != kStopPause && ChannelDataNode(trackData) == node) SetChannelDataNode(trackData, nullptr);
  ReleaseRegionMemory(trackData, trackData->regions);
  ForgetRegionTableRunState(trackData->regions);
  if (node->playbackCopy != 0) {
    DropPlaybackCopy(node);
    node->regionTable = trackData->regions;
  } else if (trackData->regions != 0) {
    TbHandleUnlock(trackData->regions);
  }
  if (node->automationList != 0) TbHandleUnlock(node->automationList);
}
