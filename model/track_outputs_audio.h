// A track's audio data (AudioChannelData, 158 bytes) as far as the song model
// reads and releases it: which of the two slots is active, its sample rate,
// whether it holds audio, and releasing it with what it owns. Region tables
// are walked only as far as their blocks reach.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "model/section.h"
#include "platform/types.h"

// The active audio data slot of the track: the second when bit 3 of its
// audio flags is set, else the first.
Handle TrackAudioHandle(const Track* track);
Handle GetTrackAudioHandle();
// The data's sample rate, 0 without data (or a block too small to hold it).
float GetAudioDataSampleRate(Handle data);
// True when the current track's region table holds a region with a file and
// a length that is not 0.
bool CurrentTrackHasAudio();

// Releases the data and what it owns, clears *data; the data's byte 36 when
// it had a live plug-in chain, else 0.
uint8_t ReleaseAudioData(Handle* data);
// The audio data of every record of the outputs table (main outputs, aux
// busses, master), their racks' plug-ins with it.
void ReleaseOutputsAudioData();
// Both audio slots of the current track when its data is flagged to be
// released with it (bit 7 of the flag byte).
void ReleaseTrackAudioIfFlagged();
// Both audio slots of the current track.
void ReleaseTrackAudioData();
