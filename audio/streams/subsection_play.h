// The nodes of tracks inside subsections. Such a node's material lives on
// the subsection's own timeline: the run's frames map onto it by the
// subsection's start, silence comes before the subsection starts and after
// it ends, whatever the track holds beyond. The audio clock keeps, per
// subsection chained for audio, how long until it starts and how long it
// still sounds; that run-time state lives here, never in the section's
// stored bytes.
#pragma once
#include <cstdint>

#include "audio/graph/channel_node.h"
#include "platform/types.h"

// The node plays a track of a subsection (not of the run's own section).
inline bool PlaysInSubsection(const AudioChannelNode* node) { return node->subsectionEndTick != 0; }
// Stores the run frames (at the rate) where the node's subsection starts
// and ends, and the frames of material its bar offset skips; a node of the
// run's own section keeps 0 and no end.
void SetSubsectionFrames(AudioChannelNode* node, double rate);
// The placement of a track of `section` that plays from the run tick after
// `offset` to the run tick `endTick` (0: no end), `barOffset` ticks into
// its own timeline, with its frames at the rate. User-interface thread.
SubsectionPlacement SubsectionPlacementAt(Handle section, int32_t offset, int32_t barOffset, int32_t endTick,
                                          double rate);
// User-interface thread, while the node plays: hands it a new placement,
// which it takes at its next relocation (RequestTrackNodeRestart).
void PostSubsectionPlacement(AudioChannelNode* node, const SubsectionPlacement& placement);
// The thread that renders the node, as it relocates: a posted placement
// becomes the node's own. True when there was one.
bool TakeSubsectionPlacement(AudioChannelNode* node);
// Whether the running engine plays a track of the section, or of a
// subsection placed inside it: through a node that has not finished, or as
// a subsection whose instruments' and ReWire devices' tracks it follows.
bool SubsectionLinkedToEngine(Handle section);
// The frame of the node's material at a run position (frames at the
// node's rate, the same for a node of the run's own section), never before
// the material's first; *leadIn takes the frames of silence still to come
// before the subsection starts. A node that plays backwards meets the
// subsection's end first: its material frame is never past that end, and
// the silence is the run's frames above it.
int64_t SubsectionMaterialPosition(const AudioChannelNode* node, int64_t runPosition, int64_t* leadIn);
// Seeks the node's stream to the run position, the silence before a later
// subsection included. The position on the node's own timeline: the
// material frame, below 0 while the silence before the subsection lasts
// (for a node that plays backwards, the material frame).
int64_t SeekNodeToRunPosition(AudioChannelNode* node, int64_t runPosition);
// The run tick that a tick of the node's track plays at.
inline int32_t SubsectionRunTick(const AudioChannelNode* node, int32_t trackTick) {
  return trackTick + node->subsectionOffset - node->subsectionBarOffset;
}
// A track's end as the node plays it: its end tick on the run's timeline,
// never past its subsection's end.
int32_t SubsectionPlayEndTick(const AudioChannelNode* node, int32_t trackEndTick);
// Silences the frames of the sub-block the node renders this block that lie
// at or past its subsection's end; called before the block moves the node's
// play position on.
void SilencePastSubsectionEnd(AudioChannelNode* node, void* subBlock);

// A subsection the run plays: its section, the track that starts it (of
// the section `parentSection`), and where it lies on the run's timeline:
// from the run tick after `offset` up to the run tick `endTick`, its own
// tick t at run tick t + offset - barOffset. The engine threads follow its
// tracks that play into instruments and ReWire devices by it.
struct SubsectionRun {
  Handle section;
  Handle parentSection;
  int32_t parentTrack;
  int32_t offset;
  int32_t barOffset;
  int32_t endTick;
};
constexpr int32_t kSubsectionRunLimit = 64;
// User-interface thread. At the engine's start (nothing renders) the table
// the engine threads read is filled; while the song plays (a re-sync) the
// other one is, and Show makes it the one they read, returning once none
// of them reads the old one. Reset begins the filling; Add adds a run once
// (past the limit nothing). The generation counts the tables shown.
void ResetSubsectionRuns(bool whilePlaying);
void AddSubsectionRun(const SubsectionRun& run);
void ShowSubsectionRuns();
// The engine threads: the runs and their number, and the table's
// generation, held until EndSubsectionRuns.
const SubsectionRun* BeginSubsectionRuns(int32_t* count, uint32_t* generation);
void EndSubsectionRuns();

// A subsection chained for audio: frames (at the clock node's rate) before
// it starts and frames it still sounds once started. Keyed by its section
// and its offset, as one section may play at several places.
struct SubsectionAudioClock {
  Handle section;
  int32_t offset;
  int64_t startDelay;
  int64_t remaining;
  bool chained;
};
constexpr int32_t kSubsectionClockCount = kTrackNodeLimit;

// Forgets the table without touching any section (a new run).
void ResetSubsectionClocks();
// Chains the node's subsection for audio when the run reaches it, and sets
// its audio-active byte; a node of the run's own section is left alone.
void ChainSubsectionForAudio(const AudioChannelNode* node);
// Moves every chained subsection on by one block: its delay first, then its
// remaining time; a subsection whose time runs out leaves the chain with its
// audio-active byte cleared.
void AdvanceSubsectionClocks(int32_t blockFrames);
// Takes every subsection still chained off the chain (the run ends).
void ReleaseSubsectionClocks();
// The entry of a section (the first at any offset), or null.
const SubsectionAudioClock* FindSubsectionClock(Handle section);
