// A track node that plays the sound of a movie or of a compressed audio
// file where it lies: instead of reading file blocks, its halves are
// filled with sound the movie services decode, already mixed and in the
// engine's sample format, one half at a time, by the node's buffer
// service on the thread that fills its halves (the disk worker while the
// engine plays, never the audio thread).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;
struct TbMovie;

// What a movie keeps for the nodes that play it: the movie, the place its
// sound was stopped at (frames at the rate it played at, 0: none), that
// rate, and the movie's file, named when its sound breaks off.
struct MovieAudioRecord {
  TbMovie* movie;
  uint32_t savedTime;
  int32_t savedRate;
  FileSpec file;
};

// Starts the node's extraction: at the record's saved place when it holds
// one, else at the node's start position (frames at `rate`); the sound
// converted to `rate` and to the engine's sample size the node's reader
// chose (SetupNodeReader), in halves of `halfBytes`. The node's halves are
// then filled by ServiceMovieAudioHalf alone; a float engine's samples
// come on the scale of 1.0 (the caller's level and gain factors stay 1).
// kErrParam for a movie whose sound has neither one nor two channels; the
// movie services' status.
OSErr StartMovieAudio(AudioChannelNode* node, MovieAudioRecord* record, double rate, int32_t halfBytes);
// The node's buffer service: fills the half with the next decoded frames,
// the rest of a short last fill with silence. A half that brings nothing
// is silent. A fill the decoder fails leaves the half silent and ends the
// sound there, as at its end; the failure is kept for StopMovieAudio.
OSErr ServiceMovieAudioHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
// Whether the half brought nothing because the node's movie sound has
// ended: the node ends where it would begin that half, as at the end of
// any material.
bool MovieAudioEndedBefore(const AudioChannelNode* node, int32_t half);
// Keeps the place reached in the record and ends the node's extraction;
// a sound that broke off is reported, naming the record's file.
// User-interface thread.
void StopMovieAudio(AudioChannelNode* node);
