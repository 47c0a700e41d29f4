// Byte order of section blocks, track records and the section's lists.
#include "docs/section_records.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "model/conductor_event.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/record_fields.h"
#include "platform/status.h"

namespace {
// Turns the 16-bit fields at the given byte offsets from `base`. Swapping is its own inverse, so
// the same call serves reading and writing, and an offset listed twice would come out unchanged.
void Swap16At(void* base, std::initializer_list<int32_t> offsets) {
  for (int32_t offset : offsets) SwapField16(base, size_t(offset));
}
// The 32-bit counterpart of Swap16At. The width must match the field: two 16-bit swaps over a
// 32-bit field would leave its halves in the wrong order.
void Swap32At(void* base, std::initializer_list<int32_t> offsets) {
  for (int32_t offset : offsets) SwapField32(base, size_t(offset));
}

// One row per field of the section header, giving its place, width and the order it has in the
// file. Single bytes and text have no order to turn and are kBytes; kAsHeld sets apart fields that
// are not given the file's big-endian order. Reserved stretches have rows too, and they differ:
// reserved152, reserved178 and reserved188 are big-endian, the others plain bytes. The locators
// are an array of structures, so each of their members has one row that covers every element. A
// field whose type changes in Section needs its row checked here, since a wrong order changes the
// file format.
constexpr RecordField kSectionHeaderFields[] = {
    RECORD_FIELD(Section, trackCount, kBigEndian),
    // Only the first half of the undo position word is a number on disk.
    {offsetof(Section, undoPosition), 2, 1, 2, FileOrder::kBigEndian},
    {offsetof(Section, undoPosition) + 2, 2, 1, 2, FileOrder::kZero},
    RECORD_FIELD(Section, recordTrack, kBytes),
    RECORD_FIELD(Section, soloCount, kBytes),
    RECORD_FIELD(Section, sectionLength, kBigEndian),
    RECORD_FIELD(Section, defaultTempo, kBigEndian),
    RECORD_FIELD(Section, lastBarLow, kBigEndian),
    RECORD_FIELD(Section, defaultKey, kBytes),
    RECORD_FIELD(Section, sectionFlags, kBytes),
    RECORD_FIELD(Section, mixerFocus, kAsHeld),
    RECORD_FIELD(Section, reserved22, kBytes),
    RECORD_FIELD(Section, conductorBytesUsed, kBigEndian),
    RECORD_FIELD(Section, defaultClocksPerBeat, kBigEndian),
    RECORD_FIELD(Section, defaultBeatsPerBar, kBytes),
    RECORD_FIELD(Section, hasRecordTrack, kBytes),
    RECORD_FIELD(Section, subsectionCountdown, kBigEndian),
    RECORD_FIELD(Section, tempoScale, kBigEndian),
    RECORD_FIELD(Section, reserved40, kBytes),
    RECORD_FIELD(Section, currentTrackIndex, kBigEndian),
    RECORD_FIELD(Section, lastSelectedTrack, kBytes),
    RECORD_FIELD(Section, undoByte, kBytes),
    RECORD_FIELD(Section, playFlags, kBytes),
    RECORD_FIELD(Section, zoomStep, kBytes),
    RECORD_FIELD(Section, highestTick, kBigEndian),
    RECORD_FIELD(Section, smpteOffset, kBytes),
    RECORD_FIELD(Section, smpteFormat, kBytes),
    RECORD_FIELD(Section, sectionNumber, kBigEndian),
    RECORD_FIELD(Section, reserved62, kBytes),
    RECORD_FIELD(Section, name, kBytes),
    RECORD_FIELD(Section, oldVersionSlot, kAsHeld),
    RECORD_FIELD(Section, editorPlacement, kBigEndian),
    RECORD_FIELD(Section, trackSelection, kBytes),
    RECORD_FIELD(Section, lengthSubframes, kBigEndian),
    RECORD_FIELD(Section, subsectionColour, kBigEndian),
    RECORD_FIELD(Section, selectionStart, kBigEndian),
    RECORD_FIELD(Section, selectionEnd, kBigEndian),
    RECORD_FIELD(Section, reserved150, kBytes),
    RECORD_FIELD(Section, reserved152, kBigEndian),
    RECORD_FIELD(Section, listColumns, kBigEndian),
    RECORD_FIELD(Section, reserved178, kBigEndian),
    RECORD_FIELD(Section, listRowSetting, kBigEndian),
    RECORD_FIELD(Section, listFont, kBigEndian),
    RECORD_FIELD(Section, listLineHeight, kBigEndian),
    RECORD_FIELD(Section, reserved188, kBigEndian),
    RECORD_FIELD(Section, editorZoom, kBigEndian),
    RECORD_FIELD(Section, reserved194, kBytes),
    RECORD_FIELD(Section, oldMixerFocus, kBytes),
    RECORD_FIELD(Section, movieSyncTrack, kBytes),
    RECORD_FIELD(Section, playbackState, kBytes),
    RECORD_FIELD(Section, selectionSampleRate, kBigEndian),
    RECORD_FIELD(Section, viewStart, kBigEndian),
    RECORD_FIELD(Section, viewEnd, kBigEndian),
    RECORD_FIELD(Section, subsectionBaseTick, kAsHeld),
    RECORD_FIELD(Section, sharedPosition, kAsHeld),
    RECORD_FIELD(Section, audioEngineByte, kBytes),
    RECORD_FIELD(Section, zoomExponent, kBytes),
    RECORD_FIELD_OF_EACH(Section, locators, tick, kBigEndian),
    RECORD_FIELD_OF_EACH(Section, locators, sampleLow, kBigEndian),
    RECORD_FIELD_OF_EACH(Section, locators, sampleRate, kBigEndian),
    RECORD_FIELD(Section, reserved316, kBytes),
    RECORD_FIELD(Section, editorScroll, kBigEndian),
    RECORD_FIELD(Section, reserved328, kBytes),
    RECORD_FIELD(Section, drumNameWidthLow, kBytes),
    RECORD_FIELD(Section, lastBarHigh, kBigEndian),
    RECORD_FIELD(Section, mixerFocusKind, kBytes),
    RECORD_FIELD(Section, drumNameWidthHigh, kBytes),
    RECORD_FIELD(Section, clocksPerQuarter, kBigEndian),
    RECORD_FIELD(Section, subsectionEndMarker, kAsHeld),
    RECORD_FIELD(Section, subsectionEndTick, kAsHeld),
    RECORD_FIELD(Section, playChainNext, kAsHeld),
    RECORD_FIELD(Section, conductorList, kAsHeld),
    RECORD_FIELD(Section, reserved360, kBytes),
    RECORD_FIELD(Section, conductorPosition, kAsHeld),
    RECORD_FIELD(Section, markerList, kAsHeld),
    RECORD_FIELD(Section, reserved376, kBytes),
    RECORD_FIELD(Section, editorTrackRows, kAsHeld),
    RECORD_FIELD(Section, reserved384, kBytes),
    RECORD_FIELD(Section, secondEditorBlock, kAsHeld),
    RECORD_FIELD(Section, reserved392, kBytes),
    RECORD_FIELD(Section, subsectionPlayNext, kAsHeld),
};

// The same kind of table for a track record. The size word has an order of its own, kSizeWord,
// because SwapTrackSizeWords turns it in a walk over the whole block; treating it as an ordinary
// big-endian field as well would turn it twice and so undo the change. The play positions, lists
// and generator blocks are kAsHeld, while eventBytes, eventsResourceId and endTick are numbers in
// file order.
constexpr RecordField kTrackFields[] = {
    RECORD_FIELD(Track, recordSize, kSizeWord),
    RECORD_FIELD(Track, subsectionRefCount, kBytes),
    RECORD_FIELD(Track, number, kBytes),
    RECORD_FIELD(Track, runTime, kAsHeld),
    RECORD_FIELD(Track, editorPitchRange, kBytes),
    RECORD_FIELD(Track, playFlags, kBytes),
    RECORD_FIELD(Track, oldVersionValue, kBigEndian),
    RECORD_FIELD(Track, trackFlags, kBytes),
    RECORD_FIELD(Track, outputPort, kBytes),
    RECORD_FIELD(Track, playStartTick, kAsHeld),
    RECORD_FIELD(Track, eventBytes, kBigEndian),
    RECORD_FIELD(Track, name, kBytes),
    RECORD_FIELD(Track, deviceType, kBytes),
    RECORD_FIELD(Track, stateFlags, kBytes),
    RECORD_FIELD(Track, endTick, kBigEndian),
    RECORD_FIELD(Track, reserved64, kBytes),
    RECORD_FIELD(Track, eventsResourceId, kBigEndian),
    RECORD_FIELD(Track, channel, kBytes),
    RECORD_FIELD(Track, program, kBytes),
    RECORD_FIELD(Track, pitchBend, kAsHeld),
    RECORD_FIELD(Track, reserved76, kBytes),
    RECORD_FIELD(Track, outputCount, kBytes),
    RECORD_FIELD(Track, laneKind, kBytes),
    RECORD_FIELD(Track, programNamesCode, kBigEndian),
    RECORD_FIELD(Track, outputs, kBigEndian),
    RECORD_FIELD(Track, reserved100, kBytes),
    RECORD_FIELD(Track, transpose, kBigEndian),
    RECORD_FIELD(Track, listProgram, kBytes),
    RECORD_FIELD(Track, arpeggiator, kBytes),
    RECORD_FIELD(Track, playbackQuantum, kBigEndian),
    RECORD_FIELD(Track, velocityOffset, kBigEndian),
    RECORD_FIELD(Track, reserved112, kBytes),
    RECORD_FIELD(Track, lastChannel, kBytes),
    RECORD_FIELD(Track, inputPairPlus1, kBytes),
    RECORD_FIELD(Track, reserved118, kBytes),
    RECORD_FIELD(Track, kind, kBytes),
    RECORD_FIELD(Track, audioFlags, kBytes),
    RECORD_FIELD(Track, bankNumber, kBigEndian),
    RECORD_FIELD(Track, colour, kBytes),
    RECORD_FIELD(Track, generatorValue128, kAsHeld),
    RECORD_FIELD(Track, generatorValue132, kAsHeld),
    RECORD_FIELD(Track, audioDeviceType, kBytes),
    RECORD_FIELD(Track, audioPort, kBytes),
    RECORD_FIELD(Track, group, kBytes),
    RECORD_FIELD(Track, inputIndex, kBytes),
    RECORD_FIELD(Track, reserved140, kAsHeld),
    RECORD_FIELD(Track, audioFileRef, kBigEndian),
    RECORD_FIELD(Track, editorValue148, kBigEndian),
    RECORD_FIELD(Track, mixerValue150, kBigEndian),
    RECORD_FIELD(Track, inputPortName, kBytes),
    RECORD_FIELD(Track, generatorKind, kBytes),
    RECORD_FIELD(Track, reserved169, kBytes),
    RECORD_FIELD(Track, mixerValue170, kBytes),
    RECORD_FIELD(Track, keptSettings, kBytes),
    RECORD_FIELD(Track, mixerValue173, kBytes),
    RECORD_FIELD(Track, previousLaneKind, kBytes),
    RECORD_FIELD(Track, bendRange, kBytes),
    RECORD_FIELD(Track, playPosition, kAsHeld),
    RECORD_FIELD(Track, keptSettingValue, kAsHeld),
    RECORD_FIELD(Track, playPointer, kAsHeld),
    RECORD_FIELD(Track, playPointer2, kAsHeld),
    RECORD_FIELD(Track, chaseState, kAsHeld),
    RECORD_FIELD(Track, eventList, kAsHeld),
    RECORD_FIELD(Track, reserved220, kBytes),
    RECORD_FIELD(Track, loopRecord, kAsHeld),
    RECORD_FIELD(Track, reserved228, kBytes),
    RECORD_FIELD(Track, audioData, kAsHeld),
    RECORD_FIELD(Track, reserved236, kBytes),
    RECORD_FIELD(Track, drumSet, kAsHeld),
    RECORD_FIELD(Track, reserved244, kBytes),
    RECORD_FIELD(Track, eventSummary, kAsHeld),
    RECORD_FIELD(Track, reserved252, kBytes),
    RECORD_FIELD(Track, audioData2, kAsHeld),
    RECORD_FIELD(Track, reserved260, kBytes),
    RECORD_FIELD(Track, generatorSettings, kAsHeld),
    RECORD_FIELD(Track, reserved268, kBytes),
    RECORD_FIELD(Track, generatorState, kAsHeld),
    RECORD_FIELD(Track, reserved276, kBytes),
};

// The layout for conductor events other than key signatures: `value` is one number here and is
// turned as a whole.
constexpr RecordField kConductorEventFields[] = {
    RECORD_FIELD(ConductorEvent, type, kBytes),
    RECORD_FIELD(ConductorEvent, flags, kBytes),
    RECORD_FIELD(ConductorEvent, time, kBigEndian),
    RECORD_FIELD(ConductorEvent, value, kBigEndian),
    RECORD_FIELD(ConductorEvent, clocksPerBar, kBigEndian),
};
// A key signature has two separate bytes, key and reserved7, between time and clocksPerBar, where
// other events have `value`. Turned with the other table, the key would change places with the
// reserved byte, which is why SwapConductorList looks at the type first.
constexpr RecordField kKeySignatureEventFields[] = {
    RECORD_FIELD(KeySignatureEvent, type, kBytes),
    RECORD_FIELD(KeySignatureEvent, flags, kBytes),
    RECORD_FIELD(KeySignatureEvent, time, kBigEndian),
    RECORD_FIELD(KeySignatureEvent, key, kBytes),
    RECORD_FIELD(KeySignatureEvent, reserved7, kBytes),
    RECORD_FIELD(KeySignatureEvent, clocksPerBar, kBigEndian),
};
}  // namespace

