// Reading a song document into the song model, replacing whatever was open.
// Files newer than the program and older than version 784 are refused;
// older layouts are converted on the way. Whatever goes wrong, the program
// is left with a complete song: the document read, or an empty untitled
// one with the error shown once.
#pragma once
#include <cstdint>

#include "platform/types.h"

// isBundle (or a name whose extension is BNDL): the document is a bundle.
// addToRecent: a document read whole becomes the first recent document.
void ReadDocument(const FileSpec* spec, bool isBundle, bool addToRecent);
// The status the last ReadDocument ended with (0 when the document was
// read); its failure has been shown already.
extern OSErr gDocumentReadStatus;

// A track set to mute itself when playback ends (bit 0 of its audio flags)
// is also marked to be unmuted when its section is next activated (bit 1):
// every track of every section, of the subsections they refer to and of the
// sections the undo store and the clipboard keep; with includeCurrent 0 the
// current section is left out.
void PropagateTrackFlag(uint8_t includeCurrent);
