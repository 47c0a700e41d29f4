// Playback of the jukebox's list through the audio engine. The jukebox and
// the song share the engine: the jukebox only starts it while the song is
// stopped, and changes player 0 only while the engine is stopped.
#include "jukebox/jukebox_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/streams/decoded_streams.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/audio_service.h"
#include "audiofiles/conversions.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/media_decoder.h"
#include "audiofiles/ogg_adapter.h"
#include "audiofiles/sample_formats.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_movie_audio.h"
#include "jukebox/jukebox_time_display.h"
#include "jukebox/jukebox_times.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/status.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "ui/alerts.h"
#include "ui/preference_settings.h"

JukeboxViewHooks gJukeboxView = {};
bool gJukeboxFastForward = false;

namespace {

// The device's sub-blocks a block (16.16): one normally, two while Fast
// Forward is down.
constexpr int32_t kNormalSubBlocks = 0x10000;
constexpr int32_t kFastForwardSubBlocks = 2 * kNormalSubBlocks;

// Previous within this much of an item's start goes to the previous entry.
constexpr double kRestartThresholdSeconds = 3.99;

// Set by Stop: the tick ends playback instead of moving on.
bool gJukeboxStopRequested = false;
// The file player 1 holds, and whether this item already tried to
// preload the next one (a file that does not load is tried once).
std::string gJukeboxPreloadedPath;
bool gJukeboxPreloadTried = false;

// Entries passed over in a row because their files are missing: once every
// visible entry was, the list ends instead of looping over none.
int32_t gJukeboxPassedOver = 0;

void RefreshPlayState() {
  if (gJukeboxView.RefreshPlayState != nullptr) gJukeboxView.RefreshPlayState();
}
void ScrollJukeboxTo(int32_t position) {
  if (gJukeboxView.ScrollToPosition != nullptr) gJukeboxView.ScrollToPosition(position);
}

bool IsMissingFile(OSErr status) {
  constexpr OSErr kErrNoSound = -2048;
  constexpr OSErr kErrFolderNotFound = -35;
  return status == kErrFileNotFound || status == kErrFolderNotFound || status == kErrRefNum || status == kErrNoSound;
}

void ClearPlayer(JukeboxPlayer* player) {
  ReleaseJukeboxMovie(&player->movie);
  if (player->memoryData != 0) TbHandleDispose(player->memoryData);
  CloseJukeboxStream(player);
  *player = JukeboxPlayer{};
  player->entry = -1;
  player->movie.entry = -1;
}

// Reads the samples of an audio file of a format the program reads into
// the player.
OSErr LoadPlainSamples(const std::string& path, JukeboxPlayer* player) {
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                                &file);
  if (status != noErr) return status;
  SoundDescription format{};
  int64_t frames = 0;
  int64_t dataOffset = 0;
  float rate = 0.0f;
  status = OpenAudioForRead(file, &format, &frames, &dataOffset, &rate);
  // Whole bytes per sample of what the sample layer reads as stored; the
  // engine plays no other format from memory.
  int64_t bytesPerFrame = 0;
  if (GetStreamSampleFormatClass(format.code, format.bits, nullptr) != kClassUnreadable) {
    bytesPerFrame = int64_t((format.bits + 7) / 8) * format.channels;
  } else if (status == noErr) {
    status = kErrAudioCompressed;
  }
  const int64_t bytes = frames * bytesPerFrame;
  // The engine's records count an item's bytes in 32 bits.
  if (status == noErr && (bytes <= 0 || bytes > INT32_MAX || dataOffset > INT32_MAX)) status = kErrAudioDataSize;
  Handle samples = 0;
  if (status == noErr) {
    samples = TbHandleNew(int32_t(bytes));
    if (samples == 0) status = kErrMemFull;
  }
  if (status == noErr) {
    int32_t got = 0;
    status = NativeFileReadAt(file, dataOffset, TbHandleDeref(samples), int32_t(bytes), &got);
    if (status == noErr && got != int32_t(bytes)) status = kErrAudioStreamDamaged;
  }
  NativeFileClose(file);
  if (status != noErr) {
    if (samples != 0) TbHandleDispose(samples);
    return status;
  }
  player->state = kJukeboxPlayerInMemory;
  player->memoryData = samples;
  player->dataBytes = int32_t(bytes);
  player->dataStart = int32_t(dataOffset);
  player->sampleRate = rate;
  player->format = format;
  return noErr;
}

