// A song whose takes are recorded into files of a test folder: the record
// settings and the folder set up for the test and put back after it, every
// input released (its record files closed and removed), and the tracks
// named (a record file is named after its track).
#pragma once
#include <algorithm>
#include <cstring>
#include <string>

#include "audiofiles/audio_file_table.h"
#include "audiofiles/record_files.h"
#include "core/note_names.h"
#include "core/standin_user_feedback.h"
#include "docs/document_save_state.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/test_env.h"

class RecordSong : public TrackSong {
 protected:
  // `bufferBytes` per record buffer, two buffers; the punch range over the
  // whole song and 1 MB reserved for each take (the end cuts what is left).
  void SetUpRecordSong(const std::string& folderName, int32_t tracks, int32_t bufferBytes) {
    folder_ = MakeTestFolder(folderName);
    MakeSong(tracks);
    ClearKeptFeedback();
    gSaveSpec = SpecOfPath(folder_ + "/Song.bysq");
    gMediaFolderSpec = SpecOfPath(folder_);
    gNoteNameOptions = kNoteNameAiffDefault;
    gPunchInLocator = PositionRecord{1, 0, 0};
    gPunchOutLocator = PositionRecord{0x3FFFFF, 0, 0};
    gRecordPreallocMegabytes = 1;
    gRecordBufferBytes = bufferBytes;
    gRecordBufferCount = 2;
  }

  void TearDown() override {
    for (AudioInputRecord* input = &gAudioInputs; input != nullptr;) {
      AudioInputRecord* next = input->next;
      ReleaseInputRecord(input);
      if (input != &gAudioInputs) TbPointerDispose(input);
      input = next;
    }
    gAudioInputs = {};
    gAudioInputs.recordFile = kNoNativeFile;
    ClearAudioFileTable();
    TrackSong::TearDown();
    gNoteNameOptions = savedOptions_;
    gRecordPreallocMegabytes = savedPrealloc_;
    gRecordBufferBytes = savedBufferBytes_;
    gRecordBufferCount = savedBufferCount_;
    gSaveSpec = FileSpec{};
    gMediaFolderSpec = FileSpec{};
  }

  static void NameTrack(int32_t index, const std::string& name) {
    Track* track = GetTrackByIndex(index);
    std::memset(track->name, ' ', kTrackNameLength);
    std::memcpy(track->name, name.data(), std::min<size_t>(name.size(), kTrackNameLength));
  }

  std::string folder_;

 private:
  uint8_t savedOptions_ = gNoteNameOptions;
  int32_t savedPrealloc_ = gRecordPreallocMegabytes;
  int32_t savedBufferBytes_ = gRecordBufferBytes;
  int32_t savedBufferCount_ = gRecordBufferCount;
};
