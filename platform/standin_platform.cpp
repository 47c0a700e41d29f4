// STAND-IN(platform): the movie services are not built yet; there is
// nothing to start or stop, so the start always succeeds.
#include "platform/movie_layer.h"

OSErr TbMovieLayerInit() { return noErr; }
void TbMovieLayerTerm() {}