// Each layout joins a field table to the size of its structure, so the tables above take effect
// only through these four objects.
const RecordLayout kConductorEventLayout = LayoutOf(kConductorEventFields, sizeof(ConductorEvent));
const RecordLayout kKeySignatureEventLayout = LayoutOf(kKeySignatureEventFields, sizeof(KeySignatureEvent));
const RecordLayout kSectionHeaderLayout = LayoutOf(kSectionHeaderFields, sizeof(Section));
const RecordLayout kTrackLayout = LayoutOf(kTrackFields, sizeof(Track));

// The header must be a whole Section in memory. There is no direction argument, as the same swap
// leads to the file's order and back; the low half of the undo position has no number in the file,
// so that half is not carried over.
void SwapSectionHeader(void* header) { SwapRecordFields(header, kSectionHeaderLayout); }

// Turns the size word of `count` track records that lie one after another from offset `first`.
// Each size leads to the next record, so the words must be read in the order they have now: host
// order when writing (`toFile`), file order when reading. The rest of each record is left to
// SwapTrackFields. A count of 0 succeeds and changes nothing.
OSErr SwapTrackSizeWords(uint8_t* block, int32_t blockSize, int32_t first, int32_t count, bool toFile) {
  constexpr int32_t kSmallestRecord = 4;  // the size word and the reference count
  // The first pass only checks and the second one swaps, so a block with a bad size is refused
  // before a single word has changed. With records of 280 bytes at 400 and 680 in a block of 900,
  // the second would end at 960, and the first pass returns the error with both words as they
  // were.
  for (int32_t pass = 0; pass < 2; ++pass) {
    // 64 bits wide, so adding sizes cannot overflow before the comparison with the block's size.
    int64_t at = first;
    for (int32_t i = 0; i < count; ++i) {
      // The size word itself must lie inside the block before it may be read.
      if (at + kSmallestRecord > blockSize) return kErrRecordBadSize;
      const size_t word = size_t(at) + offsetof(Track, recordSize);
      uint16_t raw = LoadField<uint16_t>(block, word);
      // When reading, a size of 280 (0x0118) arrives as 0x1801 and is swapped back to 0x0118
      // before use. The cast to a signed 16-bit number makes words from 0x8000 up negative, so the
      // check below refuses them and the largest size accepted is 32767.
      const int32_t size = int16_t(toFile ? raw : Swap16(raw));
      // The lower bound also refuses 0, with which the walk would stay on the same record. A
      // record may end exactly at the end of the block.
      if (size < kSmallestRecord || at + size > blockSize) return kErrRecordBadSize;
      // `size` was taken from the word before this swap, so the step to the next record is right
      // in both directions.
      if (pass == 1) SwapField16(block, word);
      at += size;
    }
  }
  return noErr;
}

