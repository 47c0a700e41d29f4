// Nothing renders to a file in this build; the position stays 0.
#include "audio/render_position.h"

std::atomic<int64_t> gRenderPosition{0};
