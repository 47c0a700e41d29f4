// Creating, initialising, resizing, clearing and deleting the track records
// of the current section, the audible bit of a track, whether a track holds
// anything, and the section's count of record-armed tracks.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

struct TrackSelection;

// Output and defaults given to new tracks.
extern int32_t gNewTrackDeviceType;
extern int32_t gNewTrackPort;
extern uint8_t gNewTrackAudioDeviceType;
extern uint8_t gNewTrackAudioPort;
extern uint8_t gNewTrackAudioSetting;  // the two-bit setting, already in bits 6-7
extern uint8_t gDefaultMidiChannel;

void InitCurrentTrack(int32_t size, int32_t number);
void InitDefaultTrack(void* data);  // also a per-track callback
void InitDummyTrack();
uint8_t AppendTrack(int32_t size);
uint8_t AppendEmptyTrack();
uint8_t EnsureCurrentTrackExists();
uint8_t EnsureTrackForNumber();
void ResizeSubsectionRefs(int32_t count);
void ClearTrackContents(void* data);  // also a per-track callback
void FreeTrackData();
// Frees the track's drum set and clears its has-drum-set bit. The set is
// taken from the track under the engine lock, so the clock never reads a
// set being freed.
void FreeTrackDrumSet(Track* track);
// FreeTrackDrumSet of the current track.
void DisposeTrackDrumSet();
void ClearTrackHandles(Track* track);
void ClearTrackHandlesAndRefs(Track* track);
void DeleteCurrentTrack();
// While playback is stopped, deletes every track (keeping one) that holds
// nothing and differs from a fresh track only in its identity; then the
// number map is rebuilt and the current number selected again.
void RemoveUnusedTracks();
// The same among the tracks whose numbers the set holds: the others stay,
// however empty.
void RemoveUnusedTracksAmong(const TrackSelection& candidates);
bool IsTrackUnused(bool blankName, bool colourByNumber);
// True when the current track holds nothing: an empty event list, no loop
// record, no drum set, no second audio data, no event summary, no generator
// settings and no audio data.
bool IsCurrentTrackEmpty();
void UpdateTrackAudible();
bool IsTrackAudioCapable();
// True when the current track is an audio track or routed like one.
bool IsCurrentTrackAudioOrRouted();
uint8_t FindTrackIndexOfNumber(int32_t* outIndex);
void ResizeOrAppendTrackOfNumber(int32_t size);
// Counts the record-armed tracks of the current section into its header;
// the record track is dropped when that track is no longer armed.
void CountRecordArmedTracks();
