// Audio channel data (the 158-byte AudioChannelData of tracks and outputs),
// its region table and its automation list as song documents store them:
// byte order, the shorter records of older versions, and the automation
// lists that older files did not store.
#pragma once
#include <cstdint>

#include "docs/automation_list.h"
#include "platform/types.h"

constexpr int32_t kAudioRecordKindTrack = 1;  // owner kind of tracks and document outputs
constexpr int32_t kKindWithShortFields = 2;

// The 158-byte record; kind 2 keeps two 16-bit fields at 82 and 84 where
// other kinds keep 32-bit ones at 82 and 86. Either direction.
void SwapAudioChannelData(void* data, int32_t kind);
// Records of 68 or 70 bytes (older files) grown to 158 in place; any other
// size but 158 is -208.
OSErr WidenAudioChannelData(Handle data, int32_t kind);

// Every whole 256-byte region of the table. Either direction: the tempo
// estimate at 68 is a float of its own and keeps its value.
void SwapAudioRegions(void* regions, int32_t size);
// Region tables of files before 1617 (64- or 128-byte records) widened to
// 256 bytes, still in file order; a table of partial records is damage.
// Records of 64 bytes had no tempo estimate: theirs is the nominal length's
// value, as those files' readers took it.
OSErr WidenAudioRegions(Handle regions, uint16_t version);

// Every whole 16-byte record. Either direction.
void SwapAutomationList(void* list, int32_t size);
// Cuts the trailing run of kind-0 records back to one terminator (time
// 0xFFFFFFFF). A list of partial records is damage.
OSErr TrimAutomationList(Handle list);
// For files before 889: an automation list made from the current track's
// volume and pan controllers, timed in milliseconds; 0 when memory is short.
Handle BuildAutomationFromControllers();
