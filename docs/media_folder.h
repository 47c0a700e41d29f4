// The media folder, where the files the program derives from the user's
// work (audio taken out of movies, conversions, mixdowns, recordings) are
// made, and the names those files get: a source name with a new extension,
// made unique by a counter so that no file is ever overwritten.
#pragma once
#include <cstdint>
#include <string>

#include "core/ui_hooks.h"
#include "platform/types.h"

// The folder chooser's slot for the media folder.
constexpr int16_t kMediaFolderChooserSlot = 17;

// Shortens a name that ends in "Mix" (the name part of the mixdown file
// name) by those characters.
void StripMixSuffix(StringPtr name);
// Every character that cannot stand in a file name (< > : " / \ | ? *)
// becomes '_', in place; returns the count.
int32_t ReplaceInvalidNameChars(char* characters, int32_t count);
// Makes the folder of `spec` (the folder itself for a folder) the media
// folder and tries to make a file in it. 0 when it can; a missing folder
// gives -43 (the media folder stays set); a folder that cannot take a file
// gives the system's status and forgets the save target and media folder.
OSErr TestFolderWritable(const FileSpec* spec);
// A run without a media folder gets "Media" in the settings folder (made
// when missing) as its media folder, so that the files of an untitled song
// (its recordings above all) are made without asking for a folder; the
// folder of a song opened or saved later takes over as before. The status
// of making or testing the folder (the run then asks when it needs one).
OSErr UseSettingsMediaFolder();
// The spec of a new file named after `source` (its last path component,
// without its extension when `strip` is set) with `extension`, in the
// media folder (asking for one when there is none), under the first name
// that is free: "Take.AIF", then "Take1.AIF", "Take2.AIF"... The reply's
// good byte: 1 when it holds the spec.
uint8_t MakeDerivedFileSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source, bool strip);
// A folder that could not take the file: its path and the status of the
// try.
struct RefusedFolder {
  std::string path;
  OSErr status = noErr;
};
// The same name in the same folder, for a file that replaces an earlier one
// of its name (a render's output): the counter is added only while `inUse`
// answers true for the path, so that the files of one operation never
// share a name while a later operation may replace them. When no spec is
// made, *refused tells the folder that could not take the file and why
// (status 0: the user cancelled the choice of a folder).
uint8_t MakeReplacingFileSpec(FileReply* reply, ConstStringPtr extension, ConstStringPtr source,
                              bool (*inUse)(const char* path), RefusedFolder* refused);
