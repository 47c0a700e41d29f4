// The names are kept as a whole list of 128 items at all times, so that a
// damaged record from the preferences can never make a lookup or an edit
// read past its block.
#include "midi/files/favourite_controllers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "docs/preferences_resources.h"
#include "midi/files/program_names.h"
#include "model/program_name_lists.h"
#include "platform/bytes.h"
#include "platform/memory.h"

Handle gDefaultControllerNames = 0;
uint8_t gDefaultFavoriteControllers[kFavoriteBytes] = {};

namespace {

// Length-prefixed names. The literals are split because a hexadecimal escape takes in every hex
// digit that follows: unsplit, \x04C would read as one character.
constexpr uint8_t kNamesRecordName[] = "\x04" "CNAM";
constexpr uint8_t kMarksRecordName[] = "\x04" "FAVC";

}  // namespace

// The result can point into the entries of gProgramNameList, so use it at once and do not keep it
// over a change to that list or to the track.
const uint8_t* CurrentFavoriteControllers() {
  GetTrackDestination();
  const int32_t entry = FindEntryByDevice(gProgramDestinationType, gProgramDestinationPort);
  return entry >= 0 ? ProgramEntries(gProgramNameList)[entry].favorites : gDefaultFavoriteControllers;
}

// Controller 74 is bit 2 of byte 9. Numbers outside 0..127 are no favourites, so they never lead
// to a read past the 16 bytes of marks.
bool IsFavoriteController(const uint8_t* marks, int32_t controller) {
  return controller >= 0 && controller < kControllerNameCount && ((marks[controller >> 3] >> (controller & 7)) & 1);
}

void SetFavoriteController(uint8_t* marks, int32_t controller, bool on) {
  if (controller < 0 || controller >= kControllerNameCount) return;
  const auto bit = uint8_t(1u << (controller & 7));
  marks[controller >> 3] = uint8_t(on ? marks[controller >> 3] | bit : marks[controller >> 3] & ~bit);
}

OSErr CopyControllerNames(Handle source, Handle* out) {
  *out = 0;
  std::vector<uint8_t> bytes(2);
  StoreField<uint16_t>(bytes.data(), 0, uint16_t(kControllerNameCount));
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  int32_t count = 0;
  if (source != 0 && TbHandleSize(source) >= 2) {
    at = static_cast<const uint8_t*>(TbHandleDeref(source));
    end = at + TbHandleSize(source);
    count = LoadField<uint16_t>(at, 0);
    at += 2;
  }
  for (int32_t i = 0; i < kControllerNameCount; ++i) {
    // An item counts only when its length byte and all its characters lie inside the block. Once
    // one fails, `at` stays where it is, so the rest come out empty too.
    const bool present = i < count && at < end && at + 1 + *at <= end;
    const uint8_t length = present ? std::min<uint8_t>(*at, kControllerNameLength) : 0;
    bytes.push_back(length);
    if (present) {
      bytes.insert(bytes.end(), at + 1, at + 1 + length);
      // Steps over the full stored length, not the cut one: a 60-character name gives 40
      // characters but moves on 61 bytes.
      at += 1 + *at;
    }
  }
  return TbHandleFromBytes(bytes.data(), out, int32_t(bytes.size()));
}

OSErr LoadDefaultControllerNames() {
  // The names handle stands for both records, so edited marks are not overwritten by a second
  // call.
  if (gDefaultControllerNames != 0) return noErr;
  const Handle stored = LoadBmidRecord(kControllerNamesId);
  const OSErr status = CopyControllerNames(stored, &gDefaultControllerNames);
  if (stored != 0) TbHandleDispose(stored);
  std::memset(gDefaultFavoriteControllers, 0, sizeof gDefaultFavoriteControllers);
  if (const Handle marks = LoadBmidRecord(kFavoriteControllersId); marks != 0) {
    if (TbHandleSize(marks) >= kFavoriteBytes)
      std::memcpy(gDefaultFavoriteControllers, TbHandleDeref(marks), kFavoriteBytes);
    TbHandleDispose(marks);
  }
  return status;
}

OSErr SaveDefaultControllerNames(bool namesChanged) {
  OSErr status = SaveBmidRecord(kFavoriteControllersId, gDefaultFavoriteControllers, kFavoriteBytes,
                                kMarksRecordName, !namesChanged);
  if (namesChanged && gDefaultControllerNames != 0) {
    // Tried even when the marks failed, so one failing record does not hold back the other.
    const OSErr names = SaveBmidRecord(kControllerNamesId, TbHandleDeref(gDefaultControllerNames),
                                       TbHandleSize(gDefaultControllerNames), kNamesRecordName);
    if (status == noErr) status = names;
  }
  return status;
}
