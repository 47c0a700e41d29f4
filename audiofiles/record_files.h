// The record side of the audio inputs: one record file per input, its
// buffers and write requests, the final header when a take ends, and the
// take placed on its track as a region. Buffers are filled on the driver's
// thread and written at explicit offsets (pwrite), so no write depends on a
// shared file position; everything else runs on the user-interface thread
// while the input is not taking data.
#pragma once
#include <cstdint>

#include "audiofiles/disk_worker.h"
#include "model/position_record.h"
#include "platform/files.h"
#include "platform/types.h"

// The special input of device type 13: no driver, no device buffers of a
// driver's, no driver input latency; its format is given to it.
constexpr int16_t kInputDeviceSpecial = 13;
// The device type that needs no device buffer bytes.
constexpr int16_t kInputDeviceNoBuffers = 11;
constexpr int32_t kMaxRecordBuffers = 8;
// The record buffers as the preferences set them: how many per input, the
// bytes of each, and the megabytes a record file is given before a take.
extern int32_t gRecordBufferCount;
extern int32_t gRecordBufferBytes;
extern int32_t gRecordPreallocMegabytes;
// The write entry mode of a buffer that goes into the record file: from the
// file's start, uncached (bit 5). Every buffer goes to its own offset, so no
// write depends on the file mark that the end of a take moves too.
constexpr int16_t kWriteEntryToFile = 33;

// The request the disk worker carries out for one buffer: a non-zero status
// is the error of the last write.
struct RecordWriteRequest {
  OSErr status;
  NativeFile file;
  const uint8_t* buffer;
  int32_t byteCount;
  int64_t offset;  // from the start of the file
};

// One buffer's write request to the disk worker (command 3): its position
// mode is kWriteEntryToFile and its file the record file once the file is
// set up; the driver's thread fills the rest when the buffer is full. Its
// state is 0 when the last write went well, the write's error, or
// kRequestTaken while the worker has it.
struct RecordWriteEntry {
  DiskReadRequest request;
  uint8_t reserved[80 - sizeof(DiskReadRequest)];
};
static_assert(sizeof(RecordWriteEntry) == 80);

struct AudioInputRecord {
  AudioInputRecord* next;
  int32_t deviceBufferBytes;  // frames per device buffer x bytes per sample x channels
  int64_t bytesWritten;       // to the record file
  // Frames; 0: not writing. Copied from the input position when a take
  // ends.
  int64_t recordingEnd;
  int64_t inputPosition;      // frames
  int32_t recordBufferSize;   // a whole number of device buffers
  uint8_t* buffers[kMaxRecordBuffers];
  int32_t bufferCount;
  int32_t currentBuffer;
  uint8_t* writePointer;  // inside the current buffer
  RecordWriteRequest request;
  uint8_t active;
  RecordWriteEntry writeEntries[kMaxRecordBuffers];
  float sampleRate;
  OSType code;            // 'NONE' up to 16 bits, 'in24' to 24, 'fl32' above
  int32_t inputLatency;   // frames added to the latency compensation
  int64_t headerSize;     // bytes before the first frame of the record file
  int16_t channels;       // 1 or 2
  int16_t bits;
  int16_t firstChannel;   // the device channel (of a pair when stereo)
  uint8_t recordsOutputMix;
  NativeFile recordFile;
  OSType fileType;        // the header's type, chosen when the file was made
  int16_t deviceType;
  int32_t trackKey;       // the armed track's index
  FileSpec fileSpec;
  uint8_t inUse;
  uint8_t inputActive;

  // The engine's side while a run captures: the device channels taken
  // (left, and right for a stereo input), the frames of latency still to
  // pass before the input's position counts, the first frame written, the
  // frame the block's writing starts at within a block, the block length,
  // the peaks of the blocks since the meters last took them, and whether
  // any of them clipped.
  int32_t leftChannel;
  int32_t rightChannel;
  int32_t framesToSkip;
  int64_t recordingStart;
  int32_t startOffset;
  int32_t blockFrames;
  int16_t peakLeft;
  int16_t peakRight;
  uint8_t peaksHeld;
  uint8_t clipped;
  uint8_t waitsForPreRoll;  // the first blocks wait while the pre-roll holds
  AudioChannelNode* inputNode;
};

