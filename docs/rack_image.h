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
#include <cstdint>
#include <vector>

#include "platform/types.h"

// Header.
constexpr int32_t kRackHeaderSize = 166;
constexpr int32_t kRackCount = 0;          // u32: the records that follow
constexpr int32_t kRackSend = 4;           // f32
constexpr int32_t kRackWet = 8;            // f32
constexpr int32_t kRackOldRouting = 36;    // 3 bytes of a version 1 or 2 image
constexpr int32_t kRackPinCount = 39;      // u8
constexpr int32_t kRackVersion = 40;       // u32
constexpr int32_t kRackPinKinds = 44;      // 32 bytes
constexpr int32_t kRackPinChannels = 76;   // 32 bytes
constexpr int32_t kRackPinExtras = 108;    // 32 bytes
constexpr int32_t kRackStereoMask = 140;   // u32
constexpr int32_t kRackSideChains = 144;   // 12 signed bytes
constexpr int32_t kRackPostFlags = 156;    // u16, host order in documents too
constexpr int32_t kRackDry = 164;          // u16, 0..256
constexpr int32_t kRackPins = 32;
constexpr int32_t kRackSideChainCount = 12;
constexpr uint16_t kRackDryUnity = 256;
constexpr uint32_t kRackImageVersion = 4;
// The header before version 3: no per-pin routing yet.
constexpr int32_t kRackOldHeaderSize = 70;
constexpr int32_t kRackRoutingBytes = kRackHeaderSize - kRackOldHeaderSize;

// Record.
constexpr int32_t kRecordUniqueId = 0;          // u32
constexpr int32_t kRecordParameterCount = 4;    // u32
constexpr int32_t kRecordPage = 8;              // u32: first parameter shown
constexpr int32_t kRecordHostWord = 12;         // u32, host order in documents too
constexpr int32_t kRecordOptions = 16;          // u32: kRecordOption... bits
constexpr int32_t kRecordProgram = 20;          // i32
constexpr int32_t kRecordEditorTopLeft = 24;    // 2 x i16; 0, 0 no editor
constexpr int32_t kRecordMidiOptions = 28;      // u16
constexpr int32_t kRecordEditorState = 30;      // u16: 255 not visible
constexpr int32_t kRecordChunkSize = 32;        // u32
constexpr int32_t kRecordBankWord = 36;         // u32, host order in documents too
constexpr int32_t kRecordTypeMask = 40;         // i16: -1 everything passes
constexpr int32_t kRecordChannelMask = 42;      // i16
constexpr int32_t kRecordControllers = 44;      // 16 bytes of controller filter bits
constexpr int32_t kRecordOutputPort = 60;       // u32
constexpr int32_t kRecordInputs = 64;           // u8
constexpr int32_t kRecordOutputs = 65;          // u8
constexpr int32_t kRecordKind = 66;             // u8: the plug-in's kind - 1
constexpr int32_t kRecordEditorBottomRight = 68;  // 2 x i16
constexpr int32_t kRecordBypass = 72;           // u8
constexpr int32_t kRecordWantsMidi = 73;        // u8
constexpr int32_t kRecordColour = 74;           // u8: 1..8
constexpr int32_t kRecordOutputExtra = 75;      // u8
constexpr int32_t kRecordVendorVersion = 76;    // u32
constexpr int32_t kRecordOutputKind = 80;       // u32
constexpr int32_t kRecordAlias = 84;            // handle: the plug-in file's alias
constexpr int32_t kRecordLaneParameter = 88;    // i32: the EFX lane's parameter (below), 0 none
constexpr int32_t kRecordOlderImage = 92;       // handle of an older image (never written)
constexpr int32_t kRecordProgramName = 100;     // handle: the program-name record
constexpr int32_t kRecordFixedSize = 108;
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

// The document form of an image: the image block (version 4, document
// order) with its byte count, then each record's handles present as
// blocks, as a document holds them. 0 or the memory status.
OSErr RackImageToDocumentForm(Handle image, std::vector<uint8_t>* form);
// The image in memory order, version 4, with its handles, from the
// document form read with a document of that version (older images are
// upgraded). kErrRecordBadSize for a form that is not a whole image with
// its blocks, or whose fields no rack can hold (more than 32 pins, a dry
// level above unity, a program-name record of another size, a parameter
// value outside 0..1); a memory status. *image is 0 on failure.
OSErr RackImageFromDocumentForm(const uint8_t* form, int32_t size, uint16_t documentVersion, Handle* image);

// The handle at a record's handle field (0 none).
Handle RackRecordHandle(const uint8_t* record, int32_t field);
// Disposes every record's handles, then the image, and clears *image.
void DisposeRackImage(Handle* image);
