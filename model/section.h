// The section block and the track record. A section is one relocatable block:
// a 404-byte header followed by its Track records packed one after another,
// each starting with its own size. The header and the fixed track bytes are
// stored as they are in song documents, so every offset here is part of the
// file format; the static_asserts pin the ones other code reads.
// Invariant: block size == 404 + sum of the tracks' record sizes, and the
// track count equals the number of records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/section_flags.h"
#include "platform/types.h"

constexpr int32_t kSectionHeaderSize = 404;
constexpr int32_t kTrackRecordSize = 384;  // fixed part, before subsection references
// A groove: a section header followed by one track record, in three sizes;
// the track fields a groove uses lead the record in every one.
constexpr int32_t kGrooveSize = kSectionHeaderSize + kTrackRecordSize;
constexpr int32_t kGrooveMediumSize = 548;
constexpr int32_t kGrooveOldSize = 362;
constexpr int32_t kGrooveOldHeaderSize = 218;  // the header's size in the oldest form
constexpr int32_t kSubsectionRefSize = 8;
constexpr int32_t kTrackNameLength = 32;
constexpr int32_t kMaxTrackNumber = 31;
constexpr int32_t kMaxTracksPerSection = kMaxTrackNumber + 1;  // every track has its own number
constexpr uint8_t kUnnumberedTrack = 255;

// The pitch-bend range a track or output starts with, in semitones.
constexpr uint8_t kDefaultBendRange = 2;
// Colour marker byte meaning "the default palette colour of the number".
constexpr uint8_t kTrackDefaultColourMarker = 0xAA;

#pragma pack(push, 1)

// One locator memory value: tick, low 32 bits of its sample position, rate.
struct LocatorTriple {
  int32_t tick;
  uint32_t sampleLow;
  float sampleRate;
};
static_assert(sizeof(LocatorTriple) == 12);

struct Section {
  uint16_t trackCount;            // 0
  uint32_t undoPosition;          // 2: where an undo snapshot of the header was taken, 0 elsewhere
  int8_t recordTrack;             // 6: number of the armed track, -1 none
  uint8_t soloCount;              // 7
  int32_t sectionLength;          // 8: end tick
  uint16_t defaultTempo;          // 12: tenths of BPM
  uint16_t lastBarLow;            // 14
  uint8_t defaultKey;             // 16
  uint8_t sectionFlags;           // 17
  int32_t mixerFocus;             // 18
  uint8_t reserved22[4];          // 22
  int32_t conductorBytesUsed;     // 26
  uint16_t defaultClocksPerBeat;  // 30
  uint8_t defaultBeatsPerBar;     // 32
  uint8_t hasRecordTrack;         // 33
  int32_t subsectionCountdown;    // 34: run time, ticks left while it plays as a subsection
  uint16_t tempoScale;            // 38: 2048 = 100 %
  uint8_t reserved40[4];          // 40
  uint16_t currentTrackIndex;     // 44
  uint8_t lastSelectedTrack;      // 46
  uint8_t undoByte;               // 47
  uint8_t playFlags;              // 48
  uint8_t zoomStep;               // 49: the program's zoom step (older files: the packed meter)
  int32_t highestTick;            // 50
  uint8_t smpteOffset[5];         // 54: h, m, s, frames, subframes
  uint8_t smpteFormat;            // 59
  uint16_t sectionNumber;         // 60
  uint8_t reserved62;             // 62
  uint8_t name[33];               // 63: length-prefixed, at most 32
  int32_t oldVersionSlot;         // 96
  uint16_t editorPlacement[8];    // 100: window placement values of the editors
  uint8_t trackSelection[16];     // 116: copy of the TrackSelection
  int32_t lengthSubframes;        // 132
  uint16_t subsectionColour[3];   // 136: red, green, blue of a subsection copy
  int32_t selectionStart;         // 142
  int32_t selectionEnd;           // 146
  uint8_t reserved150[2];         // 150
  uint16_t reserved152;           // 152: a view word of older files
  int16_t listColumns[12];        // 154..177: the Tracks window's column edges
  uint16_t reserved178[2];        // 178
  uint16_t listRowSetting;        // 182
  uint16_t listFont;              // 184
  uint16_t listLineHeight;        // 186
  uint16_t reserved188;           // 188
  float editorZoom;               // 190
  uint8_t reserved194;            // 194
  uint8_t oldMixerFocus;          // 195: an older file's mixer focus, moved to 18 on reading
  uint8_t movieSyncTrack;         // 196: number + 1, 0 none
  uint8_t playbackState;          // 197
  float selectionSampleRate;      // 198
  int32_t viewStart;              // 202
  int32_t viewEnd;                // 206
  int32_t subsectionBaseTick;     // 210: run time, the song tick before its tick 1 as a running subsection
  int32_t sharedPosition;         // 214
  uint8_t audioEngineByte;        // 218
  uint8_t zoomExponent;           // 219
  LocatorTriple locators[8];      // 220: four memories, start and end each
  uint8_t reserved316[8];         // 316
  int32_t editorScroll;           // 324
  uint8_t reserved328;            // 328
  uint8_t drumNameWidthLow;       // 329: the graphic editor's drum name width, low byte
  uint16_t lastBarHigh;           // 330
  uint8_t mixerFocusKind;         // 332
  uint8_t drumNameWidthHigh;      // 333: and its high byte
  uint16_t clocksPerQuarter;      // 334
  double subsectionEndMarker;     // 336: run time, the end of a running subsection
  int32_t subsectionEndTick;      // 344: run time, the track end it plays to
  uint8_t playChainNext[8];       // 348: pointer (run time), LoadRunTimePointer
  Handle conductorList;           // 356
  uint8_t reserved360[4];         // 360
  uint8_t conductorPosition[8];   // 364: pointer (run time)
  Handle markerList;              // 372
  uint8_t reserved376[4];         // 376
  Handle editorTrackRows;         // 380
  uint8_t reserved384[4];         // 384
  Handle secondEditorBlock;       // 388
  uint8_t reserved392[4];         // 392
  uint8_t subsectionPlayNext[8];  // 396: pointer (run time)
};

