// The add-on styles: colour schemes that users write as text files, read at
// start-up into the add-on resource file "AddOn.qtr" as named 'KSTL' style
// records and 'KCOL' colour tables, with the pictures they name copied
// beside it and registered as 'JPEG' marker resources. The text is input:
// no line of it writes past the style record, whatever it says.
// User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "docs/folder_walk.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "platform/types.h"

constexpr char kAddOnResourceFileName[] = "AddOn.qtr";
// The folder of the settings folder the start-up reads the files from, and
// the end of the names it reads.
constexpr char kStyleFolderName[] = "KSTYLES";
constexpr char kStyleFileSuffix[] = "KSTY";
constexpr char kSchemeTextMagic[] = "KestelColorScheme";

// Why a style text stopped before its end; shown with its line number.
constexpr int16_t kSchemeReasonPastRecord = 1;
constexpr int16_t kSchemeReasonRect = 2;
constexpr int16_t kSchemeReasonBracket = 3;

// Where a scheme text is read: the text (ending at its size or its first
// NUL byte), the reading position and the line number there (0 before the
// first line end; a carriage return, a line feed, or the two together end
// a line).
struct SchemeTextScan {
  const uint8_t* text;
  size_t size;
  size_t at;
  int32_t line;
};
SchemeTextScan StartSchemeTextScan(const uint8_t* text, size_t size);

// How the field lines ended: 0 or a reason with the line it was met on,
// and whether a colour list followed "CLUT".
struct SchemeTextParse {
  int16_t reason;
  int32_t line;
  bool colours;
};

// The picture of an "RSID" line with a quoted name: the id to write.
using SchemePictureImport = int16_t (*)(void* context, ConstStringPtr pictureName);

// Reads the first word, which must be kSchemeTextMagic, then the quoted
// scheme name into `name`. False when the text is no scheme text, or its
// name lacks a quote or is longer than a name can be.
bool ReadSchemeHeader(SchemeTextScan* scan, StringPtr name);
// From the word after the name: the "{", the field lines into `record`
// (kStyleRecordBytes, zeroed first) and, after "CLUT", the colour list into
// `table` (kSchemeColorTableBytes; written only when `colours` is set).
// `importPicture` may be null: quoted pictures then write 0.
SchemeTextParse ParseSchemeFields(SchemeTextScan* scan, uint8_t* record, uint8_t* table,
                                  SchemePictureImport importPicture, void* context);

// Opens "AddOn.qtr" (gAddOnResFile) when it is not open, with the folder of
// the add-on pictures, makes it current and drops its 'clut' resources;
// noErr or the reason it could not be opened.
OSErr OpenAddOnResourceFile();
// The id an add-on resource of the name gets: from the sum of the name's
// bytes, into 10005..32766, past the ids of the type already in use. 0 when
// every id is in use.
int16_t UniqueResourceId(ResType type, ConstStringPtr name);
// Removes every resource of the type with the name from the current file.
void RemoveNamedResources(ResType type, ConstStringPtr name);
// Removes every resource of the type from the current file.
void RemoveAllResourcesOfType(ResType type);
// Deletes the picture files and 'JPEG' markers of the scheme in the current
// file; failed deletions are reported once, with their count.
void DeleteStyleJpegs(ConstStringPtr schemeName);
// Copies the picture, a file beside the scheme file, to the add-on pictures
// and registers its marker: the picture's new id, or 0 when the copy was
// refused or failed (or the name is no plain file name).
int16_t ImportStyleJpeg(const FileSpec* schemeFile, ConstStringPtr pictureName, ConstStringPtr schemeName);
// The name of the 'KSTL' resource of gColorSchemeId, found with the add-on
// file current when it is open; empty when there is none.
void GetCurrentSchemeName(StringPtr name);
// The folder walk's routine for one file: reads a scheme text file into the
// add-on file and counts a stored scheme in context->stored. Always noErr,
// so that the walk goes on; context->status is cleared.
OSErr ImportColorSchemeFile(ScanContext* context);
