// Opening a file the user opens, drops or picks from the recent list: its
// class (docs/file_types.h) decides who opens it (the document reader, the
// MIDI file import, the audio import, the jukebox or the movie import), and
// opening waits for playback to end when needed. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "model/undo_wrappers.h"
#include "platform/types.h"

// The open in progress or waiting: the file, whether a MIDI import that
// finds no MIDI file may try the audio and movie importers instead, whether
// the user already confirmed that the document may be replaced (0x80), and
// the status of the last open.
struct PendingOpen {
  FileSpec spec;
  uint8_t fallBack;
  uint8_t confirmed;
  OSErr status;
};
constexpr uint8_t kOpenConfirmed = 0x80;
// The question that asks before the open document is replaced.
constexpr int16_t kReplaceDocumentQuestion = 5;
extern PendingOpen gPendingOpen;
// Set while an open is in progress.
extern bool gOpenInProgress;
// Set from start-up until the frame window is first activated; an open that
// arrives meanwhile waits for it.
extern bool gAwaitingFrameActivation;

// Who opens each class of file: the document reader and the importers of
// the layers below, by default their own routines.
struct FileOpeners {
  void (*ReadDocument)(const FileSpec* spec, bool isBundle, bool addToRecent);
  OSErr (*ImportMidiFile)(const FileSpec* spec, bool merge, UndoOperation undoOperation, int32_t startTick);
  OSErr (*ImportAudioFile)(const FileSpec* spec, bool intoCurrentTrack);
  OSErr (*ImportMovieFile)(const FileSpec* spec);
  OSErr (*OpenJukeboxFile)(const FileSpec* spec);
};
extern FileOpeners gFileOpeners;

// Opens the pending file; mode set merges a MIDI file's tracks into the
// song and lets the current track take an audio file. True when nothing was
// opened; a cancelled question leaves kErrUserCanceled in the pending
// open's status.
bool OpenFileByType(int32_t mode);
// Takes the file as the pending open and opens it now, or, when the program
// still waits for its frame window and the open would replace a document
// (mode 1, or unsaved changes), once the window is active.
FileOpenResult OpenOrDeferFile(const FileSpec* spec, int32_t mode, int32_t flag);
// The play procedure of a deferred open.
void DeferredOpen();
// A track walk: sets *(bool*)data when the current track has a name other
// than blanks, events or audio data.
void SectionIsUntouched(void* data);
