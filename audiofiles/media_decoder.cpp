#include "audiofiles/media_decoder.h"

#include "platform/status.h"

OSErr DecodeMediaToAiff(const FileSpec*, NativeFile, int16_t) { return kMsgNoConverter; }
