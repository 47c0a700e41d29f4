// Overview files: a song's overviews saved beside it, so that reopening it
// does not build them again. One file per track that has an overview,
// named after the document with the track's section and place in it
// ("Song.kst.1.3.ovv"), so that no two tracks share a file; each track's
// overview alias names its file. A file is a sequence of blocks, one per
// channel: an unsigned 32-bit big-endian byte count, then the channel's
// overview block with its header fields big-endian and its entries as bytes.
// Overviews are only a cache: no failure here changes audio data or the
// song, and a file that is missing or damaged is not used (a damaged one
// with a message naming it).
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/types.h"

constexpr const char* kOverviewFileExtension = ".ovv";

// The file name of a track's overview beside the document of that name
// (section and track counted from 1).
std::string OverviewFileName(const std::string& documentName, int32_t section, int32_t track);

// Writes the overview block to the file (through a temporary file that
// replaces it once complete, so a failed write never leaves half a file).
OSErr WriteOverviewFile(const std::string& path, Handle overview);
// Reads an overview file as an overview block; -39 for a file that breaks
// the layout (a byte count past the end, a header that contradicts its
// entries, a channel count other than 1 or 2, a link that does not match
// what follows), -50 for one with more channels than `channels`. The
// overview's summary is built from the entries read: a file without one
// (saved before summaries) is read as it is, one whose summary does not
// match its entries with a message naming the file.
OSErr ReadOverviewFile(const std::string& path, int16_t channels, Handle* overview);

// Before the document is saved under `document`: writes the overview file of
// every track of every section that has an overview and points its alias at
// it (a track without one, or whose file cannot be written, has none), then
// deletes the overview files of this document's name that no track uses
// any more; other documents' files are never touched.
void SaveOverviewFiles(const FileSpec* document);

// After a document is read: each track whose alias names an overview file
// gets its overview from it. A file that cannot be found or read, or that
// is damaged, is dropped with its alias: the overview is built again when
// the track is drawn. A damaged file is reported, naming it.
void LoadOverviewFiles();

// Every track's overview dropped, in every section (a build under way is
// stopped first): each is built again from its audio as it now is. For
// changes the overviews' fingerprints cannot see, such as a file relinked
// to another of the same length and layout. The overview files stay until
// the next save writes them anew.
void DropAllOverviews();
