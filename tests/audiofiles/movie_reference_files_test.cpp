// The song's movie kept with the document: saved as a movie reference file
// beside the song, its entry naming it; read back as the song's movie with
// the tracks it kept. A damaged or missing reference file is named in a
// message and nothing of the song is lost: its entry stays, the file stays
// as it was.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/movie_reference_files.h"
#include "audiofiles/movie_tracks.h"
#include "audiofiles/sync_movie.h"
#include "core/alias_records.h"
#include "core/standin_user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/media_folder.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/document_header.h"
#include "platform/alias.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/movie_files.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/song_support.h"
#include "tests/support/test_env.h"

namespace {

class MovieReferenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    section_ = MakeTempoSong();
    folder_ = MakeTestFolder("movie-references");
    ASSERT_EQ(RunTool("sox -n -r 44100 -c 1 -b 16 '" + Path("tone.wav") + "' synth 1 sine 440").status, 0);
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -i '" +
                                Path("tone.wav") + "' -c:v mpeg4 -c:a pcm_s16le '" + Path("film.mov") + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
    ASSERT_EQ(TbPathToFileSpec(folder_.c_str(), &gMediaFolderSpec), noErr);
    document_ = SpecOfPath(Path("Song.ksd"));
    ClearKeptFeedback();
  }
  void TearDown() override {
    DetachSyncMovie();
    DisposeWaitingMovies();
    ClearAudioFileTable();
    gMediaFolderSpec = FileSpec{};
    gDocumentDirty = 0;
    gSyncMode.store(kSyncInternal);
    FreeTempoSong(section_);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // The song's movie as the movie import leaves it: its picture alone.
  void OpenSongsMovie() {
    const FileSpec spec = SpecOfPath(Path("film.mov"));
    ASSERT_EQ(OpenSyncMovieFile(&spec), noErr);
    ASSERT_EQ(AttachMovie(), noErr);
    ASSERT_EQ(RemoveMovieTracksOfMediaType(kMediaTypeSound), 1);
  }

  // The table as a read leaves it: the movie's entry without its movie, its
  // alias a copy of the one saved; the movie let go of.
  void ReadBackAsStored() {
    ASSERT_EQ(gAudioFileCount, 1);
    AudioFileEntry stored = *AudioFileEntryAt(0);
    ASSERT_NE(stored.alias, 0u);
    const int32_t size = TbHandleSize(stored.alias);
    const Handle alias = TbHandleNew(size);
    ASSERT_NE(alias, 0u);
    std::memcpy(TbHandleDeref(alias), TbHandleDeref(stored.alias), size_t(size));
    DetachSyncMovie();
    DisposeWaitingMovies();
    ClearAudioFileTable();
    int32_t index = -1;
    ASSERT_EQ(AppendAudioFileEntry(&index), noErr);
    stored.alias = alias;
    stored.owner = 0;
    stored.file = kNoNativeFile;
    stored.useCount = 0;
    gAudioFileCount = 1;
    *AudioFileEntryAt(index) = stored;
  }

  Handle section_ = 0;
  std::string folder_;
  FileSpec document_ = {};
};

// Saved, the movie's entry names a reference beside the song holding the
// media file and the picture track alone; read back, the song has that
// movie again in the same entry, without its sound tracks.
TEST_F(MovieReferenceFiles, TheSongsMovieIsSavedBesideItAndComesBack) {
  OpenSongsMovie();
  ASSERT_EQ(SaveMovieReferences(&document_), noErr);
  const std::string reference = Path("Song.kmr");
  EXPECT_EQ(ReadFileBytes(reference),
            "KestelMovieReference 1\nmedia " + Path("film.mov") + "\nscale 1000\nstreams 1 0\nend\n");
  const AudioFileEntry* entry = AudioFileEntryAt(0);
  ASSERT_NE(entry->alias, 0u);
  FileSpec named = {};
  bool changed = false;
  ASSERT_EQ(ResolveAliasToSpec(entry->alias, &named, &changed), noErr);
  EXPECT_EQ(SpecPath(&named), reference);
  // Saved again, the same file is written, whole.
  ASSERT_EQ(SaveMovieReferences(&document_), noErr);
  EXPECT_EQ(NativeFileExists(Path("Song1.kmr").c_str()), kErrFileNotFound);

  ReadBackAsStored();
  ResolveMovieReferences(folder_.c_str());
  EXPECT_EQ(LastKeptReport().count, 0u);
  ASSERT_TRUE(HasSyncMovie());
  EXPECT_EQ(gAudioFileCount, 1) << "the movie takes its stored entry again";
  EXPECT_EQ(AudioFileEntryAt(0)->owner, SyncMovieValue());
  EXPECT_NE(AudioFileEntryAt(0)->alias, 0u);
  EXPECT_EQ(TbMovieTrackCount(SyncMovieRecord()), 1);
  EXPECT_EQ(TbMovieTrackByType(SyncMovieRecord(), 1, kMediaTypeSound, kTrackByMediaType), nullptr);
  EXPECT_EQ(SyncMovieWidth(), 32);
}

