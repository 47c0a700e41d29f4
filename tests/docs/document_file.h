// The open document written to a file and a file read back as the open
// document, as the program saves and reopens a song, and the document state
// a read leaves behind, which a fixture releases in its tear-down.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "docs/document_note_pad.h"
#include "docs/document_reader.h"
#include "docs/document_save.h"
#include "docs/document_writer.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "model/undo_store.h"
#include "platform/files.h"

inline FileSpec DocumentSpecOf(const std::string& path) {
  FileSpec spec = {};
  EXPECT_EQ(TbPathToFileSpec(path.c_str(), &spec), noErr);
  return spec;
}

// Writes the open document to the file; the writer's status.
inline OSErr WriteDocumentTo(const std::string& path) {
  std::remove(path.c_str());
  NativeFile file = kNoNativeFile;
  EXPECT_EQ(NativeFileOpen(path.c_str(), FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways, &file),
            noErr);
  NativeFileClose(file);
  const FileSpec spec = DocumentSpecOf(path);
  EXPECT_EQ(OpenSpecAsCurrentFile(&spec), noErr);
  const OSErr status = WriteDocument();
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  gFileError = noErr;
  return status;
}

inline void ReadDocumentFrom(const std::string& path) {
  const FileSpec spec = DocumentSpecOf(path);
  ReadDocument(&spec, false, false);
}

// The document blocks, Note Pad, output channel handles and undo history a
// read keeps beside the song.
inline void ReleaseDocumentState() {
  for (DocumentBlockSlot DocumentHeader::*member : kDocumentBlockSlots) {
    DocumentBlockSlot& slot = gDocHeader.*member;
    if (slot.presence != 0) TbHandleDispose(slot.presence);
    slot = {};
  }
  EmptyNotePad();
  for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(GetOutputRecord(i));
  // Reading a document starts an undo history.
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}