// Ogg, FLAC and the media reader's items are decoded by their own decoder
// into a temporary AIFF file of this process, read from there and the file
// deleted.
OSErr DecodeForPlayer(const FileSpec* source, uint8_t kind, NativeFile destination) {
  switch (kind) {
    case kJukeboxPlayerOgg: return DecodeOggToAiff(source, destination, kImportingAudioMessage);
    case kJukeboxPlayerFlac: return DecodeFlacToAiff(source, destination, kImportingAudioMessage);
    default: return DecodeMediaFoundationToAiff(source, destination, kImportingAudioMessage);
  }
}

// The temporary AIFF a decoded item goes through: one per process, in the
// temporary folder, made empty.
OSErr CreateJukeboxTempFile(std::string* path, NativeFile* file) {
  char folder[1024];
  if (const OSErr status = PlatformFolderPath(FolderKind::Temporary, folder, sizeof folder); status != noErr)
    return status;
  *path = std::string(folder) + "/.kestel-jukebox-" + std::to_string(getpid()) + ".aif";
  return NativeFileOpen(path->c_str(), FileAccess::ReadWrite, FileShare::None, FileDisposition::CreateAlways, file);
}

OSErr LoadDecodedSamples(const FileSpec* source, uint8_t kind, JukeboxPlayer* player) {
  std::string path;
  NativeFile file = kNoNativeFile;
  OSErr status = CreateJukeboxTempFile(&path, &file);
  if (status != noErr) return status;
  status = DecodeForPlayer(source, kind, file);
  NativeFileClose(file);
  if (status == noErr) status = LoadPlainSamples(path, player);
  NativeFileDelete(path.c_str());
  return status;
}

bool PlaysFromOwnReaders(uint8_t kind) {
  return kind == kJukeboxPlayerPlainAudio || kind == kJukeboxPlayerWave;
}

// Movies and MP3 files play through the movie services, their sound loaded
// on the service passes.
bool PlaysThroughMovie(uint8_t kind) { return kind == kJukeboxPlayerMovie || kind == kJukeboxPlayerMp3Movie; }

// Bytes of the item's samples, whole frames, for frames at the output's rate.
int64_t BytesOfOutputFrames(const JukeboxPlayer& player, int64_t frames) {
  const int64_t bytesPerFrame = JukeboxPlayerFrameBytes(player);
  const double outputRate = GetJukeboxOutputRate();
  const double itemFrames =
      player.sampleRate > 0 && outputRate > 0 ? double(frames) * player.sampleRate / outputRate : double(frames);
  return std::clamp<int64_t>(int64_t(itemFrames) * bytesPerFrame, 0, player.dataBytes);
}

// The item's frames at the output's rate.
int64_t ItemOutputFrames(const JukeboxPlayer& player) {
  const double outputRate = GetJukeboxOutputRate();
  const double frames = double(JukeboxPlayerFrames(player));
  return player.sampleRate > 0 && outputRate > 0 ? int64_t(std::ceil(frames * outputRate / player.sampleRate))
                                                 : int64_t(frames);
}

// A loaded movie's first slices load at once: a short item is then whole
// and plays, or is ready, without waiting for a service pass; a longer one
// loads on there. A decoded one is ready as it opens.
OSErr OpenMovieForPlayer(int32_t entryIndex, JukeboxPlayer* player) {
  const OSErr status = OpenJukeboxMovie(entryIndex, &player->movie, player);
  if (status != noErr || !JukeboxMovieLoading(*player)) return status;
  bool done = false;
  return LoadJukeboxMovieSlices(player, &done);
}

void PopJukeboxTick() {
  if (TopPlayProcedure() == JukeboxServiceTick) PopPlayProcedure();
}

