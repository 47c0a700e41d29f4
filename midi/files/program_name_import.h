// Reading a program-names file for the Program Names dialog's Open...: a
// names block and an optional bank-select event list, from a ".kpnm" file
// (no version word), a ".kpn2" file (a version word first), or an
// instrument definition file (any other extension), which imports its names
// itself.
// User-interface thread only.
#pragma once
#include "platform/types.h"

// The event list of a names file is only understood from this document
// version on; an older one is dropped with the "too old" message.
constexpr int16_t kProgramNamesEventsVersion = 784;

// Asks for the file and reads it. *names and *events get the blocks read
// (0 for none; the names block's first word in memory order), and the
// file's display name without its extension goes to gPascalScratch. Every
// failure but a cancelled chooser is shown; a damaged file hands out no
// block. The status: 0, -128 when nothing was chosen, kMsgDocumentTooOld
// when an event list was dropped (the names are still handed out), or the
// failure shown.
OSErr ImportProgramNameFile(Handle* names, Handle* events);
