// STAND-IN(audiofiles): MP3 export is not built, so the encoder library is
// never found; whoever offers MP3 falls back as for a missing library.
#include "audiofiles/mp3_encoder.h"

bool LoadMp3Encoder() { return false; }
