// A record read from a file is taken whole or not at all: it is checked
// for its size and converted in a copy, so a short or damaged block never
// reaches the live layout.
#include "docs/window_layout.h"

#include <cstring>
#include <vector>

#include "docs/file_stream.h"
#include "docs/preferences_resources.h"
#include "model/document_header.h"
#include "platform/bytes.h"
#include "platform/memory.h"

// Keeps the live window layout and the editor track slots in two global handles, and moves them to
// and from streams and the preferences resource. Writing and reading both go through a byte copy
// of the record, whose slots word tells whether a second block follows. Reading brings older
// records to the current form and replaces the globals only once both blocks are in hand. The
// preferences functions use a separate 616-byte record, built from the live layout and later
// consulted for its colour scheme.
Handle gWindowLayout = 0;
Handle gEditorTrackSlots = 0;

namespace {

constexpr int32_t kRectangleSize = 8;
// 256 words are 512 bytes: 63 rectangles of 8 bytes (504) and the 8-byte frame rectangle. The
// depths that follow are single bytes and need no swap.
constexpr int32_t kSwappedWords = 256;  // the rectangles and frame as i16
constexpr int32_t kLayoutWord594 = 594;
constexpr int32_t kOldFirstSlots = 16;
constexpr int32_t kOldMovedRectangles = 11;

// Swapping is its own inverse, so reader and writer share this. The slots word is left alone, as
// the reader only tests it for nonzero.
void SwapWindowLayoutRecord(uint8_t* record) {
  for (int32_t i = 0; i < kSwappedWords; ++i) SwapField16(record, size_t(i) * 2);
  SwapField32(record, kLayoutVisibility);
  SwapField32(record, kLayoutVisibility + 4);
  SwapField16(record, kLayoutRowHeight);
  SwapField16(record, kLayoutWord594);
}

std::vector<uint8_t> BytesOf(Handle block) {
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(block));
  return std::vector<uint8_t>(bytes, bytes + TbHandleSize(block));
}

// Files before 881 kept the rectangles of the first eleven kinds in reverse.
void ReverseOldRectangles(uint8_t* record) {
  // Sixteen slots are copied and cleared but eleven are put back: slot 0 goes to 11 and slot 10 to
  // 1, while slots 0 and 12 to 15 end up zero.
  uint8_t old[kOldFirstSlots * kRectangleSize];
  std::memcpy(old, record, sizeof old);
  std::memset(record, 0, sizeof old);
  for (int32_t k = 0; k < kOldMovedRectangles; ++k)
    std::memcpy(record + (kOldMovedRectangles - k) * kRectangleSize, old + k * kRectangleSize, kRectangleSize);
}

// Files before 1072 had no rectangle for window kind 1.
void ShiftRectanglesUp(uint8_t* record) {
  // Source and target overlap, hence memmove. The last rectangle drops out, and the move ends at
  // byte 504, just short of the frame rectangle.
  std::memmove(record + kRectangleSize, record, (kLayoutRectangleCount - 1) * kRectangleSize);
  std::memset(record, 0, kRectangleSize);
  StoreField<uint32_t>(record, kLayoutVisibility, LoadField<uint32_t>(record, kLayoutVisibility) >> 1);
}

}  // namespace

OSErr EnsureWindowLayout() {
  if (gWindowLayout != 0) return noErr;
  gWindowLayout = TbHandleNewZeroed(kWindowLayoutSize);
  return gWindowLayout == 0 ? kErrMemFull : noErr;
}

OSErr WriteWindowLayoutBlock(bool convert) {
  if (OSErr status = EnsureWindowLayout(); status != noErr) return status;
  std::vector<uint8_t> record = BytesOf(gWindowLayout);
  record.resize(kWindowLayoutSize);
  // Set in the copy only. It must agree with the second write below, because the reader looks for
  // a slots block exactly when this word is nonzero.
  StoreField<uint32_t>(record.data(), kLayoutSlotsWord, gEditorTrackSlots != 0 ? 1 : 0);
  if (convert) SwapWindowLayoutRecord(record.data());
  Handle copy = 0;
  if (OSErr status = TbHandleFromBytes(record.data(), &copy, kWindowLayoutSize); status != noErr) return status;
  // The status is not tested here; gFileError, returned at the end, carries a failure of either
  // write.
  WriteHandleBlock(copy);
  TbHandleDispose(copy);
  if (gEditorTrackSlots != 0) WriteHandleBlock(gEditorTrackSlots);
  return gFileError;
}

