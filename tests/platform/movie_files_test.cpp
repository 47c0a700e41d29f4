// The movie services' files, tracks and media over FFmpeg, on a movie made
// here by ffmpeg from sox tones: a picture track and two sound tracks of
// plain samples, so that every sample fetched can be compared with the
// tone's own. And the movie reference file: written, read back, and
// refused when damaged.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/movie_files.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"

namespace {

// Whole seconds keep the expected counts exact: 2 s at 10 pictures a second is 20 picture samples,
// and 2 s at 44100 Hz is 88200 sound samples.
constexpr int kSeconds = 2;
constexpr int kFramesPerSecond = 10;
struct Tone {
  const char* name;
  int rate;
  int channels;
  int frequency;
};
// The order here becomes the order of the film's sound tracks, so tests reach the tone of sound
// track n as kTones[n - 1]. Rate and channels differ between the two, so tracks that were swapped
// would show.
constexpr Tone kTones[] = {{"low", 44100, 1, 440}, {"high", 22050, 2, 880}};

// The film is made once for the whole suite and shared by the tests, which write their own files
// beside it under other names. Only movie_ belongs to a single test.
class MovieFilesTest : public ::testing::Test {
 protected:
  // folder_ must be set first, since MoviePath() and the wav paths are built from it. A tool that
  // fails ends the setup through its ASSERT.
  static void SetUpTestSuite() {
    folder_ = new std::string(MakeTestFolder("movie-files"));
    // The picture source is input 0 and the tones follow as inputs 1 and 2; the -map options below
    // count on this.
    std::string inputs = "-f lavfi -i 'testsrc=size=32x24:rate=" + std::to_string(kFramesPerSecond) +
                         ":duration=" + std::to_string(kSeconds) + "'";
    for (const Tone& tone : kTones) {
      const std::string wav = *folder_ + "/" + tone.name + ".wav";
      ASSERT_EQ(RunTool("sox -n -r " + std::to_string(tone.rate) + " -c " + std::to_string(tone.channels) +
                        " -b 16 '" + wav + "' synth " + std::to_string(kSeconds) + " sine " +
                        std::to_string(tone.frequency))
                    .status,
                0);
      inputs += " -i '" + wav + "'";
    }
    // The maps fix the stream numbers: 0 the picture, 1 "low", 2 "high". The reference tests spell
    // these numbers out in their text. pcm_s16le stores the tones' samples unchanged, which is
    // what allows a byte for byte comparison.
    const std::string command = "ffmpeg -v error -y " + inputs +
                                " -map 0:v -map 1:a -map 2:a -c:v mpeg4 -c:a pcm_s16le '" + MoviePath() + "'";
    ASSERT_EQ(RunTool(command).status, 0) << command;
  }
  // This frees only the path string; the files in the folder are not removed here.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Disposing here covers a test that an ASSERT left early. It also runs with movie_ still null,
  // after tests that open nothing into it, so TbMovieDispose has to accept null.
  void TearDown() override {
    TbMovieDispose(movie_);
    movie_ = nullptr;
  }

  static std::string MoviePath() { return *folder_ + "/film.mov"; }
  static std::string Path(const std::string& name) { return *folder_ + "/" + name; }

  // The movie of a file: each service's status in turn.
  static OSErr Open(const std::string& path, TbMovie** movie) {
    // The file reference is closed as soon as the movie is built, so a movie has to go on giving
    // its samples without it. A failed open returns at once, with no reference to close.
    const FileSpec spec = SpecOfPath(path);
    int16_t fileRef = 0;
    if (OSErr status = TbMovieFileOpen(&spec, &fileRef, kMoviePermissionRead); status != noErr) return status;
    const OSErr status = TbMovieFromFile(movie, fileRef, nullptr);
    EXPECT_EQ(TbMovieFileClose(fileRef), noErr);
    return status;
  }

  // The tone's samples as sox wrote them (16-bit little-endian).
  static std::string ToneSamples(const Tone& tone) {
    // The raw output drops the WAV header and keeps only the samples, so offset 0 is the first
    // frame.
    return RunTool("sox '" + Path(std::string(tone.name) + ".wav") + "' -t raw -").text;
  }

