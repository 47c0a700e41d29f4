// The record form of an AudioChannelData in a song document, for tracks and
// output channels: the 158-byte record as a block, the block at 110 as held,
// the region table, a saved rack, the automation list.
#pragma once
#include <cstdint>

#include "platform/types.h"

OSErr WriteAudioChannelData(Handle data, int32_t kind);
// *slot holds the file's presence word on entry and the data read (or 0)
// afterwards. A record of an unknown size is -208 in gFileError; damage in
// the region table or automation list, and data or a table that breaks the
// checker of model/region_table.h (regions naming a file at or past
// fileCount among them), is kErrRecordBadSize. What was half read is
// released. firstTrackSlot: a track's first slot, whose records of files
// before 880 lack 22 bytes at 48.
OSErr ReadAudioChannelData(uint16_t version, Handle* slot, int32_t kind, bool firstTrackSlot, int32_t fileCount);
// A fileCount that lets a region name any entry: for data read before the
// audio file table it refers to.
constexpr int32_t kAnyAudioFileIndex = 0x10000;
