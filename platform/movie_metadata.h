// The texts a media file keeps about itself (title, artist, album), read
// and written through FFmpeg under the movie services' common keys. A
// changed text goes into a copy of the file beside it, which replaces the
// file only when it was written whole: a failure leaves the file as it was.
// One metadata object per caller, on one thread.
#pragma once
#include <string>

#include "platform/status.h"
#include "platform/types.h"

// The common key format and its keys the jukebox uses.
constexpr OSType kMetadataKeyFormatCommon = FourCC("comn");
constexpr OSType kMetadataKeyTitle = FourCC("name");
constexpr OSType kMetadataKeyArtist = FourCC("arts");
constexpr OSType kMetadataKeyAlbum = FourCC("albm");

struct TbMovieMetadata;

// The file's texts: those of the container and, where it has none of a
// key, those of its first sound stream (Ogg and Opus keep them there).
// kMsgNoConverter when FFmpeg's libraries are missing, kErrAudioStreamDamaged
// when FFmpeg reads no media file in it.
OSErr TbMovieMetadataCopy(const char* path, TbMovieMetadata** metadata);
// The text of a key (UTF-8); kErrResNotFound when the file has none, or
// for another key format or key.
OSErr TbMetadataItemValueGet(const TbMovieMetadata* metadata, OSType keyFormat, OSType key, std::string* value);
// Sets the text of a key in the object (the file changes at
// TbMovieResourceUpdate); kErrParam for another key format or key.
OSErr TbMetadataItemValueSet(TbMovieMetadata* metadata, OSType keyFormat, OSType key, const std::string& value);
// Writes the object's texts into the file it was copied from, every stream
// copied unchanged; the file keeps its permissions. kErrIo when the copy
// cannot be written whole (the file is then untouched and no copy stays),
// kMsgNoConverter when FFmpeg cannot write this kind of file,
// kErrPermission when the file may not be written.
OSErr TbMovieResourceUpdate(const TbMovieMetadata* metadata);
void TbMetadataRelease(TbMovieMetadata* metadata);
