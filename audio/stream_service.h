// The buffer services that turn a node's freshly read half into the
// engine's format: run by the disk worker or the audio thread (commands 4
// and 5 of the worker rings) after the half's read. A node carries the
// service its reader picked as a code, so that the record holds no code
// pointer and a stopped stream can be switched to the idle service.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelNode;

enum NodeServiceOperation : int16_t {
  kServiceNone = 0,            // the half is in the engine's format as read
  kServiceConvert = 1,         // widen or narrow into the engine's format
  kServiceSwap = 2,            // byte order only
  kServiceSoundConverter = 3,  // the platform's converter
  kServiceRateConvert = 4,     // resample by linear interpolation
  kServiceIdle = 5,            // a stopped stream: nothing
};

// Each takes the node's buffer of the half and the half's has-data byte.
OSErr ServiceConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceSwapHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceSoundConverterHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
OSErr ServiceRateConvertHalf(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
// The node's own service for the half; 0 for none or the idle one.
OSErr RunNodeService(AudioChannelNode* node, int32_t half, void* buffer, uint8_t* hasData);
