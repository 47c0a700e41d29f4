// The song's linked files as the Links dialog lists and changes them: which
// entries of the audio file table are listed, what is shown of each, and
// the replacement and renaming of an entry's file. User-interface thread
// only, while the engine does not play the files changed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

// The entries listed: audio files that have an alias, and with movies the
// movies' entries that have one too.
int32_t CountListedAudioFiles(bool withMovies);
// The table index of listed entry n (from 0), or -1.
int32_t GetListedAudioFile(int32_t n, bool withMovies);

// "1.5MB", "1024KB", "900": whole megabytes above 1,048,576 bytes with one
// digit of tenths when it is not 0, whole kilobytes above 1024 bytes, else
// the byte count.
std::string FormatByteSize(int64_t bytes);

// What the dialog shows of an entry: the file's full path, and the details
// of its selected row.
struct LinkedFileDetails {
  std::string path;
  std::string protection;  // "Deleteable" or "Protected"
  std::string uses;
  std::string where;       // the file's folder, or " (File is missing)"
  std::string format;      // "44100 Hz, 16 bits,  stereo."
  std::string size;
  std::string created;
  std::string modified;
};
LinkedFileDetails DescribeLinkedFile(int32_t index);

// Puts the file in the entry's place when its rate, bits and channels are
// the entry's: the entry is checked again on it and marked changed, and
// regions of the song keep their audio when the data starts elsewhere in
// the new file. Another format answers kErrParam with the refusal's text in
// *refusal and changes nothing.
OSErr ReplaceLinkedFile(int32_t index, const FileSpec* replacement, std::string* refusal);
// The entry's file under a new name in its folder; the entry follows it.
// A name with a '/' or none is refused (kErrBadName); a failed move leaves
// the entry on its old file.
OSErr RenameLinkedFile(int32_t index, const std::string& name);
