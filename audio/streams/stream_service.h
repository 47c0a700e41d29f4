// The buffer services that turn a node's freshly read half into the
// engine's format. On the disk worker one runs after the half's reads, in
// its ring's order, so it never converts bytes still being read. The node's
// reader installs one of them as the node's buffer service.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;

// Each takes the node's buffer of the half and the half's has-data byte,
// as NodeBufferService does.
OSErr ServiceConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceSwapHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceSoundConverterHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceRateConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
