// TEMPORARY until the render driver's branch is merged (removed then): the
// render's globals and file routines, so that the commands build alone.
#include "audio/render_job.h"

RenderJob* gRenderJob = nullptr;
RenderOutputTarget* gRenderTargets = nullptr;
int32_t gRenderTargetCount = 0;
int32_t gRenderBlockFrames = 256;
int64_t gRenderBlockBytes = 0;
int64_t gRenderEnd = 0;
int64_t gRenderPlayEnd = 0;
int32_t gRenderQuality = kRenderQualityBest;
uint8_t gMixUntilSilence = 0;
uint8_t gRenderSilent = 0;
float gSilenceThreshold = 0.0008f;
float gSilenceSeconds = 0.15f;
uint32_t gRenderIdleTick = 0;

OSErr CreateRenderFile(RenderFileRecord*, const FileSpec*, int32_t, int16_t, int16_t, bool) { return -50; }
OSErr FinishRenderFile(OSErr status, RenderFileRecord*, int32_t, bool, bool, bool, bool) { return status; }
OSErr FinishRenderFiles() { return 0; }
