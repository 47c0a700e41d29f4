// What the song model, the document and the transport need of the audio
// files subsystem: a track's audio data, its regions keeping their place in
// time when the tempo map changes, upkeep of the document's audio file table,
// and the jukebox's players. That subsystem lives above the MIDI layer, so
// they reach it through this record, which it fills at start-up. Until then
// the defaults answer (see model/standin_audiofiles.cpp).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioFilesHooks {
  // Hands a track's play flags to the audio node of its audio data.
  void (*SetAudioNodeFlags)(Handle audioData, uint8_t playFlags);
  // True when the current track is audio (kind 1) and its audio data has a
  // region table.
  bool (*IsCurrentTrackAudio)();
  // The current track's audio data when it has a region table, else 0.
  Handle (*GetCurrentAudioData)();

  // Every track's audio regions follow a tempo change.
  void (*RetimeAudioTracks)();
  // Re-places the audio regions after a change of tempo or time base.
  void (*UpdateAudioRegionTimes)(bool tempoChanged);
  // Before the tempo map changes: lets audio regions and automation keep
  // their place in time; true when something moved.
  bool (*RelocateAudioAfterTempoChange)();

  // Releases the entries of the audio file table that no region uses any
  // more.
  void (*PurgeAudioFileTable)();
  // Returns once the audio engine no longer reads the audio files.
  void (*WaitForEngineIdle)();

  // Stops the jukebox's players when they run and refreshes its window.
  void (*StopJukeboxAndRefresh)();
  // Stops the players of the mask (255 all).
  void (*StopJukeboxPlayers)(uint8_t mask, int32_t flag);
};
extern AudioFilesHooks gAudioFiles;
