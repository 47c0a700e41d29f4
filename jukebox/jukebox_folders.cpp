// The folder walk's choice of files: the program's own readers for the
// formats they read, an MP3 frame probe for unknown types, and the media
// services for the rest (which must find a sound track).
#include "jukebox/jukebox_folders.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "docs/file_types.h"
#include "jukebox/jukebox_tags.h"
#include "platform/files.h"
#include "platform/media_reader.h"
#include "ui/preference_settings.h"

bool gJukeboxBusy = false;

namespace {

// The walk under way: its record and the newer-than time (the walk's
// callback gets only the scan context).
JukeboxWalk* gFolderWalk = nullptr;
// 0 switches the age and duplicate tests off, and it is 0 outside a walk, so a single dropped file
// is taken whatever its age and even when it is listed already.
uint64_t gFolderWalkNewerThan = 0;

// The search minds case: the name must have been turned to upper case and the part be written so.
bool NameHas(const std::string& upperName, const char* part) { return upperName.find(part) != std::string::npos; }

// Compares whole paths byte for byte against each entry, hidden ones included, so the cost grows
// with the list.
bool IsListed(const std::string& path) {
  return std::any_of(gJukeboxEntries.begin(), gJukeboxEntries.end(),
                     [&](const JukeboxEntry& entry) { return SpecPath(&entry.file) == path; });
}

bool IsSkippedType(OSType type) {
  for (const OSType skipped : {FourCC("icon"), FourCC("TEXT"), FourCC("BNDL"), FourCC("BSEQ"), FourCC("BYSQ"),
                               FourCC("M4P "), FourCC("KDAV"), FourCC("Midi")}) {
    if (type == skipped) return true;
  }
  return false;
}

bool IsOwnCompressedType(OSType type) {
  return type == FourCC("FLAC") || type == FourCC("FLA ") || type == FourCC("OGG ") || type == FourCC("OggV") ||
         type == FourCC("OGA ");
}

bool IsMovieType(OSType type) {
  return type == FourCC("MooV") || type == FourCC("caff") || type == FourCC("MOV ") || type == FourCC("M4A ");
}

// Files the media services open that hold a sound track; others are
// passed over.
OSErr AddThroughMedia(const FileSpec* spec, OSType type, const std::string& upperName, JukeboxWalk* walk) {
  // Passing over means noErr throughout: another status would end the walk at this file.
  if (type == FourCC("WPL ") || type == FourCC("????") || NameHas(upperName, "ICON")) return noErr;
  MediaSoundReader movie;
  // The rate test also guards the division below.
  if (movie.Open(SpecPath(spec).c_str()) != noErr || movie.Rate() <= 0) return noErr;
  const double seconds = double(movie.StatedFrames()) / movie.Rate();
  // The reader is still open here because AddJukeboxEntry works out the bit rate from it; the 0
  // passed as bit rate asks for that.
  const OSErr status = AddJukeboxEntry(spec, type, seconds, false, walk, 0, walk->insertPosition, &movie);
  return status == kErrMemFull ? status : noErr;
}

// A file the program reads itself; one it does not read after all (a
// compressed AIFC, a damaged header) is offered to the media services.
OSErr AddWithAudioInfo(const FileSpec* spec, OSType type, const std::string& upperName, JukeboxWalk* walk) {
  // A failed read returns before AddJukeboxEntry touches the list, so the second try through the
  // media services cannot leave the file listed twice.
  const OSErr status = AddJukeboxEntry(spec, type, 0, true, walk, 0, walk->insertPosition, nullptr);
  if (status == noErr || status == kErrMemFull) return status;
  return AddThroughMedia(spec, type, upperName, walk);
}

// Runs once for each item the walk reports. Folders and files whose facts cannot be read return
// noErr, which lets the walk go on.
OSErr AddJukeboxFileFromWalk(ScanContext* context) {
  const ScanFileInfo& info = *context->fileInfo;
  FileInfo facts = {};
  if (TbFileInfoGet(context->fileSpec, &facts) != noErr || facts.folder) return noErr;
  const uint64_t lastWrite = uint64_t(info.lastWriteHigh) << 32 | info.lastWriteLow;
  return AddJukeboxFile(info.path, info.name, info.type, lastWrite, gFolderWalk);
}

}  // namespace

