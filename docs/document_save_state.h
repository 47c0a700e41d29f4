// Which file the open document is saved to: the save target that the file
// dialogs fill, the document's own spec and name, the media folder for
// files derived from it, and the untitled state.
// User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The reply a file dialog fills, and the save target of the open document.
#pragma pack(push, 2)
struct FileReply {
  uint8_t good;          // 0: the user confirmed
  uint8_t unused1;       // 1
  OSType fileType;       // 2
  FileSpec spec;         // 6: the file chosen
  int16_t derivedWord;   // 268: -1 once the derived-name builder made the spec
  uint8_t unused270[4];  // 270
  int32_t filterIndex;   // 274: the filter chosen, first 0
};
#pragma pack(pop)
static_assert(offsetof(FileReply, spec) == 6);
static_assert(offsetof(FileReply, derivedWord) == 268);
static_assert(offsetof(FileReply, filterIndex) == 274);
static_assert(sizeof(FileReply) == 278);

extern FileReply gSaveReply;   // the save target; its name is empty for an untitled document
extern FileSpec& gSaveSpec;    // gSaveReply.spec
extern FileSpec gDocumentSpec; // the document as last read or saved; cleared after a failed save
extern Str255 gDocumentName;   // the sections window's title, at most 63 bytes
extern FileSpec gMediaFolderSpec;  // where files derived from the document are made; empty when none

constexpr int16_t kMaxDocumentName = 63;
constexpr OSType kDocumentType = FourCC("BYSQ");
constexpr OSType kOldDocumentType = FourCC("BSEQ");
constexpr OSType kBundleType = FourCC("BNDL");
constexpr const char* kDefaultDocumentName = "KestelDemoDoc.bysq";

// The document name becomes the file name of the spec, cut to 63 bytes.
void NameDocumentAfterFile(const FileSpec* spec);
// The default document, "KestelDemoDoc.bysq" in the user's documents folder.
OSErr BuildDefaultDocumentSpec(FileSpec* spec);
// The document name becomes "KestelDemoDoc.bysq".
void ShowDefaultDocumentTitle();
// The document becomes untitled: the save target loses its name (so Save
// asks for one), the title is the default document's, and gDocumentSpec's
// volume word is 1.
void ResetToUntitledDocument();

// Empties the save target and the media folder.
void ForgetDerivedSpecs();
// Creates a file (creator 'KSle') for an export; "already exists" is fine.
// -54 or -61 (the folder cannot take it) forget the derived specs.
OSErr CreateExportFile(const FileSpec* spec, OSType type);
