// Opening a file by its type: a song document, an audio or MIDI file, an
// instrument definition file... or, while a modal operation runs, keeping
// it to open afterwards.
#pragma once
#include "platform/types.h"

// Opens the file by its type (or defers it); the status, shown by the
// caller.
OSErr OpenOrDeferFile(const FileSpec* spec);
