// The three records behind every audio track: a channel's audio data
// (AudioChannelData), the regions of its table (AudioRegion) and the
// document's audio file table (AudioFileEntry, gAudioFiles). All three are
// stored in song documents, so every offset here is part of the file format;
// in memory the fields are native-endian and the document's swap routines
// turn them big-endian. Handles sit at the start of 8-byte slots. Fields are
// unaligned: read them through a copy of the record or LoadField/StoreField,
// never through a pointer to a field.
//
// Region table invariants (checked by CheckRegionTable): the records tile
// the timeline from frame 0 in order, none holds a start position, and after
// every edit exactly the last one carries kRegionLast.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

#pragma pack(push, 1)

// The 28-byte format description the file readers fill; a channel keeps it
// in the first 28 bytes of its 40-byte format block.
struct SoundDescription {
  uint32_t firstWord;   // 0: cleared by the readers
  uint32_t code;        // 4: sample-format code ('twos', 'sowt', 'in24', ...)
  int16_t channels;     // 8
  int16_t bits;         // 10
  uint32_t rateFixed;   // 12: unsigned 16.16 (rate x 65536, truncated)
  uint32_t further[3];  // 16: kept, not read
};
static_assert(sizeof(SoundDescription) == 28);

// What an offline converter lends the engine's conversion node: the rate
// it converts to, the source's format (its 16.16 rate the node's rate), the
// size of the engine samples it wants back (16, or 32 for floats) and the
// fewest channels the node streams.
struct ConversionRecord {
  uint32_t destinationRate;  // Hz
  const SoundDescription* source;
  int16_t engineSampleSize;
  uint8_t minimumChannels;
};
// SetupConversionNode's modes, and the frames of one converted half.
constexpr int32_t kConversionNodeCreate = 0;
constexpr int32_t kConversionNodeRelease = 1;
constexpr int32_t kConversionBlockFrames = 512;

struct AudioChannelData {
  uint32_t storedWord;        // 0: kept with the block, not interpreted
  uint8_t reserved4[28];      // 4
  float sampleRate;           // 32: Hz
  uint8_t chainByte;          // 36
  uint8_t flags;              // 37: kAudioData... bits
  int8_t overviewState;       // 38: 0 ready, 1 building, -1 none, -2 unsupported
  uint8_t reserved39[25];     // 39
  uint8_t colour[3];          // 64: waveform red, green, blue
  uint8_t reserved67[3];      // 67
  SoundDescription format;    // 70: code at 74, channels 78, bits 80, 16.16 rate 82
  uint8_t formatRest[12];     // 98: rest of the 40-byte format block
  Handle overviewAlias;       // 110
  uint32_t overviewAliasPad;  // 114
  Handle overview;            // 118: never stored
  uint32_t overviewPad;       // 122
  Handle regions;             // 126: the region table, 0 when the channel has no audio
  uint32_t regionsPad;        // 130
  uint64_t rack;              // 134: head of the plug-in chain (or a saved rack's handle)
  uint64_t node;              // 142: the engine's node while it runs; never stored
  Handle automation;          // 150
  uint32_t automationPad;     // 154
};
static_assert(sizeof(AudioChannelData) == 158);
static_assert(offsetof(AudioChannelData, format) + offsetof(SoundDescription, code) == 74);
static_assert(offsetof(AudioChannelData, format) + offsetof(SoundDescription, rateFixed) == 82);
static_assert(offsetof(AudioChannelData, regions) == 126);

