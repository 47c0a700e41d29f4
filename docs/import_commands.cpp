// A SysEx dump is scanned in chunks, so a file of any size costs one chunk
// and the messages it holds; a lyrics text is read whole, one marker per
// word. Both work on the current track and leave the file they borrowed
// the stream for closed.
#include "docs/import_commands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/side_files.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/lyric_markers.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/midi_hooks.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/sysex_records.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kSysexChunkSize = 128;

// The message being gathered across chunks: its bytes so far, and where in
// the current chunk its unsaved part begins.
struct OpenSysexMessage {
  Handle bytes = 0;
  int32_t start = 0;
};

// Appends chunk[from, to) to the message; false (the shortage shown, the
// message gone and the scan ended) when memory runs out.
bool AppendToMessage(OpenSysexMessage* message, const uint8_t* chunk, int32_t from, int32_t to) {
  if (TbHandleAppendBytes(chunk + from, message->bytes, to - from) == noErr) return true;
  ReportMemoryErrorAndAbort(&message->bytes);
  return false;
}

// Inserts the whole message at the selection start, which moves on by a
// sixteenth; false (the scan ended) when it could not be inserted.
bool InsertWholeMessage(Handle bytes, bool* playbackStopped) {
  if (!*playbackStopped) {
    gPlayEngine.StopPlaybackForEdit(0);
    *playbackStopped = true;
  }
  // Ticks stop short of 0x7FFFFFFF, which means "no end": a dump of more
  // messages than that leaves room for ends the scan there.
  if (gSelectionStartTick >= INT32_MAX - gClocksPerSixteenth ||
      InsertSysexEvent(bytes, gSelectionStartTick) < 0) {
    gWalkAbort = 1;
    return false;
  }
  gSelectionStartTick += gClocksPerSixteenth;
  gDocumentDirty = 1;
  return true;
}

// Scans the current file for messages from 0xF0 through 0xF7 and inserts
// each into the current track. A status byte inside a message discards it
// (and opens none); a message the file ends inside is not inserted. The
// count inserted; *readStatus gets a read failure other than the file's end.
int32_t InsertSysexMessagesOfFile(OSErr* readStatus) {
  int32_t inserted = 0;
  bool playbackStopped = false;
  OpenSysexMessage message;
  uint8_t chunk[kSysexChunkSize];
  gWalkAbort = 0;
  for (;;) {
    int32_t length = kSysexChunkSize;
    const OSErr status = ReadFileBytes(gCurrentFile, &length, chunk);
    if (status != noErr && status != kErrEndOfFile) {
      *readStatus = status;
      break;
    }
    for (int32_t i = 0; i < length && gWalkAbort == 0; ++i) {
      const uint8_t byte = chunk[i];
      if (message.bytes == 0) {
        if (byte != kSysexStart) continue;
        message.start = i;
        message.bytes = NewHandleChecked(0);
        if (message.bytes == 0) ReportMemoryErrorAndAbort(&message.bytes);
        continue;
      }
      if (byte < 0x80) continue;
      if (byte == kSysexEnd && AppendToMessage(&message, chunk, message.start, i + 1) &&
          InsertWholeMessage(message.bytes, &playbackStopped)) {
        ++inserted;
      }
      DisposeHandleAndClear(&message.bytes);
    }
    if (gWalkAbort != 0 || length < kSysexChunkSize) break;
    if (message.bytes != 0) {
      if (!AppendToMessage(&message, chunk, message.start, length)) break;
      message.start = 0;
    }
  }
  DisposeHandleAndClear(&message.bytes);
  return inserted;
}

// The text the lyric markers are made from while the undo step runs.
struct LyricsText {
  const uint8_t* bytes;
  int32_t size;
};
LyricsText gLyricsText;

bool IsLyricsSeparator(uint8_t byte) { return byte == ' ' || byte <= 13; }

// A marker name holds 255 bytes: a longer word is cut there (before a
// character that the cut would split), keeping room for its blank.
uint8_t FitWordLength(const uint8_t* word, int32_t length, bool withBlank) {
  const int32_t room = withBlank ? 254 : 255;
  if (length <= room) return uint8_t(length);
  int32_t cut = room;
  while (cut > 0 && (word[cut] & 0xC0) == 0x80) --cut;
  return uint8_t(cut);
}

