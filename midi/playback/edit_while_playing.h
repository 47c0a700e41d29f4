// Editing while the song plays. Structural edits (whole section blocks or
// track records) stop playback first; edits of one track's events bracket
// the change (BeginTrackEdit ... EndTrackEdit) so that the clock thread
// never walks an event list that moved or was freed: the bracket marks the
// track as under edit under the engine lock, and the end re-points the
// track's play position into its list's current block.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/section_flags.h"
#include "platform/types.h"

// The track's edit flags while the bracket is open (kTrackEditing and the
// others) are the scheduler's play flags: model/section_flags.h names both.

// How often an edit found the clock holding the engine lock far too long
// and stopped MIDI playback instead of waiting on (user-interface thread
// writes, any thread reads).
extern std::atomic<uint32_t> gEditLockGiveUps;

void StopPlaybackForEdit(int32_t force);
void LockCurrentTrackForEdit();
// data: unused by the MIDI form; the audio form reads one byte.
void ResyncTrackPlayPointer(void* data);
void ApplyToPlayedSectionCopy(void (*callback)(void* data), void* data);
void BeginTrackEdit();
void EndTrackEdit();
// The bracket around a change of the current section's conductor list: the
// list changes under the engine lock, and when the section plays the clock
// seeks its place in the list again from reseekTick at its next tick.
void BeginConductorEdit();
void EndConductorEdit(int32_t reseekTick);
void EndTrackEditWithAudio(void* data);
// An edit of the current track's audio regions made while the song may
// play (a trim, a shift, an audio edit): the track's playback is suspended
// around it and picks up the edited table afterwards, while the rest of
// the song plays on. With nothing playing the edit simply runs. The edit's
// status is the result.
OSErr EditTrackAudioWhilePlaying(OSErr (*edit)(void* data), void* data);
void TakeCurrentEvent(uint8_t* buffer, int32_t length);
bool TakeMatchingEvent(uint8_t* event);
void CutCurrentEventToTemplate();
void SetTrackWindowTitle();
void ClampInputRoutesToOutputs(uint8_t flags);
// When the multimedia timer clocks the song and playback runs, reads the key
// in force at the play position again into the player's key, so that a key
// edit made while the song plays takes effect at once.
void ReloadKeyAtPlayPosition();
// While the current section plays on the song's own clock, the tempo in
// force at the play position becomes the clock's at once: a tempo written
// before the position would otherwise wait for the next tempo event.
void ApplyTempoAtPlayPosition();
