// The click instrument. Loading (resume and rate
// changes) happens on the host's control thread and reads files and
// allocates; events and rendering come on its audio thread and only read
// the loaded samples, so the host must not process while it changes the
// rate, as the interface asks of it.
#include "metronome/metronome_plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "metronome/click_file.h"

namespace {

void CopyText(char* to, const char* from, size_t capacity) {
  std::strncpy(to, from, capacity - 1);
  to[capacity - 1] = '\0';
}

// Paths the plug-in builds stay within what the program's file layer takes.
constexpr size_t kMaxClickPath = 260;

// The folder this library was loaded from: many Linux hosts answer the
// folder request with 0, and the build makes the clicks beside the library.
std::string OwnLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Folder and file name joined by exactly one '/', whether or not the host's
// folder ends in one.
std::string JoinPath(const std::string& folder, const char* name) {
  size_t end = folder.size();
  while (end > 0 && folder[end - 1] == '/') --end;
  return folder.substr(0, end) + '/' + name;
}

}  // namespace

MetronomePlugin::MetronomePlugin(audioMasterCallback host) : ExtendedEffect(host, 1, 0) {
  SetInputCount(0);
  SetOutputCount(1);
  SetFlag(effFlagsCanReplacing, true);
  IsSynth(true);
  SetUniqueId(VstFourCharCode("TvMe"));
}

OSErr MetronomePlugin::LoadClickSamples() {
  // Hosts switch the plug-in on at every start: clicks already loaded are
  // not a failure.
  if (!beatSamples_.empty() && !barSamples_.empty()) return noErr;
  const char* hostFolder = GetDirectory();
  const std::string folder =
      hostFolder != nullptr && hostFolder[0] != '\0' ? std::string(hostFolder) : OwnLibraryFolder();
  if (folder.empty()) return kErrFileNotFound;
  struct Click {
    const char* name;
    std::vector<float>* samples;
  };
  for (const Click& click : {Click{"MBeat.aif", &beatSamples_}, Click{"MBar.aif", &barSamples_}}) {
    const std::string path = JoinPath(folder, click.name);
    if (path.size() >= kMaxClickPath) return kErrPathTooLong;
    if (!click.samples->empty()) continue;
    double fileRate = 0;
    const OSErr status = LoadClickFile(path.c_str(), GetSampleRate(), click.samples, &fileRate);
    if (status != noErr) return status;
    fileSampleRate_ = float(fileRate);
    convertedRate_ = GetSampleRate();
  }
  return noErr;
}

OSErr MetronomePlugin::ResumeMetronome() {
  lastLoadStatus_ = LoadClickSamples();
  return lastLoadStatus_;
}

void MetronomePlugin::SetMetronomeSampleRate(float rate) {
  Effect::SetSampleRate(rate);
  if (rate == convertedRate_) return;
  StopPlaying();
  beatSamples_.clear();
  beatSamples_.shrink_to_fit();
  barSamples_.clear();
  barSamples_.shrink_to_fit();
  lastLoadStatus_ = LoadClickSamples();
}

void MetronomePlugin::StopPlaying() {
  playing_ = 0;
  position_ = 0;
  playingBuffer_ = nullptr;
  playingLength_ = 0;
}

int32_t MetronomePlugin::ProcessMidiEvents(VstEvents* events) {
  // The host's list runs on past the two entries the record declares.
  VstEvent* const* list = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    const uint8_t status = uint8_t(midi->midiData[0]);
    const int32_t kind = status & 0xF0;
    if (kind == 0x80 || kind == 0x90) {
      const int32_t key = midi->midiData[1] & 0x7F;
      const int32_t velocity = kind == 0x80 ? 0 : midi->midiData[2] & 0x7F;
      // A note-off of the sounding key lets the click ring out; a silent
      // note of another key starts that key's click at gain 0, which
      // silences the click that was sounding.
      if (velocity > 0 || key != lastKey_) {
        position_ = 0;
        TriggerClick(key, velocity, midi->deltaFrames);
      }
    } else if (kind == 0xB0 && (midi->midiData[1] & 0x7F) == 126) {
      StopPlaying();
    }
  }
  return 1;
}

void MetronomePlugin::TriggerClick(int32_t key, int32_t velocity, int32_t deltaFrames) {
  const std::vector<float>& click = key < kFirstBeatKey ? barSamples_ : beatSamples_;
  if (click.empty()) return;
  playingBuffer_ = click.data();
  playingLength_ = int32_t(click.size());
  lastKey_ = key;
  startOffset_ = std::max(0, deltaFrames);
  playing_ = 1;
  gain_ = float(velocity) / 127.0f;
}

void MetronomePlugin::RenderClick(float** outputs, int32_t frames) {
  if (outputs == nullptr || outputs[0] == nullptr || frames <= 0) return;
  float* out = outputs[0];
  int32_t at = 0;
  if (playing_) {
    // An event's offset past the block is kept within it.
    const int32_t offset = std::min(startOffset_, frames - 1);
    std::fill(out, out + offset, 0.0f);
    at = offset;
    startOffset_ = 0;
    while (at < frames) {
      if (position_ >= playingLength_) {
        StopPlaying();
        break;
      }
      // The run of the click this block holds, in one loop the compiler
      // can vectorise.
      const int32_t run = std::min(frames - at, playingLength_ - position_);
      const float* from = playingBuffer_ + position_;
      for (int32_t i = 0; i < run; ++i) out[at + i] = from[i] * gain_;
      at += run;
      position_ += run;
    }
  }
  std::fill(out + at, out + frames, 0.0f);
}

void MetronomePlugin::SetProgramName(const char* name) { CopyText(programName_, name, sizeof programName_); }

void MetronomePlugin::GetProgramName(char* name) { CopyText(name, programName_, kVstMaxProgNameLen); }

bool MetronomePlugin::GetEffectName(char* name) {
  CopyText(name, "Metronome", kVstMaxEffectNameLen);
  return true;
}

bool MetronomePlugin::GetVendorString(char* text) {
  CopyText(text, "Tavrel Technology", kVstMaxVendorStrLen);
  return true;
}

bool MetronomePlugin::GetProductString(char* text) {
  CopyText(text, "Metronome", kVstMaxProductStrLen);
  return true;
}

int32_t MetronomePlugin::CanDo(const char* what) {
  return std::strcmp(what, "receiveVstEvents") == 0 || std::strcmp(what, "receiveVstMidiEvent") == 0 ? 1 : -1;
}
