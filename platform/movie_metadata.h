// The texts a media file keeps about itself (title, artist, album), read
// and written through FFmpeg as the items of a metadata object under the
// movie services' common keys. A changed text goes into a copy of the file
// beside it, which replaces the file only when it was written whole: a
// failure leaves the file as it was. One metadata object per caller, on
// one thread.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"

// The common key format and its keys the jukebox uses.
constexpr OSType kMetadataKeyFormatCommon = FourCC("comn");
constexpr OSType kMetadataKeyTitle = FourCC("name");
constexpr OSType kMetadataKeyArtist = FourCC("arts");
constexpr OSType kMetadataKeyAlbum = FourCC("albm");
// The one storage items are added to.
constexpr OSType kMetadataStorageCommon = FourCC("mdta");
// The data types of a value: UTF-8 text, and text in the system's encoding
// (UTF-8 here too; a text that is not UTF-8 is read as Latin-1).
constexpr uint32_t kMetadataTypeUtf8 = 1;
constexpr uint32_t kMetadataTypeSystemText = 3;
// An item's properties: its data type (a uint32_t) and its locale (the
// language's letters, "en"; none for the items a file gives).
constexpr OSType kMetadataItemPropertyClass = FourCC("mdit");
constexpr OSType kMetadataItemDataType = FourCC("dtyp");
constexpr OSType kMetadataItemLocale = FourCC("loc ");

struct TbMovieMetadata;
// An item of a metadata object, numbered from 1; kMetadataNoItem starts a
// walk.
using TbMetadataItem = uint32_t;
constexpr TbMetadataItem kMetadataNoItem = 0;

// The file's texts, one UTF-8 item per key: those of the container and,
// where it has none of a key, those of its first sound stream (Ogg and Opus
// keep them there). kMsgNoConverter when FFmpeg's libraries are missing,
// kErrAudioStreamDamaged when FFmpeg reads no media file in it.
OSErr TbMovieMetadataCopy(const char* path, TbMovieMetadata** metadata);
// The first item after `after` of the key format and key; kErrResNotFound
// when there is none.
OSErr TbMetadataItemNext(const TbMovieMetadata* metadata, OSType keyFormat, OSType key, TbMetadataItem after,
                         TbMetadataItem* next);
// The item's value: *size its bytes, and with a buffer at most `capacity`
// of them copied. kErrParam for an item the object does not hold.
OSErr TbMetadataItemValueGet(const TbMovieMetadata* metadata, TbMetadataItem item, void* buffer, int32_t capacity,
                             int32_t* size);
// Replaces the item's value (the file changes at TbMovieResourceUpdate);
// kErrParam for an item the object does not hold.
OSErr TbMetadataItemValueSet(TbMovieMetadata* metadata, TbMetadataItem item, const void* value, int32_t size);
// Adds an item of the key format and key, text of the data type, in the
// common storage. kErrParam for another storage, key format, key or data
// type: the files FFmpeg writes keep these texts alone.
OSErr TbMetadataItemAdd(TbMovieMetadata* metadata, OSType storage, OSType keyFormat, OSType key, const void* value,
                        int32_t size, uint32_t dataType, TbMetadataItem* added);
// An item's property (class kMetadataItemPropertyClass): *size its bytes,
// and with a buffer at most `capacity` of them copied. kErrParam for an
// item the object does not hold, kErrResNotFound for another property.
OSErr TbMetadataItemPropertyGet(const TbMovieMetadata* metadata, TbMetadataItem item, OSType propertyClass,
                                OSType id, void* buffer, int32_t capacity, int32_t* size);
// Sets the item's data type (kMetadataTypeUtf8 or kMetadataTypeSystemText)
// or its locale (at most 15 letters). The locale stays with the object: the
// files FFmpeg writes keep one text per key, without a language.
OSErr TbMetadataItemPropertySet(TbMovieMetadata* metadata, TbMetadataItem item, OSType propertyClass, OSType id,
                                const void* value, int32_t size);
// Writes the object's texts (the first item of each key; an empty one
// removes the key) into the file it was copied from, every stream copied
// unchanged; the file keeps its permissions. kErrIo when the copy cannot be
// written whole (the file is then untouched and no copy stays),
// kMsgNoConverter when FFmpeg cannot write this kind of file,
// kErrPermission when the file may not be written.
OSErr TbMovieResourceUpdate(const TbMovieMetadata* metadata);
void TbMetadataRelease(TbMovieMetadata* metadata);
