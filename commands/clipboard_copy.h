// The edit clipboard's content: what a copy records of where it came from
// (ClipboardInfo, in gClipboardInfo) and the copied tracks (a section block
// in gClipboardSection, one track record per copied track with the events
// of the range at their own times). It lives for the whole run, whatever
// document is open, so a clip pastes into another song. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "model/selection.h"
#include "platform/types.h"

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

// Set when both clipboard blocks were made.
extern uint8_t gClipboardValid;

// A clipboard set aside by SaveClipboard.
struct SavedClipboard {
  Handle info;
  Handle section;
  uint8_t kind;
  uint8_t valid;
};
// Takes the user's clipboard aside (the clipboard is then empty) so that a
// command can use the clipboard's machinery; RestoreClipboard frees what
// the command left and puts the user's clipboard back.
SavedClipboard SaveClipboard();
void RestoreClipboard(const SavedClipboard& saved);

// The info of the clipboard, null when there is none.
const ClipboardInfo* GetClipboardInfo();
// The clipboard's track of that number, null when it holds none.
struct Track;
Track* ClipboardTrackOfNumber(int32_t number);

// Clears the clipboard and makes an empty one of the kind; the memory
// status (the clipboard empty and gWalkAbort set on failure).
OSErr CreateClipboard(ClipboardKind kind);
// Edit ▸ Copy: the selected tracks' events of the edit range that the
// walk's filter accepts, with the notes cut at the range's edges unless
// notes count by their start. False when nothing was copied (no range, no
// memory, a focus with nothing to copy).
bool CopySelection();
// The current track's events (and audio) of the edit range copied, as
// Copy copies a selected track, into a new clipboard of tracks holding
// that track alone. False when memory ran short (the clipboard is empty).
bool CopyCurrentTrackRange();
