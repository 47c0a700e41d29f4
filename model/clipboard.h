// The edit clipboard: its info block, the section block that holds the
// copied data, and the kind of what it holds; and freeing a snapshot of it
// the way the clipboard frees its own contents.
#pragma once
#include <cstdint>

#include "model/selection.h"
#include "platform/types.h"

// What a copy records of where its data came from (in gClipboardInfo).
enum ClipboardKind : uint8_t {
  kClipboardTracks = 1,     // MIDI (and audio) events of tracks
  kClipboardConductor = 2,  // conductor data
  kClipboardMixer = 3,      // mixer channels
  kClipboardMarkers = 4,
};

#pragma pack(push, 1)
struct ClipboardRangeEnd {
  int32_t tick;
  int64_t sample;
  int32_t sampleRate;
};
struct ClipboardInfo {
  uint8_t kind;
  uint8_t laneChannel;  // mixer channel of the data lane at copy time (lane focus)
  uint8_t spare;
  uint8_t wholeTracks;  // every track with events was copied
  int32_t sectionLength;
  ClipboardRangeEnd rangeStart;
  ClipboardRangeEnd rangeEnd;
  Handle channelRecords;
  uint16_t mainOutputs;
  uint16_t auxChannels;
  uint8_t channelSet[32];
  uint8_t noteLow;
  uint8_t noteHigh;
  uint8_t focus;
  uint8_t conductorType;
  TrackSelection trackSelection;
};
#pragma pack(pop)

extern Handle gClipboardInfo;     // the clipboard's info block, 0 none
extern Handle gClipboardSection;  // section block held by the clipboard, 0 none
extern uint8_t gClipboardKind;    // kind of what the clipboard holds

// Clears and frees the snapshot's section block, frees its info block, and
// clears both variables.
void ReleaseClipboardSnapshot(Handle* info, Handle* data);
// Frees what the clipboard holds: its section block with its data and its
// info block; the clipboard is empty afterwards. The edit engine's flag
// asks for the whole clipboard, which is all this does.
void ClearClipboardSection(int16_t flag);
// The copied tracks' audio is let go (their events stay): its regions name
// entries of the audio file table, which is being emptied for another
// document, where the same numbers name other files.
void DropClipboardAudio();