struct SubsectionRefEntry {
  Handle section;  // the subsection block
  uint8_t reserved[4];
};
static_assert(sizeof(SubsectionRefEntry) == kSubsectionRefSize);

struct Track {
  int16_t recordSize;             // 0: 384 + 8 x references
  uint8_t subsectionRefCount;     // 2
  uint8_t number;                 // 3: 0..31, 255 not yet numbered
  int32_t runTime[2];             // 4
  uint8_t editorPitchRange;       // 12: visible pitch range of its editor rows, 255 in a new track
  uint8_t playFlags;              // 13
  uint16_t oldVersionValue;       // 14
  uint8_t trackFlags;             // 16
  uint8_t outputPort;             // 17
  int32_t playStartTick;          // 18
  int32_t eventBytes;             // 22: cached size of the event block
  uint8_t name[kTrackNameLength]; // 26: padded with blanks
  uint8_t deviceType;             // 58
  uint8_t stateFlags;             // 59
  int32_t endTick;                // 60
  uint8_t reserved64[4];          // 64
  uint16_t eventsResourceId;      // 68: a groove's 'TRKD' with its events; kept with the settings
  uint8_t channel;                // 70
  uint8_t program;                // 71
  int32_t pitchBend;              // 72: 8192 centre
  uint8_t reserved76[4];          // 76
  uint8_t outputCount;            // 80
  uint8_t laneKind;               // 81
  uint16_t programNamesCode;      // 82
  uint16_t outputs[8];            // 84: high byte indexes the outputs table
  uint8_t reserved100[4];         // 100
  int16_t transpose;              // 104: semitones
  uint8_t listProgram;            // 106: program in the program-name list, 255 none
  uint8_t arpeggiator;            // 107: 0..7, 255 none
  int16_t playbackQuantum;        // 108: ticks, 0 none
  int16_t velocityOffset;         // 110
  uint8_t reserved112[4];         // 112
  uint8_t lastChannel;            // 116
  uint8_t inputPairPlus1;         // 117: an audio track's input channel pair + 1; 0 the audio setup's record channels
  uint8_t reserved118[2];         // 118
  uint8_t kind;                   // 120
  uint8_t audioFlags;             // 121
  int16_t bankNumber;             // 122: -1 none
  uint8_t colour[4];              // 124: r, g, b, marker
  int32_t generatorValue128;      // 128
  int32_t generatorValue132;      // 132
  uint8_t audioDeviceType;        // 136: audio destination, from the new-track defaults
  uint8_t audioPort;              // 137
  uint8_t group;                  // 138
  uint8_t inputIndex;             // 139
  int32_t reserved140;            // 140
  int32_t audioFileRef;           // 144
  int16_t editorValue148;         // 148: -1 in a new track
  uint16_t mixerValue150;         // 150
  uint8_t inputPortName[16];      // 152: record input port, length-prefixed, at most 15
  uint8_t generatorKind;          // 168
  uint8_t reserved169;            // 169
  uint8_t mixerValue170;          // 170
  uint8_t keptSettings[2];        // 171: two settings kept with the track's identity
  uint8_t mixerValue173;          // 173
  uint8_t previousLaneKind;       // 174
  uint8_t bendRange;              // 175: pitch-bend range in semitones
  double playPosition;            // 176
  double keptSettingValue;        // 184: a setting kept with the track's identity
  uint8_t playPointer[8];         // 192: pointer (run time)
  uint8_t playPointer2[8];        // 200: pointer (run time)
  uint8_t chaseState[8];          // 208: pointer (run time)
  Handle eventList;               // 216
  uint8_t reserved220[4];
  Handle loopRecord;              // 224
  uint8_t reserved228[4];
  Handle audioData;               // 232
  uint8_t reserved236[4];
  Handle drumSet;                 // 240
  uint8_t reserved244[4];
  Handle eventSummary;            // 248
  uint8_t reserved252[4];
  Handle audioData2;              // 256
  uint8_t reserved260[4];
  Handle generatorSettings;       // 264
  uint8_t reserved268[4];
  Handle generatorState;          // 272
  uint8_t reserved276[108];       // 276
};

