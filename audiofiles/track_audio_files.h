// How an audio file enters a track: the track's audio data, making the
// current track fit for audio, opening a file for it (one entry of the audio
// file table per file, a region over the whole file), and File > Import
// Audio. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Track;

// The length in seconds of the longest audio file opened so far; it only
// grows during a run.
extern float gLongestAudioSeconds;

// Flags of OpenTrackAudioFile (the entry's flag bits they become).
constexpr uint16_t kOpenAudioDerived = 0x0002;  // a temporary conversion, deleted when its use fails
constexpr uint16_t kOpenAudioWave = 0x0200;     // the file is a WAVE file

// A zeroed AudioChannelData in *out with the highlight colour as its
// waveform colour. The memory status.
OSErr AllocAudioChannelData(Handle* out);
// AllocAudioChannelData into the current track's first audio data slot.
OSErr NewCurrentTrackAudioRecord();
// True when the current track has no audio data, or (unless it is a track
// without output that has some) no region with a file, no rack and no
// active automation.
bool CurrentTrackAudioIsEmpty();
// As play is prepared: a MIDI track's audio data that holds no region table,
// no rack and no automation event costs the engine a channel for nothing,
// so it is released, except in a subsection (whose tracks share their data
// with the section's) and while recording (the take may be on its way).
void ReleaseIdleAudioData();
// Makes the current track fit to receive a file of the device type (127:
// none): a new track when the current one is the dummy or holds something.
// 0 or -108.
OSErr PrepareTrackForAudio(uint8_t deviceType);
// The track takes the file's name without its extension; without a file
// its own name is cut at its last '.'.
void SetTrackNameFromFile(Track* track, const FileSpec* spec);

// Opens the file for the current track (a new one with newTrack) in its
// first or second audio data slot: the file's entry in the audio file table
// (one per file, its use count raised), the track's format taken from the
// file, and with attach a region over the whole file. A file the engine
// cannot play asks to convert it (alert 561); declining answers 48. With
// takeTempo, a region with a tempo estimate on the section's only track
// sets the section's tempo. *index: the entry.
OSErr OpenTrackAudioFile(const FileSpec* spec, int32_t* index, bool newTrack, uint16_t flags, bool attach,
                         bool secondSlot, bool takeTempo);

// Imports the file: files of the program's own formats as they are, others
// decoded or converted first (then marked derived); onto a new track, or a
// new track at the selection, or into the current track at the selection
// start. With an undo routine the import is one undo step. type 0 reads the
// file's type.
OSErr ImportAudioFile(const FileSpec* spec, bool newTrackAtSelection, bool insertAtSelection, bool derived,
                      bool decodeText, OSType type, void (*undoRoutine)());
// The importer of files opened by their class (the command line, a drop,
// Open): into the current track at the selection when intoCurrentTrack, else
// onto a new track; one "Insert" undo step.
OSErr ImportAudioFileForOpen(const FileSpec* spec, bool intoCurrentTrack);
// File > Import Audio.
void ImportAudioCommand();
