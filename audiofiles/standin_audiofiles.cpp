// STAND-IN(audiofiles): there is no jukebox yet; the opener reports that
// the file was not opened.
#include "audiofiles/jukebox_files.h"

OSErr OpenJukeboxFile(const FileSpec*) { return kErrUnimplemented; }
