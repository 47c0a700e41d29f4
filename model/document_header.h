// The header of the open document, kept in one global while it is open. Its
// 352 bytes are stored big-endian at the start of every song document; in
// memory they are native. The section-slot count (first field) is the length
// of the section slot array gSectionHandles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kDocumentHeaderSize = 352;

#pragma pack(push, 1)
// A block slot: a presence word (the handle itself in memory) and a second
// word that stands in for it when the first is 0.
struct DocumentBlockSlot {
  uint32_t presence;
  uint32_t alternate;
};

struct DocumentHeader {
  uint16_t sectionSlotCount;     // 0
  uint16_t versionWord;          // 2
  uint8_t oldNotePadSlot[4];     // 4
  uint32_t clocksPerQuarter;     // 8
  uint16_t currentSectionIndex;  // 12
  uint8_t oldRemoteSlot[4];      // 14
  uint8_t smpteFormat;           // 18
  uint8_t transportWait;         // 19: seconds
  uint8_t oldSlots20[16];        // 20
  uint8_t listFontName[64];      // 36: length-prefixed, at most 63
  uint16_t listFontSize;         // 100
  uint16_t colourScheme;         // 102
  uint16_t syncMode;             // 104
  uint8_t oldSlots106[12];       // 106
  uint8_t unused118;             // 118
  uint8_t eventListDisplay;      // 119
  uint8_t oldSlots120[8];        // 120
  uint8_t documentFlags;         // 128
  uint8_t midiPortCount;         // 129
  uint8_t keyboardVelocity;      // 130
  uint8_t generatorSwitch;       // 131
  uint8_t oldArpeggiatorSlot[4]; // 132
  uint8_t firstColour[3];        // 136
  uint8_t pad139;                // 139
  uint8_t secondColour[3];       // 140
  uint8_t pad143;                // 143
  float editorNoteValue;         // 144
  uint32_t gridDivision;         // 148
  uint8_t backgroundColour[4];   // 152
  uint32_t useAlternateGrid;     // 156
  uint32_t alternateGridDivision;  // 160
  uint8_t zero164[84];           // 164
  DocumentBlockSlot generatorSlot;  // 248
  DocumentBlockSlot notePadSlot;    // 256
  DocumentBlockSlot remoteControlSlot;  // 264
  DocumentBlockSlot opaqueSlotA;    // 272
  DocumentBlockSlot midiPortSlot;   // 280
  DocumentBlockSlot opaqueSlotB;    // 288
  DocumentBlockSlot windowLayoutSlot;  // 296
  DocumentBlockSlot missingFileSlot;   // 304
  DocumentBlockSlot audioLinksSlot;    // 312
  DocumentBlockSlot synthPortSlot;     // 320
  DocumentBlockSlot discardedSlot;     // 328
  DocumentBlockSlot deviceNameSlot;    // 336
  DocumentBlockSlot arpeggiatorSlot;   // 344
};
#pragma pack(pop)
static_assert(sizeof(DocumentHeader) == kDocumentHeaderSize);
static_assert(offsetof(DocumentHeader, clocksPerQuarter) == 8);
static_assert(offsetof(DocumentHeader, listFontName) == 36);
static_assert(offsetof(DocumentHeader, documentFlags) == 128);
static_assert(offsetof(DocumentHeader, editorNoteValue) == 144);
static_assert(offsetof(DocumentHeader, zero164) == 164);
static_assert(offsetof(DocumentHeader, generatorSlot) == 248);
static_assert(offsetof(DocumentHeader, midiPortSlot) == 280);
static_assert(offsetof(DocumentHeader, arpeggiatorSlot) == 344);

inline DocumentHeader gDocHeader;

// Every block slot of the header, in the order of their offsets.
inline constexpr DocumentBlockSlot DocumentHeader::*kDocumentBlockSlots[] = {
    &DocumentHeader::generatorSlot,    &DocumentHeader::notePadSlot,     &DocumentHeader::remoteControlSlot,
    &DocumentHeader::opaqueSlotA,      &DocumentHeader::midiPortSlot,    &DocumentHeader::opaqueSlotB,
    &DocumentHeader::windowLayoutSlot, &DocumentHeader::missingFileSlot, &DocumentHeader::audioLinksSlot,
    &DocumentHeader::synthPortSlot,    &DocumentHeader::discardedSlot,   &DocumentHeader::deviceNameSlot,
    &DocumentHeader::arpeggiatorSlot,
};

// Version words (major, minor and revision nibbles).
constexpr uint16_t kDocumentWrittenVersion = 0x750;  // every file the program writes
constexpr uint16_t kOldestReadableVersion = 784;     // older files are refused
constexpr uint16_t kSlotAreaVersion = 1617;           // the twelve-slot area exists from here
constexpr uint16_t kCurrentLayoutVersion = 1617;      // records take their present sizes from here
// The program's own version word; a document newer than it is refused. The
// start-up sets it from the version resource.
inline uint16_t gProgramVersionWord = 0x751;

// Document flags (header byte 128).
// The Sections window's rows without the usual room between them.
constexpr uint8_t kDocFlagTightSectionRows = 0x01;
constexpr uint8_t kDocFlagNotePadRtf = 0x04;
// The same bit marks a document of the current format: the writer and a new
// document set it, so references to plug-ins record their kind and file.
// It also says the window rectangles of the layout (and of each section's
// editor placement) are in the current form, relative to the frame.
constexpr uint8_t kDocFlagCurrentFormat = kDocFlagNotePadRtf;
// Those rectangles hold a height and a width in place of a bottom and a
// right edge.
constexpr uint8_t kDocFlagSizedLayoutRects = 0x08;
constexpr uint8_t kDocFlagClearedOnWrite = 0x10;
constexpr uint8_t kDocFlagSectionsRead = 0x80;

// Whether the open document has unsaved changes, and whether it is being
// read (model operations then leave playback and the play section alone).
inline uint8_t gDocumentDirty = 0;
inline uint8_t gDocumentReading = 0;
