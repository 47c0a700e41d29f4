// A track's audio data (AudioChannelData, 158 bytes) as far as the song model
// reads and releases it: which of the two slots is active, its sample rate,
// whether it holds audio, and releasing it with what it owns. Region tables
// are walked only as far as their blocks reach.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

constexpr int32_t kAudioDataSize = 158;
constexpr int32_t kAudioDataSampleRate = 32;   // float
constexpr int32_t kAudioDataChainByte = 36;    // returned by ReleaseAudioData
constexpr int32_t kAudioDataFlags = 37;        // byte
constexpr int32_t kAudioDataOverviewAlias = 110;
constexpr int32_t kAudioDataOverview = 118;
constexpr int32_t kAudioDataRegions = 126;
constexpr int32_t kAudioDataRack = 134;        // pointer slot (or a rack handle, flags bits 4, 5)
constexpr int32_t kAudioDataAutomation = 150;
constexpr uint8_t kAudioDataAudioCapable = 0x08;
constexpr uint8_t kAudioDataSavedRack = 0x10;
constexpr uint8_t kAudioDataRackHandle = 0x20;
constexpr uint8_t kAudioDataRackBits = kAudioDataSavedRack | kAudioDataRackHandle;
constexpr uint8_t kAudioDataReleaseWithTrack = 0x80;

constexpr int32_t kRegionSize = 256;
constexpr int32_t kRegionFlags = 62;     // u16
constexpr int32_t kRegionLength = 128;   // u64 frames
constexpr int32_t kRegionFileRef = 136;  // handle of a file reference
constexpr uint16_t kRegionGap = 0x0002;
constexpr uint16_t kRegionPiece = 0x0004;
constexpr uint16_t kRegionOwnFile = 0x0008;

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
// Both audio slots of the current track when its data is flagged to be
// released with it (bit 7 of the flag byte).
void ReleaseTrackAudioIfFlagged();
// Both audio slots of the current track.
void ReleaseTrackAudioData();
