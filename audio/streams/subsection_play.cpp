// Subsection nodes: the run's frames mapped onto the subsection's own
// timeline, its end enforced frame by frame, and the audio clock of the
// subsections chained for audio. The clock table is written by the
// user-interface thread while no device renders (a start or a stop) and
// then only by the thread that renders the clock node.
#include "audio/streams/subsection_play.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <sched.h>

#include "audio/audio_time.h"
#include "audio/graph/automation_playback.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/streams/region_stream.h"
#include "model/section.h"
#include "model/section_stack.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"

namespace {

SubsectionAudioClock gSubsectionClocks[kSubsectionClockCount];
int32_t gSubsectionClockCount = 0;

// The engine threads read the shown table while they count themselves in
// the readers; the user-interface thread fills the other one.
struct SubsectionRunTable {
  SubsectionRun runs[kSubsectionRunLimit];
  int32_t count;
  uint32_t generation;
};
SubsectionRunTable gSubsectionRunTables[2];
std::atomic<int32_t> gShownRunTable{0};
std::atomic<int32_t> gRunTableReaders{0};
int32_t gFilledRunTable = 0;

void WaitForRunTableReaders() {
  while (gRunTableReaders.load() != 0) sched_yield();
}

void SetAudioActive(Handle section, uint8_t active) {
  if (auto* block = static_cast<Section*>(TbHandleDeref(section))) block->audioEngineByte = active;
}

}  // namespace

SubsectionPlacement SubsectionPlacementAt(Handle section, int32_t offset, int32_t barOffset, int32_t endTick,
                                          double rate) {
  SubsectionPlacement p{offset, barOffset, endTick, 0, 0, 0};
  if (offset > 0) {
    PositionRecord start{offset + 1, 0, 0.0f};
    p.startFrame = TicksToSamples(start.tick, &start, false, 0, float(rate));
  }
  // The skipped ticks are the subsection's own: its tempo map times them.
  const auto* sub = static_cast<const Section*>(TbHandleDeref(section));
  p.barOffsetFrames = barOffset > 0 && sub != nullptr ? ClocksToMs(1 + barOffset, sub, rate) : 0;
  if (endTick != 0) {
    PositionRecord end{endTick, 0, 0.0f};
    const int64_t endFrame = TicksToSamples(end.tick, &end, false, 0, float(rate));
    p.endFrame = std::max(p.startFrame, endFrame);
  }
  return p;
}

void SetSubsectionFrames(AudioChannelNode* node, double rate) {
  const SubsectionPlacement p = SubsectionPlacementAt(node->section, node->subsectionOffset,
                                                      node->subsectionBarOffset, node->subsectionEndTick, rate);
  node->subsectionStartFrame = p.startFrame;
  node->subsectionEndFrame = p.endFrame;
  node->subsectionBarOffsetFrames = p.barOffsetFrames;
}

void PostSubsectionPlacement(AudioChannelNode* node, const SubsectionPlacement& placement) {
  SubsectionPlacementPost& post = node->placementPost;
  post.offset.store(placement.offset, std::memory_order_relaxed);
  post.barOffset.store(placement.barOffset, std::memory_order_relaxed);
  post.endTick.store(placement.endTick, std::memory_order_relaxed);
  post.startFrame.store(placement.startFrame, std::memory_order_relaxed);
  post.endFrame.store(placement.endFrame, std::memory_order_relaxed);
  post.barOffsetFrames.store(placement.barOffsetFrames, std::memory_order_relaxed);
  post.pending.store(1, std::memory_order_release);
}

bool TakeSubsectionPlacement(AudioChannelNode* node) {
  SubsectionPlacementPost& post = node->placementPost;
  if (post.pending.exchange(0, std::memory_order_acquire) == 0) return false;
  // A post that overlaps this reading sets `pending` again after its
  // stores: its relocation then takes the whole of it.
  node->subsectionOffset = post.offset.load(std::memory_order_relaxed);
  node->subsectionBarOffset = post.barOffset.load(std::memory_order_relaxed);
  node->subsectionEndTick = post.endTick.load(std::memory_order_relaxed);
  node->subsectionStartFrame = post.startFrame.load(std::memory_order_relaxed);
  node->subsectionEndFrame = post.endFrame.load(std::memory_order_relaxed);
  node->subsectionBarOffsetFrames = post.barOffsetFrames.load(std::memory_order_relaxed);
  return true;
}

