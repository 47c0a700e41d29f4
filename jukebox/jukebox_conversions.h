// The jukebox's conversions: an entry's file into a new file of another
// format, through the movie services (any file FFmpeg reads) and, for MP3,
// the LAME encoder library. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The context menu's conversions, in menu order.
enum JukeboxConversion : int32_t {
  kJukeboxToMp3 = 0,
  kJukeboxToAif = 1,
  kJukeboxToWav = 2,
  kJukeboxToQuickTime = 3,
  kJukeboxToFlac = 4,
  kJukeboxToOgg = 5,
  kJukeboxViaQuickTime = 6,
};
constexpr int32_t kJukeboxConversionCount = 7;

// The file type a conversion writes: QuickTime Audio a QuickTime movie of
// the sound, the conversion via QuickTime the type the exporter of the run
// has (its dialog may choose another); 0 for no conversion.
OSType JukeboxConversionType(int32_t conversion);
// Whether the conversion can run: it has a writer and, for MP3, the
// encoder library loads.
bool JukeboxConversionAvailable(int32_t conversion);
// The file a conversion proposes: the source's name with the format's
// extension, in the source's folder.
OSErr JukeboxConversionDestination(const FileSpec* source, int32_t conversion, FileSpec* destination);
// Converts the whole file into the destination at its rate and channels,
// replacing a file there only once the new one is complete; a failure
// leaves no new file behind. A destination that is the source itself is
// refused (kErrDuplicateFile); kMsgNoConverter for a conversion that is not
// available. The conversion via QuickTime first shows the exporter's
// dialog, the destination proposed; the file and type chosen there are
// made (kErrUserCanceled when it is cancelled).
OSErr ConvertJukeboxFile(const FileSpec* source, int32_t conversion, const FileSpec* destination);