bool LoaderOnTop() { return TopPlayProcedure() == LoadJukeboxMovieAudio; }

// The song's audio as it was before the jukebox took the engine: its
// armed inputs and record track.
void RestoreSongAudio() {
  if (gCurrentSection != nullptr) gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 0);
}

// Stops the engine; the frames played count into the list's total.
void StopJukeboxEngineCore(bool restoreSong) {
  // Still loading: the engine never started.
  if (LoaderOnTop()) PopPlayProcedure();
  if (JukeboxOwnsEngine()) {
    const int64_t played = std::max<int64_t>(0, gPositionOffset64.load());
    StopAudioEngine(kStopRelease, false);
    gJukebox.playedTotal += played;
    if (restoreSong) RestoreSongAudio();
  }
  ReleaseJukeboxEngineSource();
  gJukeboxNode = nullptr;
}

// The list ended with the sleep timer on: the computer sleeps, the frame
// window told before and after (the system says nothing when it wakes, so
// the suspend's return stands for the wake), and the timer goes off.
void SleepAfterJukeboxList() {
  const HWND frame = gProgram.GetFrameWindow != nullptr ? gProgram.GetFrameWindow() : 0;
  if (frame != 0) SendMessage(frame, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  SuspendComputer();
  if (frame != 0) SendMessage(frame, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  SetJukeboxSleepTimer(false);
}

// A main output whose device has a driver: one the jukebox can play on.
const OutputChannel* PlayableMainOutput(int32_t outputIndex) {
  const OutputChannel* output =
      outputIndex >= 0 && outputIndex < gMainOutputCount ? GetOutputRecord(outputIndex) : nullptr;
  return output != nullptr && FindOutputDriver(output->slotType[0]) != nullptr ? output : nullptr;
}

bool JukeboxEntryDisabled(int32_t position) {
  const int32_t entry = JukeboxOrderToEntry(position);
  return entry >= 0 && (gJukeboxEntries[size_t(entry)].flags & kJukeboxEntryDisabled) != 0;
}

}  // namespace

OSErr PrepareStreamedPlayer(const FileSpec* source, uint8_t kind, JukeboxPlayer* player, int64_t countedFrames,
                            MediaSoundReader* counter) {
  DecodedStream& stream = player->stream;
  stream = DecodedStream{};
  stream.file = *source;
  OSErr status = noErr;
  switch (kind) {
    case kJukeboxPlayerOgg:
      status = OpenOggStream(&stream);
      CloseOggStream(&stream);
      player->state = kJukeboxPlayerOggStream;
      break;
    case kJukeboxPlayerFlac:
      status = OpenFlacForStream(&stream, false);
      player->state = kJukeboxPlayerFlacStream;
      break;
    default:
      status = counter != nullptr ? SelectMediaFoundationPcmOutput(counter, &stream)
                                  : OpenMediaFoundationReader(&stream, nullptr, kMediaReaderFormat);
      player->state = countedFrames > 0 ? kJukeboxPlayerMovieDecode : kJukeboxPlayerMediaStream;
      // Counted frames replace the length the file states.
      if (status == noErr && countedFrames > 0) stream.totalBytes = countedFrames * DecodedFrameBytes(stream);
      break;
  }
  // The engine's records count an item's bytes in 32 bits, and an item
  // whose length its file does not state is decoded whole instead.
  if (status == noErr && (stream.totalBytes <= 0 || stream.totalBytes > INT32_MAX)) status = kErrAudioDataSize;
  if (status != noErr) {
    player->state = kJukeboxPlayerIdle;
    return status;
  }
  player->dataBytes = int32_t(stream.totalBytes);
  player->dataStart = 0;
  player->sampleRate = stream.sampleRate;
  player->format = SoundDescription{};
  player->format.code = DecodedStreamSourceCode(stream);
  player->format.channels = stream.channels;
  player->format.bits = stream.bits;
  player->format.rateFixed = FixedPointRate(stream.sampleRate);
  return noErr;
}


OSErr StartJukeboxPlayer(int32_t playerIndex, int32_t entryIndex) {
  if (playerIndex < 0 || playerIndex >= kJukeboxPlayerCount || entryIndex < 0 || entryIndex >= JukeboxEntryCount())
    return kErrParam;
  JukeboxPlayer* player = &gJukebox.players[playerIndex];
  ClearPlayer(player);
  const JukeboxEntry& entry = gJukeboxEntries[size_t(entryIndex)];
  const std::string path = SpecPath(&entry.file);
  if (const OSErr missing = NativeFileExists(path.c_str()); missing != noErr) return missing;
  OSErr status = noErr;
  if (PlaysFromOwnReaders(entry.playerKind)) {
    status = LoadPlainSamples(path, player);
  } else if (PlaysThroughMovie(entry.playerKind)) {
    status = OpenMovieForPlayer(entryIndex, player);
  } else if (PrepareStreamedPlayer(&entry.file, entry.playerKind, player) != noErr) {
    // A file its streaming decoder does not take is decoded whole, which
    // reports what is wrong with it.
    status = LoadDecodedSamples(&entry.file, entry.playerKind, player);
  }
  if (status != noErr) {
    ClearPlayer(player);
    return status;
  }
  player->kind = entry.playerKind;
  player->entry = int16_t(entryIndex);
  if (playerIndex == 0) gJukebox.currentFile = entry.file;
  return noErr;
}

void ResetJukeboxPosition() {
  JukeboxPlayer& player = gJukebox.players[0];
  player.resumeOffset = 0;
  player.resumeBytes = 0;
  player.seekFrames = 0;
  gJukebox.pausedPosition = 0;
  if (gPlaying == 0) gPositionOffset64.store(0);
}

OSErr StopJukeboxPlayers(uint8_t mask) {
  if ((mask & kJukeboxPlayerMain) != 0 && gJukeboxPlayState == kJukeboxPlaying) StopJukeboxAndRefresh();
  for (int32_t i = 0; i < kJukeboxPlayerCount; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    const bool held = gJukebox.players[i].state != kJukeboxPlayerIdle;
    ClearPlayer(&gJukebox.players[i]);
    if (i == 0) {
      gJukeboxPlayState = kJukeboxStopped;
      gJukebox.currentFile.name[0] = 0;
      if (held) ResetJukeboxPosition();
      gJukeboxNode = nullptr;
    } else {
      gJukebox.preloadState = kJukeboxPreloadNone;
      gJukeboxPreloadedPath.clear();
    }
  }
  return noErr;
}

OSErr PlayJukeboxPosition(int32_t position, bool deferScroll, bool preload) {
  if (gPlaying != 0 || gJukeboxVisibleCount == 0) return noErr;
  gEngineError.store(0);
  if (!preload) {
    StopJukeboxEngine(false);
    if (position < 0 || position >= gJukeboxVisibleCount) return noErr;
    gJukeboxPosition = position;
  }
  const int32_t entryIndex = JukeboxOrderToEntry(position);
  if (entryIndex < 0) return noErr;
  const int32_t playerIndex = preload ? 1 : 0;
  JukeboxPlayer& player = gJukebox.players[playerIndex];
  // A positioned item of the same entry keeps its samples and resumes.
  // Entries are compared by their files: removals renumber the entries.
  const bool keeps = !preload && gJukeboxPlayState == kJukeboxPositioned && player.state != kJukeboxPlayerIdle &&
                     SpecPath(&gJukebox.currentFile) == SpecPath(&gJukeboxEntries[size_t(entryIndex)].file);
  OSErr status = noErr;
  if (!keeps) {
    if (!preload) StopJukeboxPlayers(kJukeboxPlayerMain);
    const FileSpec& file = gJukeboxEntries[size_t(entryIndex)].file;
    const bool preloaded = gJukebox.preloadState != kJukeboxPreloadNone && SpecPath(&file) == gJukeboxPreloadedPath;
    if (!preload && preloaded) {
      // The next item was preloaded: its samples move to player 0, and a
      // movie's sound still loading loads on there.
      player = gJukebox.players[1];
      gJukebox.players[1] = JukeboxPlayer{};
      gJukebox.players[1].entry = -1;
      gJukebox.currentFile = file;
    } else {
      if (!preload) StopJukeboxPlayers(kJukeboxPlayerPreload);
      status = JukeboxEntryDisabled(position) ? kErrFileNotFound : StartJukeboxPlayer(playerIndex, entryIndex);
    }
    if (!preload || status != noErr) {
      gJukebox.preloadState = kJukeboxPreloadNone;
      gJukeboxPreloadedPath.clear();
    } else {
      gJukebox.preloadState = JukeboxMovieLoading(player) ? kJukeboxPreloadLoading : kJukeboxPreloadReady;
      gJukeboxPreloadedPath = SpecPath(&file);
    }
  }
  if (deferScroll) ScrollJukeboxTo(position);
  if (preload) {
    if (status != noErr) StopJukeboxPlayers(kJukeboxPlayerPreload);
    return status;
  }
  if (IsMissingFile(status)) {
    // Passed over: the tick moves on to the next position, with an alert
    // only when nothing follows.
    if (position == gJukeboxVisibleCount - 1) ReportFileError(&gJukeboxEntries[size_t(entryIndex)].file, status);
    ++gJukeboxPassedOver;
    gJukeboxPlayState = kJukeboxPlaying;
    if (TopPlayProcedure() != JukeboxServiceTick && PushPlayProcedure(JukeboxServiceTick) != noErr)
      gJukeboxPlayState = kJukeboxStopped;
    return noErr;
  }
  if (status != noErr) {
    // A file that does not read (damaged, cut short) is named to the user;
    // nothing plays.
    ReportFileError(&gJukeboxEntries[size_t(entryIndex)].file, status);
    RefreshPlayState();
    return status;
  }
  if (JukeboxMovieLoading(player)) {
    // Playback begins once the loader has the whole sound; meanwhile the
    // item counts as playing, so that Stop ends the loading.
    gJukeboxPlayState = kJukeboxPlaying;
    gJukeboxStopRequested = false;
    if (const OSErr pushed = LoaderOnTop() ? noErr : PushPlayProcedure(LoadJukeboxMovieAudio); pushed != noErr) {
      gJukeboxPlayState = kJukeboxStopped;
      StopJukeboxPlayers(kJukeboxPlayerMain);
      RefreshPlayState();
      return pushed;
    }
    RefreshPlayState();
    return noErr;
  }
  return BeginJukeboxPlayback(entryIndex, noErr);
}

OSErr BeginJukeboxPlayback(int32_t entryIndex, OSErr status) {
  if (status == noErr) status = StartJukeboxEngine(&gJukebox);
  if (status != noErr) {
    // A start that failed part-way leaves the engine marked running.
    if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, false);
    StopJukeboxEngineCore(false);
    RestoreSongAudio();
    gJukeboxPlayState = kJukeboxStopped;
    StopJukeboxPlayers(kJukeboxPlayerMain);
    ShowErrorAlert(status);
    RefreshPlayState();
    return status;
  }
  gJukeboxPassedOver = 0;
  gJukeboxPreloadTried = false;
  SetDriverSubBlocks(gJukeboxFastForward ? kFastForwardSubBlocks : kNormalSubBlocks);
  gJukeboxPlayState = kJukeboxPlaying;
  gJukeboxStopRequested = false;
  if (TopPlayProcedure() != JukeboxServiceTick) status = PushPlayProcedure(JukeboxServiceTick);
  if (status != noErr) {
    StopJukeboxAndRefresh();
    ShowErrorAlert(status);
    return status;
  }
  JukeboxEntry& entry = gJukeboxEntries[size_t(entryIndex)];
  if (JukeboxEntrySeconds(entry) == 0) {
    const JukeboxPlayer& player = gJukebox.players[0];
    const double seconds = player.sampleRate > 0
                               ? double(JukeboxPlayerFrames(player)) / player.sampleRate
                               : 0.0;
    SetJukeboxEntryLength(&entry, seconds);
  }
  RefreshPlayState();
  return noErr;
}

