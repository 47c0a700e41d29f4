// The new files audio edits and recordings write into, named after the
// current track in the song's media folder, and the pipeline that runs an
// edit of the current track's audio into such a file: the file made with
// its header and entered in the audio file table, the edit run, the final
// header written, and on any failure the file deleted and the track's
// regions left as they were. User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/amplitude_edits.h"
#include "platform/types.h"

// The spec of a new audio file in the media folder named after the current
// track (its name without trailing blanks, the document's name when it has
// none), its extension replaced by ".AIF" (AIFF option on) or ".caf",
// unique in the folder; with `nameEnd`, that replaces the extension
// instead. The name never holds a '/' or a NUL and is never "." or "..", so
// a track name cannot lead outside the folder. False when no spec can be
// made.
bool MakeEditOutputSpec(FileSpec* out, ConstStringPtr nameEnd = nullptr);

// Creates the file as the program's own of `fileType` (never one that
// exists: -48, and that file is left alone) and opens it for reading and
// writing; a file that cannot be opened once made is deleted again.
OSErr OpenNewAudioFile(const FileSpec* spec, OSType fileType, NativeFile* file);

// An edit's output file while the edit runs.
struct EditOutputFile {
  FileSpec spec = {};
  OSType fileType = 0;  // the header's type: the program's own
  bool created = false;  // the file exists on disk and is the edit's own
  bool entered = false;  // output.entryIndex is the file's new entry
  int16_t channels = 0;  // the file's channel count
  EditOutput output;
};

// Makes the output file for the format of the channel's audio (with
// `channels` above 0, that many channels instead; with `nameEnd`, named as
// MakeEditOutputSpec says): a new file
// (never one that exists), opened for writing, its header for 0 bytes
// written, and a new entry of the audio file table naming it so that
// regions can point into it. -128 when no spec can be made (no media
// folder chosen). On failure nothing is left behind and out->spec names
// the file that could not be made.
OSErr CreateEditOutputFile(Handle audioData, EditOutputFile* out, ConstStringPtr nameEnd = nullptr,
                           int16_t channels = 0);
// The header rewritten for the frames written, the file flushed and
// reopened for reading as its entry's file, the entry's frame count set.
OSErr FinishEditOutputFile(Handle audioData, EditOutputFile* out);
// Closes and deletes the file and drops its entry.
void DiscardEditOutputFile(EditOutputFile* out);

// The frames of the current track's audio an edit of the selection covers:
// the edit selection at the track's rate, its end held to the end of the
// track's last region with audio. kErrNotHandled (nothing to show) when
// the selection starts after that end.
OSErr SetupSelectionEdit(int64_t* start, int64_t* end);

// An edit of the frames [start, end) of the channel's audio into the output
// (ApplyDivisors, ApplyFade, ApplyCombine): on an error it leaves the
// region table as it was.
using TrackAudioEditFn = OSErr (*)(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data);

// Runs the edit on the current track's audio into a new output file: the
// file made, the edit run, the file finished. On any failure the file is
// deleted, its entry dropped and the track's regions are as they were
// before. While the song plays, the track's playback is suspended around
// the edit and then plays the edited regions; the rest of the song goes
// on. *made: the output file's spec (also when it failed).
OSErr RunTrackAudioEdit(int64_t start, int64_t end, TrackAudioEditFn edit, void* data, FileSpec* made);
