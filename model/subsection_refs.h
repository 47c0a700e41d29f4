// Subsection references of the current track: 8-byte entries after the fixed
// track bytes, each owning one section block.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "model/track_event.h"
#include "platform/types.h"

// The most subsection references a track holds.
constexpr int32_t kMostSubsectionRefs = 64;

extern int32_t gSubsectionRefTrackNumber;
extern SubsectionRefEntry* gCurrentSubsectionRefEntry;
extern uint8_t gFollowSectionLinks;
extern uint8_t gSubsectionLinkState;  // bit 1: the linked section was missing

Handle GetSubsectionRef(int32_t i);
// The handle of the section a subsection event of the track places; 0 when
// its reference lies beyond the track's references.
Handle SubsectionEventHandle(Track* track, const SubsectionEvent* e);
// The section block a subsection event of the track places; null when its
// reference lies beyond the track's references or holds no whole section.
const Section* SubsectionEventSection(Track* track, const SubsectionEvent* e);
uint8_t SelectSubsectionRef(int32_t i);
int32_t CountSubsectionRefs();
