// Track names: 32 bytes padded with blanks, shown without the padding, and
// the default name used for blank names.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

StringPtr GetDefaultName();
ConstStringPtr NameOrDefault(ConstStringPtr name);
int32_t GetTrackNameLength();
// True when the current track has no name or is named the default name,
// so that a name taken from a file may replace it.
bool TrackNameIsDefault();
// The same for any track.
bool IsDefaultTrackName(const Track* track);
StringPtr GetTrackNamePString();
void SetTrackName(Track* track, ConstStringPtr name);
void SetTrackNameFromSpec(Track* track, const FileSpec* spec);
void SetCurrentTrackName(ConstStringPtr name);
void SetCurrentTrackNameFromSpec(const FileSpec* spec);
void AttachEventList(Handle list);
