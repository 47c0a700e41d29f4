// Start and stop of the movie services (video files, and the audio of
// movies played beside the song). Started after TbLayerInit and stopped
// before TbLayerTerm.
#pragma once

#include "platform/status.h"

OSErr TbMovieLayerInit();
void TbMovieLayerTerm();