bool JukeboxItemEnded() {
  const AudioChannelNode* node = gJukeboxNode;
  const JukeboxPlayer& player = gJukebox.players[0];
  if (node == nullptr || node->finished.load() != 0 || player.state == kJukeboxPlayerIdle) return true;
  // The stream's last half may hold silence after the material: the item
  // ends at its own last frame.
  return JukeboxElapsedFrames() >= ItemOutputFrames(player);
}

void JukeboxServiceTick() {
  // Stopped from elsewhere: the tick only goes.
  if (gJukeboxPlayState != kJukeboxPlaying) {
    PopJukeboxTick();
    return;
  }
  // Another run took the engine (the song started): the jukebox stops
  // without touching that run and does not move on.
  if (gJukeboxNode != nullptr && !JukeboxOwnsEngine()) {
    StopJukeboxEngine(false);
    PopJukeboxTick();
    RefreshPlayState();
    return;
  }
  const bool playing = !gJukeboxStopRequested && gEngineError.load() == 0 && !JukeboxItemEnded();
  if (playing) {
    UpdateJukeboxTimeDisplay(false);
    if (gJukebox.preloadState == kJukeboxPreloadLoading) {
      LoadJukeboxMovieAudio();
      return;
    }
    // The next item loads while this one plays, so that it starts at once.
    const int32_t next = gJukeboxPosition + 1;
    if (!gJukeboxPreloadTried && gJukebox.preloadState == kJukeboxPreloadNone && next < gJukeboxVisibleCount) {
      gJukeboxPreloadTried = true;
      PlayJukeboxPosition(next, false, true);
    }
    return;
  }
  const bool stopped = gJukeboxStopRequested || gEngineError.load() != 0;
  const int32_t ended = gJukeboxPosition;
  StopJukeboxEngine(false);
  PopJukeboxTick();
  gJukeboxStopRequested = false;
  if (stopped) {
    RestoreSongAudio();
    RefreshPlayState();
    return;
  }
  int32_t next = ended + 1;
  bool sleepNow = false;
  if (JukeboxSleepTimerOn() && gSleepTimerSeconds > 0) {
    const int32_t entry = JukeboxOrderToEntry(ended);
    if (entry >= 0) gSleepTimerSeconds -= JukeboxEntrySeconds(gJukeboxEntries[size_t(entry)]);
    if (gSleepTimerSeconds <= 0) {
      gSleepTimerSeconds = 0;
      sleepNow = true;
    }
  }
  if (!sleepNow && next >= gJukeboxVisibleCount && (gJukeboxFlags[0] & kJukeboxOverallLoop) != 0) {
    if ((gJukeboxFlags[0] & kJukeboxReshuffleOnWrap) != 0 && gJukeboxShuffle) ShuffleJukeboxOrder();
    next = 0;
  }
  if (!sleepNow && next < gJukeboxVisibleCount && gJukeboxPassedOver < gJukeboxVisibleCount) {
    // Editing Mode leaves the list where the user is working in it.
    PlayJukeboxPosition(next, gPlaybackScrollSwitch == 0, false);
    return;
  }
  // The list ended: the song has its audio back.
  gJukeboxPassedOver = 0;
  ScrollJukeboxTo(next);
  StopJukebox();
  if (JukeboxSleepTimerOn()) SleepAfterJukeboxList();
  RestoreSongAudio();
  gJukeboxPosition = next;
  UpdateJukeboxTimeDisplay(true);
  RefreshPlayState();
}

