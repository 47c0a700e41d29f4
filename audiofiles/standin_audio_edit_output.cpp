// STAND-IN(audiofiles): the record files' name; the audio edit engine
// that also writes into such files is not built yet.
#include "audiofiles/audio_edit_output.h"

#include <algorithm>
#include <string>

#include "audiofiles/audio_headers.h"
#include "core/ui_hooks.h"
#include "docs/document_save_state.h"
#include "docs/media_folder.h"
#include "model/current_state.h"
#include "model/section.h"

namespace {

const uint8_t kAiffExtension[] = "\x04.AIF";
const uint8_t kCafExtension[] = "\x04.caf";

// A name that stays one entry of the folder it is made in.
std::string SafeFileName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name == "." || name == "..") name.clear();
  return name;
}

}  // namespace

bool MakeEditOutputSpec(FileSpec* out) {
  std::string name;
  if (HasCurrentTrack()) {
    name.assign(reinterpret_cast<const char*>(gCurrentTrack->name), kTrackNameLength);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  }
  name = SafeFileName(name);
  if (name.empty()) name = SafeFileName(std::string(reinterpret_cast<const char*>(gDocumentName + 1), gDocumentName[0]));
  if (name.empty()) return false;
  Str255 source;
  source[0] = uint8_t(std::min<size_t>(name.size(), 255));
  name.copy(reinterpret_cast<char*>(source + 1), source[0]);
  FileReply reply = {};
  const ConstStringPtr extension = OwnAudioFileType() == kFileTypeAiff ? kAiffExtension : kCafExtension;
  if (MakeDerivedFileSpec(&reply, extension, source, true) == 0) return false;
  *out = reply.spec;
  return true;
}