// A reference file cut short, or one whose media file is gone, is named in
// a message; the song keeps its entry and alias, and the file is left as
// it was, so a later save or a repaired file loses nothing.
TEST_F(MovieReferenceFiles, ADamagedReferenceIsNamedAndNothingIsLost) {
  OpenSongsMovie();
  ASSERT_EQ(SaveMovieReferences(&document_), noErr);
  const std::string reference = Path("Song.kmr");
  const std::string whole = ReadFileBytes(reference);
  struct Case {
    const char* what;
    std::string text;
    OSErr status;
  };
  std::string gone = whole;
  gone.replace(gone.find("film.mov"), 8, "gone.mov");
  const Case cases[] = {
      {"cut short", whole.substr(0, whole.size() - 5), kErrMovieReferenceDamaged},
      {"its media gone", gone, kErrFileNotFound},
  };
  ReadBackAsStored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(reference, c.text);
    ClearKeptFeedback();
    ResolveMovieReferences(folder_.c_str());
    EXPECT_FALSE(HasSyncMovie());
    ASSERT_EQ(LastKeptReport().count, 1u);
    EXPECT_EQ(LastKeptReport().status, c.status);
    ASSERT_TRUE(LastKeptReport().hasFile);
    EXPECT_EQ(SpecPath(&LastKeptReport().file), reference) << "the message names the reference";
    EXPECT_EQ(ReadFileBytes(reference), c.text) << "the file is left as it was";
    ASSERT_EQ(gAudioFileCount, 1);
    EXPECT_NE(AudioFileEntryAt(0)->alias, 0u) << "the song still names the file";
    EXPECT_NE(AudioFileEntryAt(0)->flags & kEntryMovie, 0);
  }
  // Repaired, the same song reads its movie again.
  WriteFileBytes(reference, whole);
  ResolveMovieReferences(folder_.c_str());
  EXPECT_TRUE(HasSyncMovie());
}

// A save whose write fails (the disk full) says so, naming the reference:
// under a new name it leaves no file at all, not an empty one the next
// read would call damaged; over an earlier reference it leaves that one's
// bytes. Nothing half-written stays in the folder either way.
TEST_F(MovieReferenceFiles, AFailedWriteLeavesNoFileAndKeepsTheLastOne) {
  OpenSongsMovie();
  const std::string reference = Path("Song.kmr");
  auto namesInFolder = [this] {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = namesInFolder();
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier reference" : "under a new name");
    std::string kept;
    if (earlier) {
      ASSERT_EQ(SaveMovieReferences(&document_), noErr);
      kept = ReadFileBytes(reference);
    }
    ClearKeptFeedback();
    OSErr status = noErr;
    {
      FileSizeLimit full(16);
      ASSERT_TRUE(full.Set());
      status = SaveMovieReferences(&document_);
    }
    EXPECT_NE(status, noErr);
    ASSERT_EQ(LastKeptReport().count, 1u);
    ASSERT_TRUE(LastKeptReport().hasFile);
    EXPECT_EQ(SpecPath(&LastKeptReport().file), reference);
    if (earlier) {
      EXPECT_EQ(ReadFileBytes(reference), kept);
      std::vector<std::string> expected = before;
      expected.push_back("Song.kmr");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(namesInFolder(), expected);
    } else {
      EXPECT_EQ(NativeFileExists(reference.c_str()), kErrFileNotFound);
      EXPECT_EQ(AudioFileEntryAt(0)->alias, 0u) << "the song names no reference it could not write";
      EXPECT_EQ(namesInFolder(), before);
    }
  }
}

}  // namespace