namespace {

// Whether `inner` is the section or is placed by a subsection event of one
// of its tracks, at any depth the section stack allows.
bool SectionHoldsSubsection(Handle section, Handle inner, int32_t depth) {
  if (section == inner) return true;
  if (depth >= kSectionStackDepth) return false;
  int32_t size = 0;
  auto* block = static_cast<Section*>(TbHandleDerefSized(section, &size));
  if (block == nullptr || size < kSectionHeaderSize) return false;
  int32_t at = kSectionHeaderSize;
  Track* track = SectionFirstTrack(block);
  for (int32_t i = 0; i < block->trackCount; ++i, track = NextTrackRecord(track)) {
    if (track->recordSize < kTrackRecordSize || at + track->recordSize > size) break;
    at += track->recordSize;
    for (int32_t r = 0; r < track->subsectionRefCount; ++r) {
      if (track->recordSize < kTrackRecordSize + (r + 1) * kSubsectionRefSize) break;
      const Handle ref = TrackSubsectionRef(track, r)->section;
      if (ref != 0 && ref != section && SectionHoldsSubsection(ref, inner, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

bool SubsectionLinkedToEngine(Handle section) {
  if (gEngineRunning.load() == 0 || section == 0) return false;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    const AudioChannelNode* node = gTrackNodes[i];
    if (node == nullptr || !PlaysInSubsection(node) || node->finished.load(std::memory_order_relaxed) != 0) continue;
    if (SectionHoldsSubsection(section, node->section, 0)) return true;
  }
  // Its instruments' and ReWire devices' tracks play without nodes of
  // their own. This thread alone writes the tables.
  const SubsectionRunTable& shown = gSubsectionRunTables[gShownRunTable.load()];
  for (int32_t i = 0; i < shown.count; ++i) {
    if (SectionHoldsSubsection(section, shown.runs[i].section, 0)) return true;
  }
  return false;
}

int64_t SubsectionMaterialPosition(const AudioChannelNode* node, int64_t runPosition, int64_t* leadIn) {
  // Played backwards the subsection's end comes first: the silence from the
  // run position down to it, then its material from its last frame; below
  // its start nothing is left to play.
  if (node->backward != 0 && PlaysInSubsection(node)) {
    *leadIn = std::max<int64_t>(0, runPosition - node->subsectionEndFrame);
    const int64_t top = std::min(runPosition, node->subsectionEndFrame);
    return std::max<int64_t>(0, top - node->subsectionStartFrame) + node->subsectionBarOffsetFrames;
  }
  *leadIn = std::max<int64_t>(0, node->subsectionStartFrame - runPosition);
  return std::max<int64_t>(0, runPosition - node->subsectionStartFrame) + node->subsectionBarOffsetFrames;
}

int64_t SeekNodeToRunPosition(AudioChannelNode* node, int64_t runPosition) {
  int64_t leadIn = 0;
  const int64_t material = SubsectionMaterialPosition(node, runPosition, &leadIn);
  SeekRegionStream(node, node->regionTable, material, 0);
  if (!PlaysInSubsection(node)) return material;
  // The silence before the subsection (after it, played backwards)
  // replaces whatever lead-in the node had: it now plays from the new
  // place. The stream counts it in the file's frames.
  const double step = node->conversion.rateStep > 0.0f ? double(node->conversion.rateStep) : 1.0;
  node->leadInBytes = std::llround(double(leadIn) * step) * node->conversion.inputFrameSize;
  return node->backward != 0 ? material : runPosition - node->subsectionStartFrame;
}

int32_t SubsectionPlayEndTick(const AudioChannelNode* node, int32_t trackEndTick) {
  const int32_t end = SubsectionRunTick(node, trackEndTick);
  return PlaysInSubsection(node) ? std::min(end, node->subsectionEndTick) : end;
}

void SilencePastSubsectionEnd(AudioChannelNode* node, void* subBlock) {
  const int32_t frames = node->framesPerBlock;
  if (!PlaysInSubsection(node) || node->backward != 0 || subBlock == nullptr || frames <= 0 || node->subBlockStep <= 0)
    return;
  // A half still being read belongs to the disk worker: the node raises
  // its timing error at the switch instead.
  if (node->readFailed.load(std::memory_order_relaxed) != 0) return;
  // The fader stage's walk moves the play position on after the block:
  // here it is still the block's first frame. The walk turns it back at the
  // transport cycle's end, within the block if need be.
  const bool cycles = PlayPositionCycles(node);
  const int64_t frameBytes = node->subBlockStep / frames;
  int64_t position = node->playPosition;
  for (int64_t done = 0; done < frames;) {
    if (cycles && position == node->loopEnd) position = node->loopStart;
    int64_t segment = frames - done;
    if (cycles && node->loopEnd > position) segment = std::min(segment, node->loopEnd - position);
    const int64_t sounding = std::clamp<int64_t>(node->subsectionEndFrame - position, 0, segment);
    std::memset(static_cast<uint8_t*>(subBlock) + (done + sounding) * frameBytes, 0,
                size_t((segment - sounding) * frameBytes));
    done += segment;
    position += segment;
  }
}

void ResetSubsectionRuns(bool whilePlaying) {
  const int32_t shown = gShownRunTable.load();
  gFilledRunTable = whilePlaying ? 1 - shown : shown;
  // A reader of the last run may still be leaving.
  if (!whilePlaying) WaitForRunTableReaders();
  SubsectionRunTable& table = gSubsectionRunTables[gFilledRunTable];
  table.count = 0;
  table.generation = gSubsectionRunTables[shown].generation + (whilePlaying ? 1 : 0);
}

void AddSubsectionRun(const SubsectionRun& run) {
  SubsectionRunTable& table = gSubsectionRunTables[gFilledRunTable];
  for (int32_t i = 0; i < table.count; ++i) {
    const SubsectionRun& known = table.runs[i];
    if (known.section == run.section && known.offset == run.offset && known.endTick == run.endTick) return;
  }
  if (table.count < kSubsectionRunLimit) table.runs[table.count++] = run;
}

void ShowSubsectionRuns() {
  gShownRunTable.store(gFilledRunTable);
  // A reader that took the old table is gone once the count is 0 (one
  // collection of a block's events): the next re-sync may fill it.
  WaitForRunTableReaders();
}

const SubsectionRun* BeginSubsectionRuns(int32_t* count, uint32_t* generation) {
  gRunTableReaders.fetch_add(1);
  const SubsectionRunTable& table = gSubsectionRunTables[gShownRunTable.load()];
  *count = table.count;
  *generation = table.generation;
  return table.runs;
}

void EndSubsectionRuns() { gRunTableReaders.fetch_sub(1); }

void ResetSubsectionClocks() { gSubsectionClockCount = 0; }

void ChainSubsectionForAudio(const AudioChannelNode* node) {
  // Only a run that moves the audio clock takes a subsection off the chain
  // again.
  if (!PlaysInSubsection(node) || node->section == 0 || gTrackActivityOn.load() == 0) return;
  for (int32_t i = 0; i < gSubsectionClockCount; ++i) {
    const SubsectionAudioClock& clock = gSubsectionClocks[i];
    if (clock.section == node->section && clock.offset == node->subsectionOffset) return;
  }
  const int64_t runStart = node->startPosition;
  const int64_t from = std::max(runStart, node->subsectionStartFrame);
  const int64_t remaining = node->subsectionEndFrame - from;
  // A run that starts after the subsection ended never hears it.
  if (remaining <= 0 || gSubsectionClockCount >= kSubsectionClockCount) return;
  gSubsectionClocks[gSubsectionClockCount++] = {node->section, node->subsectionOffset,
                                                std::max<int64_t>(0, node->subsectionStartFrame - runStart), remaining,
                                                true};
  SetAudioActive(node->section, 1);
}

void AdvanceSubsectionClocks(int32_t blockFrames) {
  for (int32_t i = 0; i < gSubsectionClockCount; ++i) {
    SubsectionAudioClock& clock = gSubsectionClocks[i];
    if (!clock.chained) continue;
    if (clock.startDelay > blockFrames) {
      clock.startDelay -= blockFrames;
      continue;
    }
    clock.remaining -= blockFrames - clock.startDelay;
    clock.startDelay = 0;
    if (clock.remaining <= 0) {
      clock.remaining = 0;
      clock.chained = false;
      SetAudioActive(clock.section, 0);
    }
  }
}

void ReleaseSubsectionClocks() {
  for (int32_t i = 0; i < gSubsectionClockCount; ++i) {
    if (gSubsectionClocks[i].chained) SetAudioActive(gSubsectionClocks[i].section, 0);
  }
  gSubsectionClockCount = 0;
}

const SubsectionAudioClock* FindSubsectionClock(Handle section) {
  for (int32_t i = 0; i < gSubsectionClockCount; ++i) {
    if (gSubsectionClocks[i].section == section) return &gSubsectionClocks[i];
  }
  return nullptr;
}
