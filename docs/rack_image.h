// A plug-in rack as one relocatable block (a rack image): a 166-byte header
// with the rack's levels, routing and side-chains, then one record per
// plug-in in chain order (108 fixed bytes, the parameter values, the chunk).
// In memory the fields are host order and the three handles of a record
// (the plug-in file's alias, an older image, the program-name record) are
// blocks the image owns. In a song document the image is written
// big-endian as one block, then every record's handles as blocks of their
// own; images of versions 0 to 3 are brought to version 4 as they are read.
// Layout and byte order are part of the file format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

#pragma pack(push, 1)

// The header of a rack image (kRackHeaderSize bytes).
struct RackImage {
  uint32_t count;                 // 0: the records that follow
  float send;                     // 4
  float wet;                      // 8
  uint8_t zero1[24];              // 12
  uint8_t oldRouting[3];          // 36: the routing of a version 1 or 2 image
  uint8_t pinCount;               // 39
  uint32_t version;               // 40
  uint8_t pinKinds[32];           // 44: 11 = not routed
  uint8_t pinChannels[32];        // 76
  uint8_t pinExtras[32];          // 108
  uint32_t stereoMask;            // 140: bit n = pin n is stereo
  int8_t sideChains[12];          // 144
  uint16_t postFlags;             // 156: host order in documents too
  uint8_t zero2[6];               // 158
  uint16_t dry;                   // 164: 0..256
};

// The fixed part of one plug-in's record; its parameter values and chunk
// follow it, then the next record.
struct RackImageRecord {
  uint32_t uniqueId;              // 0
  uint32_t parameterCount;        // 4
  uint32_t page;                  // 8: first parameter shown
  uint32_t hostWord;              // 12: host order in documents too
  uint32_t options;               // 16: kRecordOption... bits
  int32_t program;                // 20
  int16_t editorTopLeft[2];       // 24: 0, 0 no editor
  uint16_t midiOptions;           // 28
  uint16_t editorState;           // 30: 255 not visible
  uint32_t chunkSize;             // 32
  uint32_t bankWord;              // 36: host order in documents too
  int16_t typeMask;               // 40: -1 everything passes
  int16_t channelMask;            // 42
  uint8_t controllers[16];        // 44: controller filter bits
  uint32_t outputPort;            // 60
  uint8_t inputs;                 // 64
  uint8_t outputs;                // 65
  uint8_t kind;                   // 66: the plug-in's kind - 1
  uint8_t zero1;                  // 67
  int16_t editorBottomRight[2];   // 68
  uint8_t bypass;                 // 72
  uint8_t wantsMidi;              // 73
  uint8_t colour;                 // 74: 1..8
  uint8_t outputExtra;            // 75
  uint32_t vendorVersion;         // 76
  uint32_t outputKind;            // 80
  Handle alias;                   // 84: the plug-in file's alias
  int32_t laneParameter;          // 88: the EFX lane's parameter (below), 0 none
  Handle olderImage;              // 92: never written
  uint32_t zero2;                 // 96
  Handle programName;             // 100: the program-name record
  uint32_t zero3;                 // 104
};

#pragma pack(pop)

