// Which file the open document is saved to: the save target that the file
// dialogs fill, the document's own spec and name, the media folder for
// files derived from it, and the untitled state.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/types.h"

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
constexpr const char* kDocumentExtension = ".bysq";

// The document name becomes the name given (cut to 63 bytes) and the
// sections window's title shows it.
void SetDocumentName(ConstStringPtr name);
// The document name becomes the file name of the spec.
void NameDocumentAfterFile(const FileSpec* spec);
// The default document, "KestelDemoDoc.bysq" in the user's documents folder.
OSErr BuildDefaultDocumentSpec(FileSpec* spec);
// The document name becomes "KestelDemoDoc.bysq", shown as well.
void ShowDefaultDocumentTitle();
// The document becomes untitled: the save target loses its name (so Save
// asks for one), the title is the default document's, and gDocumentSpec's
// volume word is 1.
void ResetToUntitledDocument();
// The same for a song made from another file (a MIDI file opened as a new
// song): still untitled, so Save asks where to write and never writes over
// that file, but titled after it, its name with the document extension in
// place of its own ("Tune.mid" becomes "Tune.bysq"), which Save As proposes.
void ResetToUntitledDocumentFrom(const FileSpec* source);

// Empties the save target and the media folder.
void ForgetDerivedSpecs();
// Creates a file (creator 'KSle') for an export; "already exists" is fine.
// -54 or -61 (the folder cannot take it) forget the derived specs.
OSErr CreateExportFile(const FileSpec* spec, OSType type);
