// Alias records and file names: resolving the references that songs, the
// recent-files list, racks and the jukebox keep (the program's own records
// and classic 'alis' records) to file specs and display names, and
// making new references. No routine here shows a message: -43 says that a
// resolved file does not exist, -50 that a block is no alias record, holds
// nothing usable, or that a name does not fit.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Resolves an alias block. *nameLength is set to 0 first. With `spec` the
// file spec is resolved (its existence tested unless `skipExistenceCheck`);
// otherwise, with `name`, the file name alone is extracted (NUL-terminated,
// fewer than `nameLimit` bytes); with neither, only the drive letter is
// reported. Returns 0, -43 or -50.
OSErr ResolveAliasRecord(Handle alias, char* name, int32_t nameLimit, int32_t* nameLength, char* driveLetter,
                         FileSpec* spec, uint8_t skipExistenceCheck);
// Own records through ResolveAliasRecord (existence tested, *changed cleared);
// every other block through the platform's resolution, which sets *changed.
OSErr ResolveAliasToSpec(Handle alias, FileSpec* spec, bool* changed);
// A new alias record for the file (made by the platform).
OSErr OpenFileWithShortPathRetry(const FileSpec* spec, Handle* alias);
// The alias block itself made to name the file (which must exist): it is
// resized and overwritten with a new record, so every holder of the
// handle follows; *changed is set when the block changed. -50 without an
// alias; otherwise the status of making the record or of the resize, the
// block as it was on a failure.
OSErr UpdateAliasRecord(Handle alias, const FileSpec* spec, bool* changed);
// Counts the events that may change what a kept alias resolution says: a
// record made, and a resolution that failed or found its file somewhere
// else. A resolution kept while the count stays the same is still good.
uint32_t AliasChangeCount();
// The file name of the alias's target as a length-prefixed string of fewer
// than `limit` bytes; with `useFullPath` the platform's full path of the
// target is asked when the record itself gives no name.
OSErr GetAliasPathPString(Handle alias, StringPtr out, int32_t limit, uint8_t useFullPath);
// The file record's full native path as a length-prefixed string of at most
// 255 characters.
OSErr FileSpecToPascalPath(const FileSpec* spec, StringPtr out);
// The full path of the file the alias names, resolved into *spec (or a file
// record of its own when spec is null), as FileSpecToPascalPath gives it. An empty
// string and 0 without an alias; an empty string and the resolution's
// status when it fails.
OSErr AliasToPascalPath(Handle alias, StringPtr out, FileSpec* spec);
// The long form of the file spec's path, length-prefixed. Returns out.
StringPtr GetLongPathPString(const FileSpec* spec, StringPtr out);
// The display name of the file: the last component of its long path, cut to
// limit - 1 bytes; with `dropExtension` an extension ('.' among the last five
// characters, never the first) is cut off. Returns out.
StringPtr GetFileSpecPathPString(const FileSpec* spec, StringPtr out, int32_t limit, uint8_t dropExtension);
// Removes one trailing '/' of `path` (in place) and returns the position just
// after the last '/', or null when there is none.
char* FileNameFromPath(char* path);