// Works on the full Track structure, whatever the record's own size word says. SwapTrackSizeWords
// accepts records as short as 4 bytes, so the caller must make sure that a whole Track is there.
void SwapTrackFields(void* track) { SwapRecordFields(track, kTrackLayout); }

// Turns a list of conductor events in place; `bytes` is the length in use, not a count of events.
// The events all have the same size, so the walk needs nothing from their contents and works in
// either direction.
void SwapConductorList(void* list, int32_t bytes) {
  auto* p = static_cast<uint8_t*>(list);
  // Only whole events are turned: a remainder shorter than one event stays as it is, and a length
  // of 0 does nothing.
  for (int32_t at = 0; at + kConductorEventSize <= bytes; at += kConductorEventSize) {
    uint8_t* e = p + at;
    // The type is a single byte and reads the same in both orders, so the layout can be chosen
    // before the event is turned, when reading as well as when writing.
    const bool key = e[offsetof(ConductorEvent, type)] == kConductorKeySignature;
    SwapRecordFields(e, key ? kKeySignatureEventLayout : kConductorEventLayout);
  }
}

// Turns the editor's track slots in place, at most kEditorTrackSlotCount of them, even if the
// block is larger.
void SwapEditorTrackSlots(void* slots, int32_t size) {
  auto* p = static_cast<uint8_t*>(slots);
  // The test uses the end of slot i, so a block that was cut short has its whole slots turned and
  // a partial last slot left alone.
  for (int32_t i = 0; i < kEditorTrackSlotCount && (i + 1) * kEditorTrackSlotSize <= size; ++i) {
    uint8_t* slot = p + i * kEditorTrackSlotSize;
    // Three calls cover the multi-byte fields of a slot: 16 bits at 0, 16, 20 and 22, and 32 bits
    // at 8. The other bytes keep their order, so a new wide field in the slot must be added to
    // these lists.
    Swap16At(slot, {0});
    Swap32At(slot, {8});
    Swap16At(slot, {16, 20, 22});
  }
}
