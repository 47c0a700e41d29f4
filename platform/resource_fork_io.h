// Where a file's resource fork lives on disk, and how a whole fork is read
// and replaced. A fork is either appended to the file itself (marked by the
// trailer of platform/resource_file_format.h) or the sidecar "<path>.rsrc".
// Replacing is atomic: the old file stays whole when anything fails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

struct ResourceForkLocation {
  std::string path;  // the file holding the fork's bytes, symbolic links resolved
  uint64_t start;    // the fork's first byte within that file
  uint64_t length;
  bool appended;  // inside the file itself, after its own contents
};

// The fork of the file at `path`: appended when the file ends in the trailer,
// else the sidecar. kErrFileNotFound when there is neither.
OSErr ResourceForkLocate(const std::string& path, ResourceForkLocation* out);
// The fork's bytes; kErrEndOfFile when the file is shorter than located.
OSErr ResourceForkRead(const ResourceForkLocation& where, std::vector<uint8_t>* out);
// Whether we may replace the file at `path` (it and its folder are writable).
bool ResourceForkReplaceable(const std::string& path);
// Writes `bytes` to a temporary file beside `path`, flushes it, and renames
// it over `path` (or, with `mustBeNew`, to `path` only when that does not
// exist: kErrDuplicateFile otherwise); then flushes the folder.
OSErr ResourceForkWriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                              bool mustBeNew);
// The overlay that takes the writes meant for the fork of `path`:
// <program resources folder>/<file name>.rsrc.
OSErr ResourceOverlayPath(const std::string& path, std::string* out);