// Header.
constexpr int32_t kRackHeaderSize = sizeof(RackImage);
constexpr int32_t kRackCount = offsetof(RackImage, count);
constexpr int32_t kRackSend = offsetof(RackImage, send);
constexpr int32_t kRackWet = offsetof(RackImage, wet);
constexpr int32_t kRackOldRouting = offsetof(RackImage, oldRouting);
constexpr int32_t kRackPinCount = offsetof(RackImage, pinCount);
constexpr int32_t kRackVersion = offsetof(RackImage, version);
constexpr int32_t kRackPinKinds = offsetof(RackImage, pinKinds);
constexpr int32_t kRackPinChannels = offsetof(RackImage, pinChannels);
constexpr int32_t kRackPinExtras = offsetof(RackImage, pinExtras);
constexpr int32_t kRackStereoMask = offsetof(RackImage, stereoMask);
constexpr int32_t kRackSideChains = offsetof(RackImage, sideChains);
constexpr int32_t kRackPostFlags = offsetof(RackImage, postFlags);
constexpr int32_t kRackDry = offsetof(RackImage, dry);
constexpr int32_t kRackPins = sizeof RackImage::pinKinds;
constexpr int32_t kRackSideChainCount = sizeof RackImage::sideChains;
constexpr uint16_t kRackDryUnity = 256;
constexpr uint32_t kRackImageVersion = 4;
static_assert(kRackHeaderSize == 166 && kRackStereoMask == 140 && kRackDry == 164);
// The header before version 3: no per-pin routing yet.
constexpr int32_t kRackOldHeaderSize = 70;
constexpr int32_t kRackRoutingBytes = kRackHeaderSize - kRackOldHeaderSize;

// Record.
constexpr int32_t kRecordUniqueId = offsetof(RackImageRecord, uniqueId);
constexpr int32_t kRecordParameterCount = offsetof(RackImageRecord, parameterCount);
constexpr int32_t kRecordPage = offsetof(RackImageRecord, page);
constexpr int32_t kRecordHostWord = offsetof(RackImageRecord, hostWord);
constexpr int32_t kRecordOptions = offsetof(RackImageRecord, options);
constexpr int32_t kRecordProgram = offsetof(RackImageRecord, program);
constexpr int32_t kRecordEditorTopLeft = offsetof(RackImageRecord, editorTopLeft);
constexpr int32_t kRecordMidiOptions = offsetof(RackImageRecord, midiOptions);
constexpr int32_t kRecordEditorState = offsetof(RackImageRecord, editorState);
constexpr int32_t kRecordChunkSize = offsetof(RackImageRecord, chunkSize);
constexpr int32_t kRecordBankWord = offsetof(RackImageRecord, bankWord);
constexpr int32_t kRecordTypeMask = offsetof(RackImageRecord, typeMask);
constexpr int32_t kRecordChannelMask = offsetof(RackImageRecord, channelMask);
constexpr int32_t kRecordControllerMask = offsetof(RackImageRecord, controllers);
constexpr int32_t kRecordOutputPort = offsetof(RackImageRecord, outputPort);
constexpr int32_t kRecordInputs = offsetof(RackImageRecord, inputs);
constexpr int32_t kRecordOutputs = offsetof(RackImageRecord, outputs);
constexpr int32_t kRecordKind = offsetof(RackImageRecord, kind);
constexpr int32_t kRecordEditorBottomRight = offsetof(RackImageRecord, editorBottomRight);
constexpr int32_t kRecordBypass = offsetof(RackImageRecord, bypass);
constexpr int32_t kRecordWantsMidi = offsetof(RackImageRecord, wantsMidi);
constexpr int32_t kRecordColour = offsetof(RackImageRecord, colour);
constexpr int32_t kRecordOutputExtra = offsetof(RackImageRecord, outputExtra);
constexpr int32_t kRecordVendorVersion = offsetof(RackImageRecord, vendorVersion);
constexpr int32_t kRecordOutputKind = offsetof(RackImageRecord, outputKind);
constexpr int32_t kRecordAlias = offsetof(RackImageRecord, alias);
constexpr int32_t kRecordLaneParameter = offsetof(RackImageRecord, laneParameter);
constexpr int32_t kRecordOlderImage = offsetof(RackImageRecord, olderImage);
constexpr int32_t kRecordProgramName = offsetof(RackImageRecord, programName);
constexpr int32_t kRecordFixedSize = sizeof(RackImageRecord);
static_assert(kRecordFixedSize == 108 && kRecordTypeMask == 40 && kRecordAlias == 84 && kRecordProgramName == 100);
constexpr int32_t kRecordHandles[] = {kRecordAlias, kRecordOlderImage, kRecordProgramName};
constexpr int32_t kRecordControllerBytes = 16;
// Records of images 0 and 1 end at 44 (no MIDI filter yet); before
// version 4 two of the handles sat at 12 and 36.
constexpr int32_t kRecordOldestFixedSize = 44;
constexpr int32_t kRecordMidiFilterBytes = kRecordFixedSize - kRecordOldestFixedSize;
constexpr int32_t kRecordOldAlias = 12;
constexpr int32_t kRecordOldOlderImage = 36;