OSErr AddJukeboxFile(const char* path, const char* name, OSType type, uint64_t lastWrite, JukeboxWalk* walk) {
  if (name[0] == '.' || IsSkippedType(type)) return noErr;
  // The time is compared first, so the list is searched just for files that are new enough. A file
  // exactly as old as the limit passes.
  if (gFolderWalkNewerThan != 0 && (lastWrite < gFolderWalkNewerThan || IsListed(path))) return noErr;
  FileSpec spec = {};
  if (TbPathToFileSpec(path, &spec) != noErr) return noErr;
  std::string upperName = name;
  // The character goes through unsigned char because toupper is undefined for negative values,
  // which bytes above 127 may be.
  std::transform(upperName.begin(), upperName.end(), upperName.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  // The order of these tests decides the reader. AIFF and the compressed types come before the
  // preference flags and so use the program's own readers whatever the flags say.
  if (type == FourCC("AIFF")) return AddWithAudioInfo(&spec, type, upperName, walk);
  if (IsOwnCompressedType(type)) {
    // The length is passed as 0 because AddJukeboxEntry takes it from the file's own facts.
    const OSErr status = AddJukeboxEntry(&spec, type, 0, false, walk, 0, walk->insertPosition, nullptr);
    return status == kErrMemFull ? status : noErr;
  }
  if (!(gJukeboxFlags[0] & kJukeboxOwnReaders) || IsMovieType(type)) return AddThroughMedia(&spec, type, upperName, walk);
  if (IsUncompressedAudioType(type) || NameHas(upperName, ".AIF")) return AddWithAudioInfo(&spec, type, upperName, walk);
  if (NameHas(upperName, ".WAV") || (gJukeboxFlags[1] & kJukeboxSystemMp3))
    return AddThroughMedia(&spec, type, upperName, walk);
  // The first letter of a four-character code is its top byte: 'MPG3' gives 'M'. A '?' or a zero
  // byte marks a type that is not known, which is worth probing for MP3 frames.
  const char first = char(std::toupper(int(type >> 24)));
  if (first == 'M' || first == '?' || first == 0) {
    int32_t bitRate = 0;
    const double seconds = ReadMp3BitRateAndLength(&spec, &bitRate);
    if (seconds > 0) {
      // An unknown type becomes 'MPG3' so that AddJukeboxEntry recognises it as MP3 and picks that
      // player kind; a type that begins with M is kept.
      const OSType mp3Type = first == 'M' ? type : FourCC("MPG3");
      const OSErr status = AddJukeboxEntry(&spec, mp3Type, seconds, false, walk, bitRate, walk->insertPosition, nullptr);
      return status == kErrMemFull ? status : noErr;
    }
  }
  return AddThroughMedia(&spec, type, upperName, walk);
}

OSErr AddJukeboxFolder(const char* folder, bool replace, uint64_t newerThan, JukeboxWalk* walk) {
  if (replace) ClearJukeboxList();
  // The callback finds the walk through these globals, so one walk must end before another begins.
  // Both are reset afterwards, or later drops would be filtered by a stale time.
  gFolderWalk = walk;
  gFolderWalkNewerThan = newerThan;
  ScanContext context = {};
  OSErr status = WalkFolderTreeWith(folder, AddJukeboxFileFromWalk, &context, 0, kJukeboxWalkDepth, nullptr, 0);
  gFolderWalk = nullptr;
  gFolderWalkNewerThan = 0;
  // A stopped walk keeps the entries added so far, and a replaced list is still sorted.
  if (status == kErrUserCanceled) status = noErr;
  if (status == noErr && replace) SortJukeboxList(false);
  return status;
}

OSErr DropOnJukebox(const std::vector<std::string>& paths, int32_t insertPosition, JukeboxWalk* walk) {
  if (gJukeboxBusy || insertPosition < 0) return kErrNoInsertTarget;
  gJukeboxBusy = true;
  // A position past the end is drawn back to the end of the visible entries. AddJukeboxEntry then
  // moves the walk's position on after each file, which keeps the dropped items in order.
  walk->insertPosition = std::min(insertPosition, gJukeboxVisibleCount);
  OSErr status = noErr;
  for (const std::string& path : paths) {
    FileSpec spec = {};
    FileInfo info = {};
    if (TbPathToFileSpec(path.c_str(), &spec) != noErr || TbFileInfoGet(&spec, &info) != noErr) continue;
    if (info.folder) {
      status = AddJukeboxFolder(path.c_str(), false, 0, walk);
    } else {
      const size_t slash = path.rfind('/');
      // The name starts after the last slash: "/a/b.mp3" has it at 2, so the name begins at 3.
      // Without a slash the whole path is the name.
      status = AddJukeboxFile(path.c_str(), path.c_str() + (slash == std::string::npos ? 0 : slash + 1),
                              GetExtensionType(&spec, nullptr), 0, walk);
    }
    // Leaves the loop and not the function, because the busy flag must be cleared below; otherwise
    // each later drop would be refused.
    if (status != noErr) break;
  }
  gJukeboxBusy = false;
  return status;
}
