// Split Stereo: the two channels of a stereo track written into two new
// mono files, each moved onto a new track of its own. User-interface
// thread only.
#pragma once

#include "platform/types.h"

// Splits the current track when it has two channels (others are left
// alone): the left and the right channel become new tracks, selected, whose
// regions keep the stereo track's layout (gaps, and silenced regions, as
// gaps); the stereo track then releases its audio. On any failure both new
// files are deleted and the stereo track is left as it was; *failedFile
// names the file concerned (empty when none).
OSErr SplitStereoTrack(FileSpec* failedFile);