bool JukeboxSleepTimerOn() { return (gJukeboxFlags[1] & kJukeboxSleepOff) == 0; }

void SetJukeboxSleepTimer(bool on) {
  gJukeboxFlags[1] = uint8_t(on ? gJukeboxFlags[1] & ~kJukeboxSleepOff : gJukeboxFlags[1] | kJukeboxSleepOff);
  if (on) {
    gJukeboxFlags[0] &= uint8_t(~kJukeboxOverallLoop);
    gJukeboxTimeMode = kJukeboxTimeRemaining;
  }
  UpdateJukeboxTimeDisplay(true);
}

void StepJukeboxSleepTime() {
  constexpr int32_t kSteps[] = {40 * kSecondsPerMinute, 20 * kSecondsPerMinute, 10 * kSecondsPerMinute,
                                5 * kSecondsPerMinute, 0};
  if (gSleepTimerSeconds <= 0) {
    gSleepTimerSeconds = kSteps[0];
    return;
  }
  for (const int32_t step : kSteps) {
    if (step < gSleepTimerSeconds) {
      gSleepTimerSeconds = step;
      return;
    }
  }
}

void PauseJukebox(bool restoreSong) {
  if (LoaderOnTop()) {
    // Stopped while the item still loaded: nothing played, nothing resumes.
    StopJukeboxEngineCore(restoreSong);
    gJukeboxPlayState = kJukeboxStopped;
    return;
  }
  const bool hadNode = gJukeboxNode != nullptr;
  const bool owns = JukeboxOwnsEngine();
  const bool ended = hadNode && (!owns || JukeboxItemEnded());
  const int64_t played = owns ? std::max<int64_t>(0, gPositionOffset64.load()) : 0;
  StopJukeboxEngineCore(restoreSong);
  if (!hadNode) return;
  JukeboxPlayer& player = gJukebox.players[0];
  if (ended || player.state == kJukeboxPlayerIdle) {
    gJukeboxPlayState = kJukeboxStopped;
    return;
  }
  gJukebox.pausedPosition += played;
  const int64_t offset = BytesOfOutputFrames(player, gJukebox.pausedPosition);
  player.resumeOffset = int32_t(offset);
  player.resumeBytes = int32_t(player.dataBytes - offset);
  gJukeboxPlayState = player.resumeBytes > 0 ? kJukeboxPositioned : kJukeboxStopped;
}