#pragma pack(pop)

static_assert(sizeof(Section) == kSectionHeaderSize);
static_assert(offsetof(Section, undoPosition) == 2);
static_assert(offsetof(Section, recordTrack) == 6);
static_assert(offsetof(Section, sectionLength) == 8);
static_assert(offsetof(Section, defaultTempo) == 12);
static_assert(offsetof(Section, lastBarLow) == 14);
static_assert(offsetof(Section, sectionFlags) == 17);
static_assert(offsetof(Section, mixerFocus) == 18);
static_assert(offsetof(Section, conductorBytesUsed) == 26);
static_assert(offsetof(Section, defaultClocksPerBeat) == 30);
static_assert(offsetof(Section, hasRecordTrack) == 33);
static_assert(offsetof(Section, subsectionCountdown) == 34);
static_assert(offsetof(Section, tempoScale) == 38);
static_assert(offsetof(Section, currentTrackIndex) == 44);
static_assert(offsetof(Section, playFlags) == 48);
static_assert(offsetof(Section, zoomStep) == 49);
static_assert(offsetof(Section, highestTick) == 50);
static_assert(offsetof(Section, smpteFormat) == 59);
static_assert(offsetof(Section, sectionNumber) == 60);
static_assert(offsetof(Section, name) == 63);
static_assert(offsetof(Section, editorPlacement) == 100);
static_assert(offsetof(Section, trackSelection) == 116);
static_assert(offsetof(Section, lengthSubframes) == 132);
static_assert(offsetof(Section, subsectionColour) == 136);
static_assert(offsetof(Section, selectionStart) == 142);
static_assert(offsetof(Section, reserved152) == 152);
static_assert(offsetof(Section, listColumns) == 154);
static_assert(offsetof(Section, reserved178) == 178);
static_assert(offsetof(Section, listRowSetting) == 182);
static_assert(offsetof(Section, reserved188) == 188);
static_assert(offsetof(Section, editorZoom) == 190);
static_assert(offsetof(Section, oldMixerFocus) == 195);
static_assert(offsetof(Section, movieSyncTrack) == 196);
static_assert(offsetof(Section, selectionSampleRate) == 198);
static_assert(offsetof(Section, viewStart) == 202);
static_assert(offsetof(Section, subsectionBaseTick) == 210);
static_assert(offsetof(Section, zoomExponent) == 219);
static_assert(offsetof(Section, locators) == 220);
static_assert(offsetof(Section, editorScroll) == 324);
static_assert(offsetof(Section, drumNameWidthLow) == 329);
static_assert(offsetof(Section, lastBarHigh) == 330);
static_assert(offsetof(Section, mixerFocusKind) == 332);
static_assert(offsetof(Section, drumNameWidthHigh) == 333);
static_assert(offsetof(Section, clocksPerQuarter) == 334);
static_assert(offsetof(Section, subsectionEndMarker) == 336);
static_assert(offsetof(Section, subsectionEndTick) == 344);
static_assert(offsetof(Section, playChainNext) == 348);
static_assert(offsetof(Section, conductorList) == 356);
static_assert(offsetof(Section, conductorPosition) == 364);
static_assert(offsetof(Section, markerList) == 372);
static_assert(offsetof(Section, editorTrackRows) == 380);
static_assert(offsetof(Section, secondEditorBlock) == 388);
static_assert(offsetof(Section, subsectionPlayNext) == 396);

