// The save target and the document's own spec. With whole paths in a
// spec's name, an untitled document's target has no name at all, so Save
// always asks for one instead of writing over the default document.
#include "docs/document_save_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "docs/file_stream.h"
#include "model/windows_hooks.h"
#include "platform/files.h"

FileReply gSaveReply;
FileSpec& gSaveSpec = gSaveReply.spec;
FileSpec gDocumentSpec;
Str255 gDocumentName;
FileSpec gMediaFolderSpec;

void SetDocumentName(ConstStringPtr name) {
  CopyPascalStringMax(name, gDocumentName, kMaxDocumentName);
  gWindows.SetSectionsWindowTitle(gDocumentName);
}

void NameDocumentAfterFile(const FileSpec* spec) {
  int start = spec->name[0];
  while (start > 0 && spec->name[start] != '/') --start;
  Str255 name;
  name[0] = uint8_t(spec->name[0] - start);
  std::memcpy(name + 1, spec->name + 1 + start, name[0]);
  SetDocumentName(name);
}

OSErr BuildDefaultDocumentSpec(FileSpec* spec) {
  std::memset(spec, 0, sizeof *spec);
  char folder[kMaxNativePath];
  if (OSErr status = PlatformFolderPath(FolderKind::UserDocuments, folder, sizeof folder); status != noErr) {
    return status;
  }
  std::string path = std::string(folder) + "/" + kDefaultDocumentName;
  return TbPathToFileSpec(path.c_str(), spec);
}

void ShowDefaultDocumentTitle() { SetDocumentName(CStringToPascal(kDefaultDocumentName)); }

void ResetToUntitledDocument() {
  gSaveSpec.name[0] = 0;
  ShowDefaultDocumentTitle();
  gDocumentSpec.volume = 1;
}

void ResetToUntitledDocumentFrom(const FileSpec* source) {
  ResetToUntitledDocument();
  std::string name = SpecFileName(source);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) return;
  // A long name loses the end of its stem, never the extension.
  name.resize(std::min(name.size(), size_t(kMaxDocumentName) - std::strlen(kDocumentExtension)));
  name += kDocumentExtension;
  SetDocumentName(CStringToPascal(name.c_str()));
}

void ForgetDerivedSpecs() {
  std::memset(&gSaveSpec, 0, sizeof gSaveSpec);
  std::memset(&gMediaFolderSpec, 0, sizeof gMediaFolderSpec);
}

OSErr CreateExportFile(const FileSpec* spec, OSType type) {
  OSErr status = TbFileCreate(spec, kKestelCreator, type);
  if (status == kErrDuplicateFile) return noErr;
  if (status == kErrSoftwareLock || status == kErrPermission) ForgetDerivedSpecs();
  return status;
}