void StopJukeboxEngine(bool restoreSong) {
  if (gJukeboxPlayState != kJukeboxPlaying) return;
  StopJukeboxEngineCore(restoreSong);
  gJukeboxPlayState = kJukeboxStopped;
  ResetJukeboxPosition();
  StopJukeboxPlayers(kJukeboxPlayerMain);
}

void StopJukeboxAndRefresh() {
  StopJukeboxEngine(true);
  RefreshPlayState();
  PopJukeboxTick();
}

void PlayJukebox() {
  if (gJukeboxPlayState == kJukeboxPlaying) return;
  const int32_t position = gJukeboxPosition >= 0 && gJukeboxPosition < gJukeboxVisibleCount ? gJukeboxPosition : 0;
  PlayJukeboxPosition(position, true, false);
}

OSErr ChooseJukeboxOutput(int32_t outputIndex) {
  const OutputChannel* output = PlayableMainOutput(outputIndex);
  if (output == nullptr) return kErrParam;
  // The node is built for one output and driver: a playing item is paused
  // and resumed on the new one, never re-pointed under the device's thread.
  const bool wasPlaying = gJukeboxPlayState == kJukeboxPlaying && JukeboxOwnsEngine();
  if (wasPlaying) PauseJukebox(false);
  gJukebox.outputDeviceType = output->slotType[0];
  gJukebox.outputPort = output->slotPort[0];
  gJukebox.outputChannel = output->slotChannel[0];
  gAudioDeviceType = output->slotType[0];
  FindJukeboxOutputChannel(&gJukebox);
  if (wasPlaying && gJukeboxPlayState == kJukeboxPositioned) PlayJukebox();
  return noErr;
}

