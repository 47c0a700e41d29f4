// No editor follows playback in this build: the port passes unchanged.
#include "editors/playback_follow.h"

int32_t MaybeStartPlaybackFollow(int32_t port, int32_t) { return port; }