struct AudioRegion {
  int32_t anchorTick;        // 0: 0 = not anchored
  int32_t anchorFrames;      // 4: frames from the anchor tick's position to the start
  uint32_t storedWord;       // 8
  uint32_t byteOffset;       // 12: of the first frame in the file
  uint32_t byteLength;       // 16: low 32 bits of length x bytes per frame
  int32_t channels;          // 20
  float sampleRate;          // 24
  uint8_t bits;              // 28
  uint8_t bytesPerFrame;     // 29: channels x ((bits + 7) / 8)
  uint8_t reserved30[2];     // 30
  int32_t step;              // 32: 1 = next record; 0 or less jumps back that many
  uint8_t reserved36[4];     // 36
  int32_t loopJump;          // 40: records back to the first of a counted loop
  int32_t loopCounter;       // 44: run time
  int32_t loopCount;         // 48
  uint8_t reserved52[8];     // 52
  uint16_t fileIndex;        // 60: entry of gAudioFiles
  uint16_t flags;            // 62: kRegion... bits
  uint32_t nominalLength;    // 64
  float tempo;               // 68: estimate in BPM
  uint8_t name[32];          // 72: length-prefixed, at most 31 characters
  uint8_t reserved104[4];    // 104
  uint32_t fileCopy;         // 108: the open file of a placed take
  uint8_t reserved112[16];   // 112
  uint64_t length;           // 128: frames
  Handle pendingAlias;       // 136: a file not yet in the table
  Handle memoryBlock;        // 140: run time, the samples of a region flagged kRegionInMemory
  uint8_t reserved144[112];  // 144
};
static_assert(sizeof(AudioRegion) == 256);
static_assert(offsetof(AudioRegion, fileIndex) == 60 && offsetof(AudioRegion, tempo) == 68);
static_assert(offsetof(AudioRegion, fileCopy) == 108 && offsetof(AudioRegion, length) == 128);

// The stored links block keeps flags (2), use count (8), data offset (12),
// frames (24) and rate (28) big-endian and the other bytes as they are; the
// open file (32), the alias slot's handle (40), the owner (48) and the
// recording mark (23) are run-time values, cleared in what a save writes.
// Bytes 0, 4 and 16 held the open file, the alias and the movie in older
// documents (moved on reading).
struct AudioFileEntry {
  uint16_t reserved0;       // 0
  uint16_t flags;           // 2: kEntry... bits
  uint32_t reserved4;       // 4
  uint32_t useCount;        // 8
  uint32_t dataOffset;      // 12: byte offset of the first frame
  uint32_t reserved16;      // 16
  uint8_t bits;             // 20
  uint8_t channels;         // 21
  uint8_t kind;             // 22: kEntryKind...; 1 is also the movie-entry byte
  uint8_t recording;        // 23: a record channel is writing the file (run time)
  uint32_t frames;          // 24
  float rate;               // 28
  NativeFile file;          // 32: kNoNativeFile when not open (run time)
  uint32_t reserved36;      // 36
  Handle alias;             // 40: the file's alias record, 0 when none
  uint32_t aliasPad;        // 44
  int64_t owner;            // 48: the movie or the record channel's key, -1 any (run time)
  uint8_t reserved56[8];    // 56
};
static_assert(sizeof(AudioFileEntry) == 64);
static_assert(offsetof(AudioFileEntry, flags) == 2 && offsetof(AudioFileEntry, useCount) == 8);
static_assert(offsetof(AudioFileEntry, dataOffset) == 12 && offsetof(AudioFileEntry, frames) == 24);
static_assert(offsetof(AudioFileEntry, rate) == 28 && offsetof(AudioFileEntry, file) == 32);
static_assert(offsetof(AudioFileEntry, alias) == 40 && offsetof(AudioFileEntry, owner) == 48);
static_assert(offsetof(AudioFileEntry, bits) == 20 && offsetof(AudioFileEntry, kind) == 22);

#pragma pack(pop)

// AudioChannelData offsets the document and undo code address by number.
constexpr int32_t kAudioDataSize = sizeof(AudioChannelData);
constexpr int32_t kAudioDataSampleRate = offsetof(AudioChannelData, sampleRate);
constexpr int32_t kAudioDataChainByte = offsetof(AudioChannelData, chainByte);
constexpr int32_t kAudioDataFlags = offsetof(AudioChannelData, flags);
constexpr int32_t kAudioDataOverviewAlias = offsetof(AudioChannelData, overviewAlias);
constexpr int32_t kAudioDataOverview = offsetof(AudioChannelData, overview);
constexpr int32_t kAudioDataRegions = offsetof(AudioChannelData, regions);
constexpr int32_t kAudioDataRack = offsetof(AudioChannelData, rack);
constexpr int32_t kAudioDataAutomation = offsetof(AudioChannelData, automation);