  static std::string* folder_;
  TbMovie* movie_ = nullptr;
};
std::string* MovieFilesTest::folder_ = nullptr;

// One track per stream: the picture found by its characteristic, the sound
// tracks by their media type in order; lengths in the movie's time scale.
TEST_F(MovieFilesTest, AMoviesStreamsAreItsTracks) {
  ASSERT_EQ(Open(MoviePath(), &movie_), noErr);
  EXPECT_EQ(TbMovieTrackCount(movie_), 3);
  EXPECT_EQ(TbMovieTimeScale(movie_), kMovieTimeScale);
  // Track numbers count from 1 among the tracks that match, not over the whole movie. The flags
  // say whether the code is read as a characteristic or as a media type.
  TbTrack* picture = TbMovieTrackByType(movie_, 1, kCharacteristicVisual, kTrackByCharacteristic | kTrackEnabledOnly);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(TbTrackMediaType(picture), kMediaTypeVideo);
  EXPECT_EQ(TbMovieTrackByType(movie_, 2, kCharacteristicVisual, kTrackByCharacteristic), nullptr);
  EXPECT_EQ(TbMediaSampleCount(TbTrackMediaGet(picture)), kSeconds * kFramesPerSecond);
  for (int n = 1; n <= 2; ++n) {
    const Tone& tone = kTones[n - 1];
    TbTrack* sound = TbMovieTrackByType(movie_, n, kMediaTypeSound, kTrackByMediaType | kTrackEnabledOnly);
    ASSERT_NE(sound, nullptr) << n;
    // A track's duration is in the movie's time scale, while its media counts in the tone's own
    // rate. "low" therefore lasts 2 * kMovieTimeScale as a track but holds 88200 samples as media.
    EXPECT_EQ(TbTrackDuration(sound), int64_t(kSeconds) * kMovieTimeScale) << n;
    EXPECT_EQ(TbMediaTimeScale(TbTrackMediaGet(sound)), tone.rate);
    EXPECT_EQ(TbMediaSampleCount(TbTrackMediaGet(sound)), kSeconds * tone.rate);
  }
  EXPECT_EQ(TbMovieTrackByType(movie_, 3, kMediaTypeSound, kTrackByMediaType), nullptr);
  EXPECT_EQ(TbMovieTrackByType(movie_, 1, kMediaTypeMusic, kTrackByMediaType), nullptr);

  // With "low" gone the numbering closes up: sound track 1 is now "high", at 22050.
  TbMovieTrackDispose(TbMovieTrackByType(movie_, 1, kMediaTypeSound, kTrackByMediaType));
  EXPECT_EQ(TbMovieTrackCount(movie_), 2);
  EXPECT_EQ(TbMediaTimeScale(TbTrackMediaGet(TbMovieTrackByType(movie_, 1, kMediaTypeSound, kTrackByMediaType))),
            kTones[1].rate)
      << "the second sound track is the first now";
}

// Each sound track's samples, fetched in portions of a byte limit or of
// the decoder's own size, are the tone's exactly; its description says
// what they are, in either form.
TEST_F(MovieFilesTest, ASoundTracksSamplesAreItsTonesSamples) {
  ASSERT_EQ(Open(MoviePath(), &movie_), noErr);
  // Both handles start empty and are reused for every fetch; the services size them to what they
  // deliver.
  const Handle data = TbHandleNew(0);
  const Handle description = TbHandleNew(0);
  for (int n = 1; n <= 2; ++n) {
    const Tone& tone = kTones[n - 1];
    SCOPED_TRACE(tone.name);
    TbMedia* media = TbTrackMediaGet(TbMovieTrackByType(movie_, n, kMediaTypeSound, kTrackByMediaType));
    ASSERT_EQ(TbMediaSampleDescriptionGet(media, 1, description), noErr);
    // The size is asserted before the copy, so that memcpy does not read past the handle's bytes.
    ASSERT_EQ(TbHandleSize(description), 36);
    TbSoundDescriptionV0 plain;
    std::memcpy(&plain, TbHandleDeref(description), sizeof plain);
    // 'sowt' is the code for 16-bit little-endian samples, matching pcm_s16le. The description's
    // own fields are big-endian whatever the sample order, hence the ReadBE calls.
    EXPECT_EQ(ReadBE32(&plain.dataFormat), FourCC("sowt"));
    EXPECT_EQ(ReadBE16(&plain.channels), tone.channels);
    EXPECT_EQ(ReadBE16(&plain.sampleSize), 16);
    // The rate is 16.16 fixed point: 44100 becomes 0xAC440000. That is beyond a signed 32-bit
    // integer, so the cast must come before the shift.
    EXPECT_EQ(ReadBE32(&plain.sampleRate), uint32_t(tone.rate) << 16);
    Handle two = 0;
    // The converted description arrives in a new handle, which the test owns and disposes of once
    // it is copied out.
    ASSERT_EQ(TbSoundDescriptionConvert(kSoundDescriptionKindPlain, kSoundDescriptionKindVersion2, description, &two),
              noErr);
    TbSoundDescriptionV2 version2;
    ASSERT_EQ(TbHandleSize(two), 72);
    std::memcpy(&version2, TbHandleDeref(two), sizeof version2);
    TbHandleDispose(two);
    EXPECT_EQ(ReadBE16(&version2.always3), 3);
    EXPECT_EQ(ReadBE32(&version2.always65536), 0x10000u);
    EXPECT_EQ(ReadBE32(&version2.structureSize), 72u);
    // Version 2 holds the rate as a big-endian 64-bit float. It is put together from two 32-bit
    // halves, and the bits are then copied into a double.
    const uint64_t bits = uint64_t(ReadBE32(&version2.sampleRateBits)) << 32 |
                          ReadBE32(reinterpret_cast<const uint8_t*>(&version2.sampleRateBits) + 4);
    double rate = 0;
    std::memcpy(&rate, &bits, sizeof rate);
    EXPECT_EQ(rate, double(tone.rate));
    EXPECT_EQ(ReadBE32(&version2.channels), uint32_t(tone.channels));
    EXPECT_EQ(ReadBE32(&version2.bitsPerChannel), 16u);
    Handle extension = 0;
    EXPECT_EQ(TbSoundDescriptionExtensionGet(description, kSoundDescriptionWaveExtension, &extension), kErrResNotFound);

    const std::string expected = ToneSamples(tone);
    // Both tones come to 176400 bytes: 2 * 44100 * 1 * 2 for "low" and 2 * 22050 * 2 * 2 for
    // "high".
    ASSERT_EQ(expected.size(), size_t(kSeconds) * tone.rate * tone.channels * 2);
    const int32_t frameBytes = tone.channels * 2;
    // A limit of 0 leaves the portion's size to the decoder. The other limit is one byte more than
    // 1000 frames, 2001 bytes for mono and 4001 for stereo, so a fetch that filled it to the last
    // byte would split a frame and fail the check of bytes against count.
    for (const int32_t limit : {0, 1000 * frameBytes + 1}) {
      std::string fetched;
      int64_t time = 0;
      for (;;) {
        int32_t bytes = 0, count = 0;
        int64_t duration = 0;
        const OSErr status = TbMediaSampleGet(media, data, limit, time, nullptr, &bytes, &duration, &count);
        if (status == kErrMediaPastEnd) break;
        ASSERT_EQ(status, noErr) << time;
        // The loop moves on only by what was fetched; a success that brought nothing could
        // otherwise keep it running for ever.
        ASSERT_GT(count, 0);
        if (limit != 0) EXPECT_LE(bytes, limit);
        EXPECT_EQ(bytes, count * frameBytes);
        // One unit of media time is one frame, so the duration of a portion equals its count and
        // can be added to time directly.
        EXPECT_EQ(duration, count);
        fetched.append(static_cast<const char*>(TbHandleDeref(data)), size_t(bytes));
        time += duration;
      }
      EXPECT_EQ(time, int64_t(kSeconds) * tone.rate) << limit;
      // Compared inside EXPECT_TRUE so that a failure does not print both strings of samples.
      EXPECT_TRUE(fetched == expected) << "limit " << limit;
    }
    // From the middle on: the samples of that place.
    int32_t bytes = 0, count = 0;
    int64_t duration = 0;
    // Time tone.rate is one second in, which is byte 88200 of either tone. The loop before has
    // already run to the end, so this fetch also has to go back.
    ASSERT_EQ(TbMediaSampleGet(media, data, 100 * frameBytes, tone.rate, nullptr, &bytes, &duration, &count), noErr);
    EXPECT_TRUE(std::memcmp(TbHandleDeref(data), expected.data() + size_t(tone.rate) * frameBytes, size_t(bytes)) == 0);
    // One byte less than a frame leaves room for no whole sample, and that is an error rather than
    // an empty portion.
    EXPECT_EQ(TbMediaSampleGet(media, data, frameBytes - 1, 0, nullptr, &bytes, &duration, &count),
              kErrMediaBufferTooSmall);
    EXPECT_EQ(TbMovieLastError(), kErrMediaBufferTooSmall);
    // The end time itself is already past the end: the last sample of "low" is at 88199, and 88200
    // is refused.
    EXPECT_EQ(TbMediaSampleGet(media, data, 0, int64_t(kSeconds) * tone.rate, nullptr, &bytes, &duration, &count),
              kErrMediaPastEnd);
  }
  TbHandleDispose(data);
  TbHandleDispose(description);
  TbMedia* picture = TbTrackMediaGet(TbMovieTrackByType(movie_, 1, kMediaTypeVideo, kTrackByMediaType));
  const Handle none = TbHandleNew(0);
  EXPECT_EQ(TbMediaSampleDescriptionGet(picture, 1, none), kErrParam) << "a picture has no sound description";
  TbHandleDispose(none);
}

// Files that are no movie, cut ones and missing ones are refused with a
// status, at once.
TEST_F(MovieFilesTest, FilesThatAreNoMovieAreRefused) {
  const std::string film = ReadFileBytes(MoviePath());
  WriteFileBytes(Path("noise.mov"), std::string(5000, '\x33'));
  // ffmpeg writes a .mov file's index after the media data unless told otherwise, so the first
  // half lacks it. Which error this gives is left open below; only the refusal is checked.
  WriteFileBytes(Path("cut.mov"), film.substr(0, film.size() / 2));
  EXPECT_EQ(Open(Path("noise.mov"), &movie_), kErrAudioStreamDamaged);
  // A refused open must leave the pointer null, since TearDown disposes of whatever movie_ holds.
  EXPECT_EQ(movie_, nullptr);
  EXPECT_NE(Open(Path("cut.mov"), &movie_), noErr);
  EXPECT_EQ(movie_, nullptr);
  const FileSpec missing = SpecOfPath(Path("missing.mov"));
  int16_t fileRef = 0;
  EXPECT_EQ(TbMovieFileOpen(&missing, &fileRef, kMoviePermissionRead), kErrFileNotFound);
  EXPECT_EQ(TbMovieLastError(), kErrFileNotFound);
  // The failed open gave no usable reference, so closing it and reading a movie from it must both
  // report a bad reference number.
  EXPECT_EQ(TbMovieFileClose(fileRef), kErrRefNum);
  EXPECT_EQ(TbMovieFromFile(&movie_, fileRef, nullptr), kErrRefNum);
}

// A movie written as a reference reads back with the tracks it kept and
// its time scale, and nothing else is left in the folder; written again
// over the first, the reference is whole.
TEST_F(MovieFilesTest, AReferenceKeepsTheMoviesTracksAndScale) {
  ASSERT_EQ(Open(MoviePath(), &movie_), noErr);
  // This drops stream 1, "low", and leaves streams 0 and 2, so that the kept numbers have a gap.
  TbMovieTrackDispose(TbMovieTrackByType(movie_, 1, kMediaTypeSound, kTrackByMediaType));
  TbMovieTimeScaleSet(movie_, 600);
  // A folder of its own, so that the listing below shows just what writing the reference left
  // behind.
  const std::string folder = MakeTestFolder("movie-reference");
  const FileSpec spec = SpecOfPath(folder + "/film.ref");
  for (int round = 0; round < 2; ++round) {
    int16_t fileRef = 0;
    ASSERT_EQ(TbMovieFileCreate(&spec, FourCC("KSle"), 0, &fileRef), noErr);
    ASSERT_EQ(TbMovieResourceAdd(movie_, fileRef, nullptr), noErr);
    ASSERT_EQ(TbMovieFileClose(fileRef), noErr);
  }
  // The first number after "streams" is how many are kept and the rest are their numbers in the
  // media file: two of them, 0 and 2. The media path is written in full.
  EXPECT_EQ(ReadFileBytes(folder + "/film.ref"),
            "KestelMovieReference 1\nmedia " + MoviePath() + "\nscale 600\nstreams 2 0 2\nend\n");
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(dir);
  EXPECT_EQ(names, std::vector<std::string>{"film.ref"});

  TbMovie* back = nullptr;
  ASSERT_EQ(Open(folder + "/film.ref", &back), noErr);
  EXPECT_STREQ(TbMoviePath(back), MoviePath().c_str());
  EXPECT_EQ(TbMovieTimeScale(back), 600);
  EXPECT_EQ(TbMovieTrackCount(back), 2);
  TbTrack* sound = TbMovieTrackByType(back, 1, kMediaTypeSound, kTrackByMediaType);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(TbMediaTimeScale(TbTrackMediaGet(sound)), kTones[1].rate);
  // The duration follows the scale read from the reference: 2 s * 600 = 1200.
  EXPECT_EQ(TbTrackDuration(sound), int64_t(kSeconds) * 600);
  EXPECT_EQ(TbMovieTrackByType(back, 2, kMediaTypeSound, kTrackByMediaType), nullptr);
  TbMovieDispose(back);
}

// A damaged reference is refused as damaged, whatever is wrong in it; one
// whose media file is gone says so. A sound file's cover picture is no
// track: a reference that keeps it is damaged, not read without it.
TEST_F(MovieFilesTest, ADamagedReferenceIsRefused) {
  const std::string media = "media " + MoviePath() + "\n";
  const std::string head = "KestelMovieReference 1\n";
  const std::string covered = Path("covered.flac");
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i color=c=red:s=16x16:d=1 -frames:v 1 '" + Path("cover.png") + "'")
                .status,
            0);
  // The FLAC file gets the sound as stream 0 and the cover as stream 1, marked as an attached
  // picture. low.wav is the one left by the suite's setup.
  ASSERT_EQ(RunTool("ffmpeg -v error -y -i '" + Path("low.wav") + "' -i '" + Path("cover.png") +
                    "' -map 0:a -map 1:v -c:a flac -c:v png -disposition:v:0 attached_pic '" + covered + "'")
                .status,
            0);
  const std::string coveredMedia = "media " + covered + "\n";
  struct Case {
    const char* what;
    std::string text;
    OSErr status;
  };
  // Most of the refused texts alter a single thing in the whole one, so each stands for one check.
  // The film has streams 0 to 2, so "streams 1 9" names one it lacks, and "streams 3 1 2" promises
  // three but lists two. "media gone" is well formed, so its status comes from the media file and
  // not from the text.
  const Case cases[] = {
      {"whole", head + media + "scale 1000\nstreams 1 1\nend\n", noErr},
      {"cut before its end", head + media + "scale 1000\nstreams 1 1\n", kErrMovieReferenceDamaged},
      {"cut inside a line", head + media + "scale 1000\nstreams 2 1", kErrMovieReferenceDamaged},
      {"no scale", head + media + "streams 1 1\nend\n", kErrMovieReferenceDamaged},
      {"a scale of 0", head + media + "scale 0\nstreams 1 1\nend\n", kErrMovieReferenceDamaged},
      {"a stream it does not hold", head + media + "scale 1000\nstreams 1 9\nend\n", kErrMovieReferenceDamaged},
      {"streams out of order", head + media + "scale 1000\nstreams 2 2 1\nend\n", kErrMovieReferenceDamaged},
      {"fewer streams than counted", head + media + "scale 1000\nstreams 3 1 2\nend\n", kErrMovieReferenceDamaged},
      {"an unknown line", head + media + "scale 1000\nstreams 1 1\nwhat 1\nend\n", kErrMovieReferenceDamaged},
      {"lines after its end", head + media + "scale 1000\nstreams 1 1\nend\nmore\n", kErrMovieReferenceDamaged},
      {"a relative media path", head + "media film.mov\nscale 1000\nstreams 1 1\nend\n", kErrMovieReferenceDamaged},
      {"media gone", head + "media " + Path("gone.mov") + "\nscale 1000\nstreams 1 1\nend\n", kErrFileNotFound},
      {"a sound without its cover", head + coveredMedia + "scale 1000\nstreams 1 0\nend\n", noErr},
      {"a cover picture kept", head + coveredMedia + "scale 1000\nstreams 2 0 1\nend\n", kErrMovieReferenceDamaged},
      {"bytes of nothing", head + std::string(3000, '\0'), kErrMovieReferenceDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same file, so its movie is disposed of before the next text is
    // written.
    const std::string path = Path("damaged.ref");
    WriteFileBytes(path, c.text);
    TbMovie* movie = nullptr;
    EXPECT_EQ(Open(path, &movie), c.status);
    // A movie comes back exactly when the status is noErr; in the refused cases the dispose below
    // is given null.
    EXPECT_EQ(movie != nullptr, c.status == noErr);
    TbMovieDispose(movie);
  }
}

}  // namespace