void SelectJukeboxOutputByIndex() {
  const OutputChannel* output = PlayableMainOutput(gJukebox.outputIndex);
  if (output == nullptr) return;
  gJukebox.outputDeviceType = output->slotType[0];
  gJukebox.outputPort = output->slotPort[0];
  gJukebox.outputChannel = output->slotChannel[0];
}

void SetJukeboxFastForward(bool on) {
  gJukeboxFastForward = on;
  SetDriverSubBlocks(on ? kFastForwardSubBlocks : kNormalSubBlocks);
}

void StopJukebox() {
  SetJukeboxFastForward(false);
  if (gJukeboxPlayState != kJukeboxPlaying) return;
  PauseJukebox(true);
  PopJukeboxTick();
  gJukeboxStopRequested = false;
  RefreshPlayState();
}

void SeekJukebox(int32_t percent) {
  constexpr int32_t kWhole = 100;
  const bool wasPlaying = gJukeboxPlayState == kJukeboxPlaying;
  if (wasPlaying) PauseJukebox(false);
  JukeboxPlayer& player = gJukebox.players[0];
  if (player.state == kJukeboxPlayerIdle) {
    const int32_t entry = JukeboxOrderToEntry(gJukeboxPosition);
    if (entry < 0 || StartJukeboxPlayer(0, entry) != noErr) return;
    // Positioning needs the item's length: a movie's sound loads whole now.
    for (bool done = !JukeboxMovieLoading(player); !done;) {
      if (LoadJukeboxMovieSlices(&player, &done) != noErr) {
        StopJukeboxPlayers(kJukeboxPlayerMain);
        return;
      }
    }
  }
  const int64_t bytesPerFrame = JukeboxPlayerFrameBytes(player);
  const int64_t frames = JukeboxPlayerFrames(player);
  if (frames == 0) return;
  // At most the last frame: a seek never leaves nothing to play.
  const int64_t frame =
      std::min<int64_t>(std::llround(double(std::clamp(percent, 0, kWhole)) * double(frames) / kWhole), frames - 1);
  player.resumeOffset = int32_t(frame * bytesPerFrame);
  player.resumeBytes = player.dataBytes - player.resumeOffset;
  const double outputRate = GetJukeboxOutputRate();
  gJukebox.pausedPosition =
      player.sampleRate > 0 && outputRate > 0 ? int64_t(double(frame) * outputRate / player.sampleRate) : frame;
  player.seekFrames = int32_t(gJukebox.pausedPosition);
  gJukeboxPlayState = kJukeboxPositioned;
  if (wasPlaying) PlayJukebox();
  RefreshPlayState();
}