// AudioChannelData flag bits.
constexpr uint8_t kAudioDataNotTrackSlot = 0x02;  // an output channel's or synth port's block
constexpr uint8_t kAudioDataAudioCapable = 0x08;
constexpr uint8_t kAudioDataSavedRack = 0x10;
constexpr uint8_t kAudioDataRackHandle = 0x20;
constexpr uint8_t kAudioDataRackBits = kAudioDataSavedRack | kAudioDataRackHandle;
constexpr uint8_t kAudioDataAutomationInTicks = 0x40;
constexpr uint8_t kAudioDataReleaseWithTrack = 0x80;

constexpr int32_t kRegionSize = sizeof(AudioRegion);
constexpr int32_t kRegionFlags = offsetof(AudioRegion, flags);
constexpr int32_t kRegionLength = offsetof(AudioRegion, length);
constexpr int32_t kRegionFileRef = offsetof(AudioRegion, pendingAlias);
constexpr int32_t kRegionMemoryBlock = offsetof(AudioRegion, memoryBlock);

// AudioRegion flag bits.
constexpr uint16_t kRegionLast = 0x0001;
constexpr uint16_t kRegionGap = 0x0002;
constexpr uint16_t kRegionPiece = 0x0004;
constexpr uint16_t kRegionOwnFile = 0x0008;
constexpr uint16_t kRegionSilenced = 0x0010;
constexpr uint16_t kRegionEndMarker = 0x0020;
constexpr uint16_t kRegionInMemory = 0x0040;  // short regions preloaded for playback
// Plays silence for one run because its file was offline at the start; the
// run's release clears it, so the song plays the region again once the
// file is back. Never stored.
constexpr uint16_t kRegionOfflineForRun = 0x0080;
constexpr uint16_t kRegionLoop = 0x0100;
constexpr uint16_t kRegionWave = 0x0200;

// The longest record an edit makes, and the longest a merge may reach.
constexpr uint64_t kMaxRegionFrames = 0x3FFFFFFF;
constexpr uint64_t kMaxMergedRegionFrames = 0x3FFFFFFE;

constexpr int32_t kAudioFileEntrySize = sizeof(AudioFileEntry);

// AudioFileEntry flag bits.
constexpr uint16_t kEntryUnsigned8 = 0x0001;      // unsigned 8-bit samples
constexpr uint16_t kEntryDeletable = 0x0002;      // a temporary file, deleted when its use fails
constexpr uint16_t kEntryLinkMissing = 0x0004;    // the alias is gone
constexpr uint16_t kEntryNoAliasMatch = 0x0008;   // never matched by file (a broken link)
constexpr uint16_t kEntryLinkChanged = 0x0010;
constexpr uint16_t kEntryReferenced = 0x0020;     // set while the table is recounted
constexpr uint16_t kEntryKeepOpen = 0x0040;
constexpr uint16_t kEntryMovie = 0x0080;          // a movie's entry (owner names it)
constexpr uint16_t kEntryMovieOwnFile = 0x0100;   // registered for a movie's own file
constexpr uint16_t kEntryWave = 0x0200;           // the file is a WAVE file

// AudioFileEntry kinds.
constexpr uint8_t kEntryKindAudio = 0;    // opened for playback
constexpr uint8_t kEntryKindUnopened = 1; // being recorded, or a movie reference

constexpr int64_t kAnyOwner = -1;

// The document's audio file table: gAudioFileCount records of 64 bytes in
// the block gAudioFiles (0 when the table was never made). An entry never
// moves while regions name it by index. User-interface thread only; the
// engine reads entries of a table that does not change while it runs.
extern Handle gAudioFiles;
extern int32_t gAudioFileCount;

// The channel data in a block, or null when there is no block or it is
// shorter than the record (a damaged or foreign block). The address is
// valid until the block moves.
AudioChannelData* AudioChannelDataOf(Handle data);

// The entry at index, or null outside the table (or when the block is
// shorter than the count claims). The address is valid until the table's
// block is resized.
AudioFileEntry* AudioFileEntryAt(int32_t index);

// Closes the open file of an audio entry (kind 0) and disposes the entry's
// alias; the entry keeps its place in the table.
void CloseAudioFileEntry(AudioFileEntry* entry);
// Closes every entry and empties the table (gAudioFiles 0, count 0), as a
// document is closed or replaced.
void ClearAudioFileTable();