OSErr ReadWindowLayoutBlock(const LayoutReadOptions& options, int16_t frameRect[4], int16_t* showCommand) {
  (void)options.fromPreferences;
  DocumentBlockSlot slot{1, 0};
  // An absent block returns noErr with frameRect and showCommand untouched, so callers must give
  // them values beforehand.
  if (OSErr status = ReadHandleBlock(&slot, false); status != noErr || slot.presence == 0) return status;
  std::vector<uint8_t> record = BytesOf(slot.presence);
  TbHandleDispose(slot.presence);
  const int32_t size = int32_t(record.size());
  const bool old = size == kOldWindowLayoutSize;
  if (size != kWindowLayoutSize && !(old && options.before1408)) return kErrRecordBadSize;
  record.resize(kWindowLayoutSize, 0);
  // The 600-byte form has its slots word at 584. It moves to 600, inside the 8 zero bytes just
  // added, so the code below has one place to look.
  if (old) {
    std::memcpy(record.data() + kLayoutSlotsWord, record.data() + kLayoutOldSlotsWord, 4);
    std::memset(record.data() + kLayoutOldSlotsWord, 0, 4);
  }
  // The order matters: the visibility shift needs memory order, and with both flags set rectangle
  // 0 goes to 11 and then to 12. Shifting first would put it at 10.
  if (options.convert) SwapWindowLayoutRecord(record.data());
  if (options.before881) ReverseOldRectangles(record.data());
  if (options.before1072) ShiftRectanglesUp(record.data());
  // The slots are read before any global changes, so a failure here leaves the old layout and
  // slots in place.
  Handle slots = 0;
  if (LoadField<uint32_t>(record.data(), kLayoutSlotsWord) != 0) {
    DocumentBlockSlot slotsSlot{1, 0};
    if (OSErr status = ReadHandleBlock(&slotsSlot, false); status != noErr) return status;
    slots = slotsSlot.presence;
    if (slots != 0 && TbHandleSize(slots) != kEditorTrackSlotsSize) {
      TbHandleDispose(slots);
      return kErrRecordBadSize;
    }
  }
  Handle live = 0;
  if (OSErr status = TbHandleFromBytes(record.data(), &live, kWindowLayoutSize); status != noErr) {
    if (slots != 0) TbHandleDispose(slots);
    return status;
  }
  if (gWindowLayout != 0) TbHandleDispose(gWindowLayout);
  gWindowLayout = live;
  // A record without a slots block leaves the current editor track slots as they are.
  if (slots != 0) {
    if (gEditorTrackSlots != 0) TbHandleDispose(gEditorTrackSlots);
    gEditorTrackSlots = slots;
  }
  for (int32_t i = 0; i < 4; ++i) frameRect[i] = LoadField<int16_t>(record.data(), size_t(kLayoutFrameRect + i * 2));
  *showCommand = record[kLayoutShowCommand];
  return noErr;
}

OSErr BuildWindowPlacements(uint16_t colourScheme, const uint8_t listColumns[24]) {
  constexpr int32_t kKinds = 24;
  if (OSErr status = EnsureWindowLayout(); status != noErr) return status;
  const std::vector<uint8_t> layout = BytesOf(gWindowLayout);
  // Starts as zeros, so fields not stored below, such as those at 6 and 582, are saved as 0.
  // Values stay in memory order.
  std::vector<uint8_t> record(kWindowPlacementsSize, 0);
  uint8_t* r = record.data();
  StoreField<uint32_t>(r, 0, 4);
  StoreField<uint16_t>(r, 4, kKinds);
  StoreField<uint32_t>(r, 8, LoadField<uint32_t>(layout.data(), kLayoutVisibility));
  std::memcpy(r + 16, layout.data() + kLayoutDepths, kKinds);
  r[79] = layout[kLayoutShowCommand];
  // Only the first 24 of the 63 rectangles are kept; they fill bytes 80 to 271.
  std::memcpy(r + 80, layout.data() + kLayoutRectangles, kKinds * kRectangleSize);
  StoreField<uint16_t>(r, 576, colourScheme);
  StoreField<uint16_t>(r, 578, LoadField<uint16_t>(layout.data(), kLayoutRowHeight));
  std::memcpy(r + 584, layout.data() + kLayoutFrameRect, kRectangleSize);
  std::memcpy(r + 592, listColumns, kKinds);
  // A Pascal string: the length byte 7, then the seven letters.
  static const uint8_t kName[] = "\x07Windows";
  return SaveBmidRecord(kWindowPlacementsId, r, kWindowPlacementsSize, kName);
}

uint16_t RememberedColourScheme(uint16_t streamVersion) {
  constexpr uint16_t kSchemeRememberedSince = 913;
  constexpr int32_t kSchemeOffset = 576;
  // A version of 0, meaning no preferences stream, also ends here, without loading the record.
  if (streamVersion < kSchemeRememberedSince) return kDefaultColourScheme;
  const Handle record = LoadBmidRecord(kWindowPlacementsId);
  if (record == 0) return kDefaultColourScheme;
  uint16_t scheme = kDefaultColourScheme;
  // The two bytes at 576 need a record of at least 578 bytes; a shorter one keeps the default.
  if (TbHandleSize(record) >= kSchemeOffset + 2)
    scheme = LoadField<uint16_t>(TbHandleDeref(record), kSchemeOffset);
  TbHandleDispose(record);
  return scheme;
}