// The input list; its head is this record, the others are allocated.
extern AudioInputRecord gAudioInputs;

// The record file's header type and name settings are read when the file is
// made; the record range is gPunchInLocator .. gPunchOutLocator.

// Rebuilds the input list from the armed audio tracks of the current
// section, in track order: the head first, then allocated records (-108
// when memory runs short), each with its track's index as key, the track's
// output device type when a driver serves it (else the default type) and
// its format prepared. Inputs that conflict give 57.
OSErr BuildRecordInputs();
// A new device type for the input: its input on the old driver is closed
// first (input active cleared).
void SetInputDeviceType(AudioInputRecord* input, int16_t deviceType);
// The input's format: the head keeps its own channels (1 when 0), rate
// (44100 when 0) and bits (16 when 0), and so do the other inputs until the
// record setup is built; -50 when neither the input's device type nor the
// default type has a driver (the special input needs none); bits below 8
// report and return -225.
OSErr PrepareInputFormat(AudioInputRecord* input);
// The sample-format code from the bits, and for an input served by a driver
// its device buffer bytes.
void SetRecordFormat(AudioInputRecord* input);
// The current track takes the input's format unless its table holds audio:
// rate, code, channels and bits, and a table of one gap of 0x3FFFFFFF
// frames (last, gap, end marker).
OSErr AdoptInputFormatForTrack(const AudioInputRecord* input);
// Reserves the open record file's expected size: the preallocation setting
// in megabytes, else the record range's frames x channels x bytes per
// sample. Nothing for a size of 0 or a range that does not run forward.
OSErr PreallocateRecordFile(AudioInputRecord* input);
// Buffers of the input: record buffer size from the record buffer setting
// (at least one device buffer), missing buffers allocated zero-filled, with
// `file` every write entry set to it; the write pointer at the current
// buffer. -50 without device buffer bytes (device type 11 aside).
OSErr PrepareRecordChannelBuffers(AudioInputRecord* input, int32_t bufferCount, NativeFile file);
// Clears the recording pair; with all every buffer goes, else the first
// stays as the write position.
void FreeRecordBuffers(AudioInputRecord* input, bool all);
// Makes the input's record file (named by MakeEditOutputSpec, an old file of
// that name replaced), reserves its size, writes a header for 0 bytes and
// prepares the buffers. Failures post an engine error and are returned.
OSErr OpenRecordFile(AudioInputRecord* input);
void CloseRecordFile(AudioInputRecord* input);
// OpenRecordFile for every input with its track current: an archived track
// gives 56, a track holding audio of another rate, size or channel count
// 49. The first error is reported and returned; the current track is
// restored.
OSErr OpenAllRecordFiles();
// Writes the bytes between the current buffer's start and the write pointer
// at header size + bytes written, unless the request holds an error; the
// error of a write goes into the request's status. The write pointer goes
// back to the buffer's start.
OSErr WriteRecordBlock(AudioInputRecord* input);
// The active input recording for the track, else the last one for it, else
// null.
AudioInputRecord* FindInputForTrack(int32_t trackKey);
// Frees the input's buffers, closes and deletes its open record file.
void ReleaseInputRecord(AudioInputRecord* input);
// Two inputs of one device type and track key with the same stereo setting
// on the same channel, or a stereo one whose pair holds the other's channel.
bool InputsConflict(const AudioInputRecord* a, const AudioInputRecord* b);
// Ends the take of one input: the last partial buffer written, the final
// header, the preallocated tail cut and the file flushed, then the take
// placed on its track (the latency compensation applied). A take of no
// bytes leaves no file; a take that could not be placed stays on disk and
// is named in the report.
OSErr FinishRecordChannel(AudioInputRecord* input);
// The finished record file as a region of the current track from the start
// position to the end tick, its first `offset` frames left out.
OSErr PlaceRecordedTake(AudioInputRecord* input, int64_t offset, const PositionRecord* start, int32_t endTick,
                        bool mix);
// FinishRecordChannel for every input with an open record file, each with
// its track current.
void FinishAudioRecording();