// The undoable step: one lyric marker per word from the selection start,
// one tick apart, then lined up with the track's notes. The words go into
// the list in one pass, so a long text costs its length, not its square.
void InsertLyricMarkers() {
  SetUndoKindInsert();
  const uint8_t* text = gLyricsText.bytes;
  const int32_t size = gLyricsText.size;
  std::vector<std::string> words;
  for (int32_t at = 0; at < size;) {
    if (IsLyricsSeparator(text[at])) {
      ++at;
      continue;
    }
    const int32_t wordStart = at;
    while (at < size && !IsLyricsSeparator(text[at])) ++at;
    const bool withBlank = at < size && text[at] == ' ';
    std::string word(reinterpret_cast<const char*>(text + wordStart),
                     FitWordLength(text + wordStart, at - wordStart, withBlank));
    if (withBlank) word += ' ';
    words.push_back(std::move(word));
  }
  if (words.empty()) return;
  int32_t first = -1;
  if (AddLyricMarkers(words, gSelectionStartTick, &first) != noErr || first < 0) return;
  gDocumentDirty = 1;
  AlignLyricMarkers(first);
}

// Reads the whole current file into a new block with one byte after it;
// null with *status set when it cannot be read or held.
uint8_t* ReadWholeCurrentFile(int32_t* size, OSErr* status) {
  uint32_t fileSize = 0;
  *status = GetFileSize32(gCurrentFile, &fileSize);
  if (*status != noErr) return nullptr;
  auto* text = fileSize < uint32_t(INT32_MAX) ? static_cast<uint8_t*>(TbPointerNew(int32_t(fileSize) + 1)) : nullptr;
  if (text == nullptr) {
    *status = kErrMemFull;
    return nullptr;
  }
  ReadCurrentFile(text, int32_t(fileSize));
  *status = gFileError;
  if (*status != noErr) {
    TbPointerDispose(text);
    return nullptr;
  }
  text[fileSize] = 0;
  *size = int32_t(fileSize);
  return text;
}

}  // namespace

void ImportSysexFile() {
  if (gCurrentTrack == nullptr) return;
  FileReply reply;
  NativeFile saved = kNoNativeFile;
  OSType type = 0;
  const OSErr status = ChooseAndOpenSideFile(&reply, &kAnyFileType, kAnyFileCount, &saved, &type, kSysexFolderSlot);
  if (status == kErrUserCanceled) {
    CloseSideFile(saved);
    return;
  }
  OSErr readStatus = noErr;
  const int32_t inserted = status == noErr ? InsertSysexMessagesOfFile(&readStatus) : 0;
  CloseSideFile(saved);
  // A file that cannot be opened or read is said to be so, not taken for
  // one without messages.
  if (status != noErr || readStatus != noErr) {
    ReportFileError(&reply.spec, status != noErr ? status : readStatus);
  } else if (inserted == 0) {
    ReportAppMessage(kMsgNoSysexInFile);
  }
  ShrinkTrackEndIfPast(gSelectionStartTick);
  gEditors.RedrawTrackViews(true);
}

void ImportLyricsFile() {
  if (gCurrentTrack == nullptr || gCurrentTrack->eventList == 0) return;
  FileReply reply;
  NativeFile saved = kNoNativeFile;
  OSType type = 0;
  OSErr status = ChooseAndOpenSideFile(&reply, &kAnyFileType, kAnyFileCount, &saved, &type, kLyricsFolderSlot);
  if (status == kErrUserCanceled) {
    CloseSideFile(saved);
    return;
  }
  int32_t size = 0;
  uint8_t* text = status == noErr ? ReadWholeCurrentFile(&size, &status) : nullptr;
  CloseSideFile(saved);
  if (text == nullptr) {
    if (status == kErrMemFull) {
      ReportOutOfMemory(status);
      gMemoryErrorPending = 0;
    } else {
      ReportFileError(&reply.spec, status);
    }
    return;
  }
  gLyricsText = {text, size};
  CallWithTrackSetReset(InsertLyricMarkers);
  gLyricsText = {};
  TbPointerDispose(text);
  RefreshMarkerViews();
  gEditors.RedrawTrackViews(true);
}
