// STAND-IN(midi file import): no MIDI file can be imported until the
// reader exists; the opener reports that nothing was imported.
#include "midi/smf_import.h"

OSErr ImportMidiFile(const FileSpec*, bool, int32_t) { return kErrUnimplemented; }
