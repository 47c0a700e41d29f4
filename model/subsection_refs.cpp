// Subsection references of the current track and selecting their sections.
#include "model/subsection_refs.h"

#include "model/current_state.h"
#include "model/section_lifecycle.h"
#include "platform/memory.h"

int32_t gSubsectionRefTrackNumber = 0;
// Points into the track's record and is no copy, so it holds only while that record stays in
// place.
SubsectionRefEntry* gCurrentSubsectionRefEntry = nullptr;
// Nonzero makes SelectSubsectionRef go on from a subsection to the section found under its number.
uint8_t gFollowSectionLinks = 0;
uint8_t gSubsectionLinkState = 0;

namespace {
constexpr uint8_t kLinkMissing = 0x02;

// Entry i when it lies inside the current track's record.
SubsectionRefEntry* RefEntry(int32_t i) {
  Track* t = gCurrentTrack;
  if (i < 0 || i >= t->subsectionRefCount) return nullptr;
  // The count alone is not trusted: the whole entry must also end within the record. With 8-byte
  // entries, entry 2 needs 24 bytes after the fixed part.
  if (kTrackRecordSize + (i + 1) * kSubsectionRefSize > t->recordSize) return nullptr;
  return TrackSubsectionRef(t, i);
}
}  // namespace

// On a bad index it returns 0 and leaves the remembered reference, track number and entry
// unchanged.
Handle GetSubsectionRef(int32_t i) {
  SubsectionRefEntry* entry = RefEntry(i);
  if (entry == nullptr) return 0;
  gCurrentSubsectionRef = i;
  gSubsectionRefTrackNumber = gCurrentTrack->number;
  gCurrentSubsectionRefEntry = entry;
  return entry->section;
}

Handle SubsectionEventHandle(Track* track, const SubsectionEvent* e) {
  // The word counts in steps of 4 per reference, so 8 gives index 2.
  const int32_t index = e->referenceWord / 4;
  if (track == nullptr || index >= track->subsectionRefCount) return 0;
  return TrackSubsectionRef(track, index)->section;
}

const Section* SubsectionEventSection(Track* track, const SubsectionEvent* e) {
  const Handle block = SubsectionEventHandle(track, e);
  if (block == 0 || TbHandleSize(block) < int32_t(kSectionHeaderSize)) return nullptr;
  return static_cast<const Section*>(TbHandleDeref(block));
}

uint8_t SelectSubsectionRef(int32_t i) {
  const Handle h = GetSubsectionRef(i);
  SetCurrentSection(h);
  // Set here too, because GetSubsectionRef stores the index only when the entry exists.
  gCurrentSubsectionRef = i;
  uint8_t subsection = 0;
  if (gCurrentSection != nullptr) {
    // Taken before a link is followed, so the result describes the referenced block and not the
    // section it leads to.
    subsection = gCurrentSection->sectionFlags & kSectionIsSubsection;
    if (gFollowSectionLinks && subsection) {
      int32_t slot = 0;
      const Handle linked = FindSectionByNumber(gCurrentSection->sectionNumber, &slot, false);
      if (linked) {
        SetCurrentSection(linked);
        gSubsectionLinkState &= uint8_t(~kLinkMissing);
      } else {
        gSubsectionLinkState |= kLinkMissing;
      }
    }
  }
  // Comes last, once the final current section is settled.
  RefreshCurrentTrack();
  return subsection;
}

// Empty or invalid handles are left out, so the result can be below subsectionRefCount and is no
// bound for indexes.
int32_t CountSubsectionRefs() {
  int32_t n = 0;
  for (int32_t i = 0; i < gCurrentTrack->subsectionRefCount; ++i) {
    const SubsectionRefEntry* entry = RefEntry(i);
    if (entry != nullptr && entry->section != 0 && TbHandleIsValid(entry->section)) ++n;
  }
  return n;
}
