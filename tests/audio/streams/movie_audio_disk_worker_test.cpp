// A node playing a compressed file on the running disk worker: every half
// is decoded there, walk by walk, ahead of the thread that plays it, which
// only posts the walks and takes the halves once whole; the node ends at
// the half that brings nothing. The file is made by sox and flac here and
// the halves compared with sox's reading of the same tone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/movie_tracks.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/worker_threads.h"
#include "audio/streams/disk_streaming.h"
#include "audio/streams/movie_audio_stream.h"
#include "platform/movie_audio.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int kWorkerToneRate = 44100;
constexpr int kWorkerToneChannels = 2;
constexpr int32_t kWorkerHalfFrames = 2048;
constexpr int kWorkerTimeoutSeconds = 8;

TEST(MovieAudioOnDiskWorker, DecodesEveryHalfAheadOnTheWorker) {
  const std::string folder = MakeTestFolder("movie-audio-worker");
  const std::string wav = folder + "/tone.wav";
  const std::string flac = folder + "/tone.flac";
  ASSERT_EQ(RunTool("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.7 sine 330 sine 550 vol 0.5").status, 0);
  ASSERT_EQ(RunTool("flac -s -f '" + wav + "' -o '" + flac + "'").status, 0);
  const std::string tone = RunTool("sox '" + wav + "' -t s16 -").text;
  ASSERT_FALSE(tone.empty());

  MovieAudioRecord record{};
  const FileSpec spec = SpecOfPath(flac);
  ASSERT_EQ(OpenMovieOfFile(&spec, &record.movie), noErr);
  AudioChannelNode node{};
  ClearChannelNode(&node);
  const int32_t frameBytes = kWorkerToneChannels * int32_t(sizeof(int16_t));
  std::vector<uint8_t> halves[2];
  for (int32_t half = 0; half < 2; ++half) {
    halves[half].assign(size_t(kWorkerHalfFrames) * size_t(frameBytes), 0x55);
    node.streamBuffers[half] = halves[half].data();
  }
  node.halfFrames = kWorkerHalfFrames;
  node.conversion.channelCount = kWorkerToneChannels;
  node.conversion.destination.sampleSize = 16;
  ASSERT_EQ(StartMovieAudio(&node, &record, kWorkerToneRate, kWorkerHalfFrames * frameBytes), noErr);

  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, kWorkerTimeoutSeconds), noErr);
  ASSERT_TRUE(WalksOnDiskWorker());
  std::string played;
  const int32_t bound = int32_t(0.7 * kWorkerToneRate) / kWorkerHalfFrames + 3;
  int32_t walks = 0;
  for (; walks < bound; ++walks) {
    const int32_t half = walks & 1;
    PostHalfWalk(&node, half);
    ASSERT_TRUE(WaitUntil([&] { return !HalfWalksPending(&node); })) << "walk " << walks;
    if (node.fills.ended[half].load() != 0) break;
    played.append(reinterpret_cast<const char*>(halves[half].data()), halves[half].size());
  }
  StopWorkerThread(&gDiskWorker);
  EXPECT_LT(walks, bound) << "the node never ended";

  ASSERT_GE(played.size(), tone.size());
  EXPECT_LT(played.size() - tone.size(), size_t(kWorkerHalfFrames * frameBytes));
  EXPECT_TRUE(played.compare(0, tone.size(), tone) == 0) << "the halves are not the tone's samples";
  EXPECT_EQ(played.find_first_not_of('\0', tone.size()), std::string::npos) << "the last half ends in silence";
  StopMovieAudio(&node);
  EXPECT_EQ(record.savedTime, uint32_t(tone.size() / size_t(frameBytes)));
  TbMovieDispose(record.movie);
}

}  // namespace