int64_t JukeboxElapsedFrames() {
  const int64_t running = gJukeboxPlayState == kJukeboxPlaying ? std::max<int64_t>(0, gPositionOffset64.load()) : 0;
  return gJukebox.pausedPosition + running;
}

void StepJukebox(int32_t step, int32_t mode) {
  const int32_t count = gJukeboxVisibleCount;
  if (count == 0) return;
  const bool selecting = mode < 0;
  int32_t start = gJukeboxPosition;
  if (selecting || (start < 0 && gJukeboxPlayState != kJukeboxPlaying)) {
    for (int32_t p = 0; p < count; ++p) {
      if ((gJukeboxEntries[size_t(JukeboxOrderToEntry(p))].flags & kJukeboxEntrySelected) != 0) {
        start = p;
        break;
      }
    }
  }
  if (start < 0 || start >= count) start = 0;
  const bool playing = gJukeboxPlayState == kJukeboxPlaying;
  const double rate = GetJukeboxOutputRate();
  const double elapsed = playing && rate > 0 ? double(JukeboxElapsedFrames()) / rate : 0.0;
  if (step < 0 && playing && !selecting && elapsed > kRestartThresholdSeconds) {
    PauseJukebox(false);
    ResetJukeboxPosition();
    PlayJukeboxPosition(start, true, false);
    return;
  }
  int32_t position = start;
  do {
    position = (position + step + count) % count;
  } while (!selecting && position != start && JukeboxEntryDisabled(position));
  if (!selecting && playing) {
    PlayJukeboxPosition(position, true, false);
    return;
  }
  if (selecting) {
    for (int32_t p = 0; p < count; ++p)
      gJukeboxEntries[size_t(JukeboxOrderToEntry(p))].flags &= uint8_t(~kJukeboxEntrySelected);
    gJukeboxEntries[size_t(JukeboxOrderToEntry(position))].flags |= kJukeboxEntrySelected;
  } else {
    StopJukeboxPlayers(kJukeboxPlayerMain);
    gJukeboxPosition = position;
  }
  ScrollJukeboxTo(position);
  RefreshPlayState();
}
