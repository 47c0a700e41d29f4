// The jukebox's players and its start of the audio engine: the item in
// player 0 plays through one channel node on the driver of the jukebox's
// output, with the song's aux busses and master still in the path.
// User-interface thread only; between the start and StopAudioEngine the
// driver's thread and the disk worker read player 0's samples.
#pragma once
#include <cstdint>

#include "audio/streams/movie_audio_stream.h"
#include "audiofiles/decoded_stream.h"
#include "model/audio_records.h"
#include "platform/types.h"

struct AudioChannelNode;
struct TbMovie;
struct TbMovieAudioExtraction;

// What a player holds.
enum JukeboxPlayerState : int32_t {
  kJukeboxPlayerIdle = 0,
  // The item's samples (read from its file, or decoded from it) are held
  // in memory.
  kJukeboxPlayerInMemory = 1,
  // The item's file is decoded while it plays, block by block, by its
  // format's decoder: Ogg Vorbis, FLAC, or the media reader.
  kJukeboxPlayerOggStream = 2,
  // A movie's sound of variable compression whose length its file only
  // estimates: its frames counted from its packets, decoded while it plays
  // by the media reader.
  kJukeboxPlayerMovieDecode = 3,
  // A movie's sound, decoded while it plays by the movie services, half by
  // half, straight into the engine's samples.
  kJukeboxPlayerMovieStream = 4,
  kJukeboxPlayerFlacStream = 6,
  kJukeboxPlayerMediaStream = 7,
};

// The movie a player's sound is loaded from, open while it loads: the
// sound is extracted as 16-bit samples at the movie's own rate and
// channels.
struct JukeboxMovie {
  TbMovie* movie;
  TbMovieAudioExtraction* extraction;
  int64_t nextFrame;     // the frame, at the movie's rate, the next slice begins at
  int32_t loadedBytes;
  int16_t entry;         // the entry it was opened for
  int16_t channels;
  int16_t bits;
  uint32_t rateFixed;    // 16.16
};

// Whether the player's item is decoded while it plays.
bool JukeboxPlayerStreams(int32_t state);

struct JukeboxPlayer {
  int32_t state;         // JukeboxPlayerState
  int32_t dataBytes;     // bytes of samples
  int32_t dataStart;     // where the samples began in the file
  int32_t resumeOffset;  // bytes into the samples at which playback resumes (0: the start)
  int32_t resumeBytes;   // bytes from the resume offset to the end
  float sampleRate;
  Handle memoryData;     // the samples, dataBytes long
  uint16_t kind;         // JukeboxPlayerKind of the entry
  int16_t entry;         // the entry it holds, -1 when none
  SoundDescription format;
  int32_t seekFrames;    // frames at which a seek positioned the item
  JukeboxMovie movie;    // while a movie's sound loads, or plays decoded
  MovieAudioRecord sound;  // a decoded movie's place for the jukebox node
  // A streamed item's file and format (its decoder open only while the
  // engine plays it); dataBytes is then what the file states.
  DecodedStream stream;
};

// Bytes of one frame of the player's samples (at least 1), and its
// frames.
int32_t JukeboxPlayerFrameBytes(const JukeboxPlayer& player);
int64_t JukeboxPlayerFrames(const JukeboxPlayer& player);

// Play states.
constexpr int32_t kJukeboxStopped = 0;
constexpr int32_t kJukeboxPlaying = 1;
constexpr int32_t kJukeboxPositioned = 2;  // paused, or sought while stopped

constexpr int32_t kJukeboxPlayerCount = 2;

// Preload states of player 1.
constexpr int32_t kJukeboxPreloadNone = 0;
constexpr int32_t kJukeboxPreloadLoading = 1;
constexpr int32_t kJukeboxPreloadReady = 2;

// The jukebox's state beside its list. The play state itself is
// gJukeboxPlayState, which the service pass and the device watcher read.
struct JukeboxRecord {
  JukeboxPlayer players[kJukeboxPlayerCount];  // 0 plays, 1 preloads the next item
  int32_t preloadState;                        // 0 none, 1 loading, 2 ready
  int64_t pausedPosition;                      // frames into the item (output rate)
  int64_t playedTotal;                         // frames played since the list was loaded
  FileSpec currentFile;                        // player 0's file; its name empty when released
  uint8_t outputDeviceType;                    // 0: not chosen
  uint8_t outputPort;
  uint8_t outputChannel;
  int32_t outputIndex;                         // in the outputs table, -1 when none
};
extern JukeboxRecord gJukebox;

// The node that plays player 0 while the engine runs for the jukebox; null
// otherwise.
extern AudioChannelNode* gJukeboxNode;

// Plays player 0 on the jukebox's output (the program's default device
// and its first port when none was chosen): stops a running engine, builds
// the busses and the jukebox's node, fills its first halves and starts the
// devices. 0: the devices run. -227 when a running engine would not stop;
// 121 (the engine is then marked running; the caller's stop ends it) when
// the output has no driver or the driver no output pair; -50 when player 0
// holds nothing; the status of the node's allocation, reader or buffers.
OSErr StartJukeboxEngine(JukeboxRecord* jukebox);

// True while the engine runs the jukebox's own run: another run (the
// song's) may have taken the engine over meanwhile, and the jukebox then
// never stops it.
bool JukeboxOwnsEngine();

// Closes a streamed player's decoder when it is open (the node's release
// closes it otherwise).
void CloseJukeboxStream(JukeboxPlayer* player);

// Lets go of what the last start made for player 0 (its region table and
// channel record). Only while the engine is stopped.
void ReleaseJukeboxEngineSource();

// The output matching the jukebox's device type, port and channel, stored
// in its output index (-1 when none).
int32_t FindJukeboxOutputChannel(JukeboxRecord* jukebox);

// The output's rate: the jukebox node's driver while one runs, else the
// output's driver, else 0.
double GetJukeboxOutputRate();