// Record option bits.
constexpr uint32_t kRecordOptionWetDryLock = 1u << 0;
constexpr uint32_t kRecordOptionRecordMidi = 1u << 4;
constexpr uint32_t kRecordOptionSelected = 1u << 5;
// Set while reading a document whose parameter values are not to be
// trusted: the restore leaves the plug-in's own values.
constexpr uint32_t kRecordOptionSkipParameters = 1u << 6;

// The parameter an EFX lane of the graphic editor last chose of the
// plug-in, kept in the record's word at kRecordLaneParameter, which images
// written before it was kept hold as 0: a parameter of the plug-in (0 and
// up) is stored as its index + 1, one of the rack's own (negative) as it
// is. LaneParameterFromRecord is false for 0 (none chosen).
int32_t LaneParameterToRecord(int32_t parameter);
bool LaneParameterFromRecord(int32_t stored, int32_t* parameter);

// The program-name record: u32 1, then the name length-prefixed at 32.
constexpr int32_t kProgramNameRecordSize = 96;
constexpr int32_t kProgramNameAt = 32;
constexpr int32_t kLongestProgramName = 63;

// The document versions that decide how stored parameter values are read:
// from 1590 they are big-endian like every other field, except that
// exactly 1590 wrote them unusable.
constexpr uint16_t kRackParametersTrustedFrom = 1590;

// The size of the record at `record` (memory order): 108 + 4n + c.
int64_t RackRecordSize(const uint8_t* record);
// The offsets of the records of a memory-order image; false when a record
// would reach past the image.
bool RackRecordOffsets(const uint8_t* image, int32_t size, std::vector<int32_t>* offsets);

// Turns an image between memory order and document order in place. Reading
// (toDocument false) sets or clears option bit 6 by documentVersion.
void SwapRackImage(uint8_t* image, int32_t size, bool toDocument, uint16_t documentVersion);

// A stored image as read from a document, before any upgrade: its version
// and, per record, whether each of its three handles follows as a block.
struct StoredRackImage {
  uint32_t version = 0;
  std::vector<uint32_t> presence;  // three per record: alias, older image, program name
};
// Walks the document-order bytes of a stored image of any version;
// kErrRecordBadSize when a record reaches past the block or the version is
// not one this program knows.
OSErr WalkStoredRackImage(const uint8_t* bytes, int32_t size, StoredRackImage* walk);

// Writes an image in its document form, which the song's writer puts in
// the file as it stands: the image block (version 4, document order) with
// its byte count, then each record's handles present as blocks. 0 or the
// memory status.
OSErr WriteRackBlock(Handle image, std::vector<uint8_t>* form);
// Reads an image back from its document form as the song's reader carried
// it: the image in memory order, version 4, with its handles, for a
// document of that version (older images are
// upgraded). kErrRecordBadSize for a form that is not a whole image with
// its blocks, or whose fields no rack can hold (more than 32 pins, a dry
// level above unity, a program-name record of another size, a parameter
// value outside 0..1); a memory status. *image is 0 on failure.
OSErr ReadRackBlock(const uint8_t* form, int32_t size, uint16_t documentVersion, Handle* image);

// The handle at a record's handle field (0 none).
Handle RackRecordHandle(const uint8_t* record, int32_t field);
// Disposes every record's handles, then the image, and clears *image.
void DisposeRackImage(Handle* image);
