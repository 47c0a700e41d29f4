// Track names: 32 bytes padded with blanks in the record, shown without the
// padding; a blank name shows the default name.
#include "model/track_names.h"

#include <algorithm>
#include <cstring>

#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/resources.h"

namespace {
constexpr int16_t kDefaultNameResource = 129;
constexpr auto kUntitled = PStringLiteral("Untitled");

int32_t NameLength(const Track* t) {
  // Scans back from the end, so blanks inside a name count: "Bass 1" with 26 blanks after it gives
  // 6, and an all-blank field gives 0.
  int32_t n = kTrackNameLength;
  while (n > 0 && t->name[n - 1] == ' ') --n;
  return n;
}
}  // namespace

// The result lives in gPascalScratch2, which GetTrackNamePString fills too, so a caller must copy
// a name it wants to keep past the next call of either.
StringPtr GetDefaultName() {
  const Handle h = TbStringHandleGet(kDefaultNameResource);
  const auto* text = h ? static_cast<const uint8_t*>(TbHandleDeref(h)) : nullptr;
  // The length byte takes one byte of the block itself, so the text fits only when its length is
  // below the block size: length 8 needs at least 9 bytes. The size is tested before that byte is
  // read.
  if (text != nullptr && TbHandleSize(h) > 0 && text[0] < TbHandleSize(h)) {
    CopyPascalString(text, gPascalScratch2);
  } else {
    CopyPascalString(kUntitled, gPascalScratch2);
  }
  return gPascalScratch2;
}

ConstStringPtr NameOrDefault(ConstStringPtr name) {
  return (name != nullptr && name[0] != 0) ? name : GetDefaultName();
}

int32_t GetTrackNameLength() { return NameLength(gCurrentTrack); }

bool TrackNameIsDefault() { return IsDefaultTrackName(gCurrentTrack); }

bool IsDefaultTrackName(const Track* track) {
  const int32_t n = NameLength(track);
  if (n == 0) return true;
  const ConstStringPtr fallback = GetDefaultName();
  return fallback[0] == n && std::memcmp(fallback + 1, track->name, size_t(n)) == 0;
}

StringPtr GetTrackNamePString() {
  const int32_t n = GetTrackNameLength();
  if (n == 0) return GetDefaultName();
  gPascalScratch2[0] = uint8_t(n);
  std::memcpy(gPascalScratch2 + 1, gCurrentTrack->name, size_t(n));
  return gPascalScratch2;
}

void SetTrackName(Track* track, ConstStringPtr name) {
  uint8_t padded[kTrackNameLength];
  std::memset(padded, ' ', sizeof padded);
  // A name longer than the field is cut to its first 32 bytes, a shorter one keeps blanks behind
  // it, and null leaves the field all blank.
  if (name != nullptr) std::memcpy(padded, name + 1, std::min<size_t>(name[0], kTrackNameLength));
  std::memcpy(track->name, padded, sizeof padded);
  if (!UndoHoldsSongData()) gWindows.InvalidateTracksWindow();
}

void SetTrackNameFromSpec(Track* track, const FileSpec* spec) {
  // A spec holds the whole path: the track takes the file's own name.
  SetTrackName(track, CStringToPascal(SpecFileName(spec).c_str()));
}

void SetCurrentTrackName(ConstStringPtr name) {
  if (HasCurrentTrack()) SetTrackName(gCurrentTrack, name);
}

void SetCurrentTrackNameFromSpec(const FileSpec* spec) {
  if (HasCurrentTrack()) SetTrackNameFromSpec(gCurrentTrack, spec);
}

// Needs a current track, as there is no check here. The old handle is overwritten without being
// disposed. A blank name is replaced by the default text in the record itself, not just for
// display.
void AttachEventList(Handle list) {
  gCurrentTrack->eventList = list;
  if (NameLength(gCurrentTrack) == 0) SetTrackName(gCurrentTrack, GetDefaultName());
  gWindows.InvalidateTracksWindow();
}
