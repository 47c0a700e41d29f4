// Windows Media playlists (WPL, a SMIL document in UTF-8): the jukebox's
// visible entries written in play order, and the files a playlist names
// added to the list. A playlist written here is always well-formed XML: an
// entry whose path XML cannot hold is left out and counted. Reading scans
// for media elements rather than parsing the whole document. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <string>

#include "jukebox/jukebox_list.h"
#include "platform/types.h"

constexpr OSType kWplFileType = FourCC("WPL ");

// The text as XML character data or attribute value: '&', '<', '>', '"'
// and '\'' (and tab, line feed and carriage return, which an attribute
// would lose) as decimal references. False, with out empty, for text that
// is no well-formed UTF-8 or holds a character XML does not allow.
bool EscapeWplText(const std::string& text, std::string* out);
// Replaces character references (decimal, hexadecimal, and amp, apos, lt,
// gt, quot) by their characters, in UTF-8; any other '&' sequence and a
// reference of value 0 are kept as they are.
std::string DecodeWplReferences(const std::string& text);

// Writes the visible entries, in play order, as a playlist named for the
// file; *skipped counts the entries left out. The file is replaced only
// once all of it was written.
OSErr ExportWplPlaylist(const FileSpec* spec, int32_t* skipped);
// Adds the files the playlist names, in its order, at the end of the list
// (with replace, the list is cleared first); a path relative to the
// playlist's folder is found there. Files that do not read are passed
// over. A file that is no playlist (no "<smil", a media source without its
// closing quote, NUL bytes) is refused with kErrPlaylistUnreadable, the
// list unchanged and *message naming the file.
OSErr ImportWplPlaylist(const FileSpec* spec, bool replace, JukeboxWalk* walk, std::string* message);