static_assert(sizeof(Track) == kTrackRecordSize);
static_assert(offsetof(Track, number) == 3);
static_assert(offsetof(Track, editorPitchRange) == 12);
static_assert(offsetof(Track, playFlags) == 13);
static_assert(offsetof(Track, trackFlags) == 16);
static_assert(offsetof(Track, outputPort) == 17);
static_assert(offsetof(Track, playStartTick) == 18);
static_assert(offsetof(Track, eventBytes) == 22);
static_assert(offsetof(Track, name) == 26);
static_assert(offsetof(Track, deviceType) == 58);
static_assert(offsetof(Track, stateFlags) == 59);
static_assert(offsetof(Track, endTick) == 60);
static_assert(offsetof(Track, eventsResourceId) == 68);
static_assert(offsetof(Track, channel) == 70);
static_assert(offsetof(Track, pitchBend) == 72);
static_assert(offsetof(Track, outputCount) == 80);
static_assert(offsetof(Track, outputs) == 84);
static_assert(offsetof(Track, transpose) == 104);
static_assert(offsetof(Track, listProgram) == 106);
static_assert(offsetof(Track, arpeggiator) == 107);
static_assert(offsetof(Track, playbackQuantum) == 108);
static_assert(offsetof(Track, velocityOffset) == 110);
static_assert(offsetof(Track, lastChannel) == 116);
static_assert(offsetof(Track, kind) == 120);
static_assert(offsetof(Track, bankNumber) == 122);
static_assert(offsetof(Track, colour) == 124);
static_assert(offsetof(Track, audioDeviceType) == 136);
static_assert(offsetof(Track, audioPort) == 137);
static_assert(offsetof(Track, group) == 138);
static_assert(offsetof(Track, audioFileRef) == 144);
static_assert(offsetof(Track, editorValue148) == 148);
static_assert(offsetof(Track, inputPortName) == 152);
static_assert(offsetof(Track, generatorKind) == 168);
static_assert(offsetof(Track, keptSettings) == 171);
static_assert(offsetof(Track, previousLaneKind) == 174);
static_assert(offsetof(Track, bendRange) == 175);
static_assert(offsetof(Track, playPosition) == 176);
static_assert(offsetof(Track, keptSettingValue) == 184);
static_assert(offsetof(Track, playPointer) == 192);
static_assert(offsetof(Track, playPointer2) == 200);
static_assert(offsetof(Track, chaseState) == 208);
static_assert(offsetof(Track, eventList) == 216);
static_assert(offsetof(Track, loopRecord) == 224);
static_assert(offsetof(Track, audioData) == 232);
static_assert(offsetof(Track, drumSet) == 240);
static_assert(offsetof(Track, eventSummary) == 248);
static_assert(offsetof(Track, audioData2) == 256);
static_assert(offsetof(Track, generatorSettings) == 264);
static_assert(offsetof(Track, generatorState) == 272);

// Run-time pointers sit in 8-byte slots that are not 8-byte aligned.
inline void* LoadRunTimePointer(const uint8_t (&slot)[8]) {
  void* p;
  std::memcpy(&p, slot, sizeof p);
  return p;
}
inline void StoreRunTimePointer(uint8_t (&slot)[8], const void* p) {
  std::memcpy(slot, &p, sizeof p);
}

// The first track record of a section block, and the track after t.
inline Track* SectionFirstTrack(Section* s) {
  return reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(s) + kSectionHeaderSize);
}
inline Track* NextTrackRecord(Track* t) {
  return reinterpret_cast<Track*>(reinterpret_cast<uint8_t*>(t) + t->recordSize);
}
// Entry i of the subsection references that follow the fixed track bytes.
inline SubsectionRefEntry* TrackSubsectionRef(Track* t, int32_t i) {
  return reinterpret_cast<SubsectionRefEntry*>(reinterpret_cast<uint8_t*>(t) + kTrackRecordSize) + i;
}
