/*
 * Runs a VST 2 plug-in without an audio device and returns what it plays as float vectors. Load
 * opens the library, checks the effect and switches it on; SetParameter and Render use that effect
 * without a check, so they need a successful Load first. Render works block by block and refreshes
 * timeInfo_ before it runs the plug-in, whose questions come back through Callback and Answer.
 * position_ runs on from one Render to the next until Load resets it.
 */
#include "tests/support/offline_vst_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The host being loaded on this thread: a plug-in may call back from inside
// its entry, before the host could mark the effect as its own.
thread_local OfflineVstHost* tLoadingHost = nullptr;
}  // namespace

OfflineVstHost::OfflineVstHost(double sampleRate, int32_t blockSize, OfflineTransport transport)
    : sampleRate_(sampleRate), blockSize_(blockSize), transport_(transport) {}

OfflineVstHost::~OfflineVstHost() { Release(); }

// Any earlier plug-in is released first, so a host holds one at a time. After a failure neither
// library nor effect is held, and `why`, when given, has the reason.
bool OfflineVstHost::Load(const std::string& path, std::string* why) {
  Release();
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    if (why) *why = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library_, "VSTPluginMain"));
  // Older VST 2 plug-ins export their entry as "main".
  if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library_, "main"));
  if (entry != nullptr) {
    tLoadingHost = this;
    effect_ = entry(&OfflineVstHost::Callback);
    tLoadingHost = nullptr;
  }
  if (effect_ == nullptr || effect_->magic != kEffectMagic || (effect_->flags & effFlagsCanReplacing) == 0 ||
      effect_->numInputs < 0 || effect_->numOutputs < 0) {
    if (why) *why = entry == nullptr ? "no entry" : "no usable effect";
    // Only an effect with the right magic is asked to close: without it the dispatcher field may
    // not be a function at all.
    if (effect_ != nullptr && effect_->magic == kEffectMagic) effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0);
    effect_ = nullptr;
    dlclose(library_);
    library_ = nullptr;
    return false;
  }
  // Set before effOpen: tLoadingHost is null again, so a callback made while opening finds its
  // host only through this field.
  effect_->user = this;
  effect_->dispatcher(effect_, effOpen, 0, 0, nullptr, 0);
  effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, float(sampleRate_));
  effect_->dispatcher(effect_, effSetBlockSize, 0, blockSize_, nullptr, 0);
  effect_->dispatcher(effect_, effMainsChanged, 0, 1, nullptr, 0);
  effect_->dispatcher(effect_, effStartProcess, 0, 0, nullptr, 0);
  position_ = 0;
  return true;
}

// Undoes Load in reverse. The library goes last, because the effect's code lives in it.
void OfflineVstHost::Release() {
  if (effect_ != nullptr) {
    effect_->dispatcher(effect_, effStopProcess, 0, 0, nullptr, 0);
    effect_->dispatcher(effect_, effMainsChanged, 0, 0, nullptr, 0);
    effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0);
    effect_ = nullptr;
  }
  if (library_ != nullptr) dlclose(library_);
  library_ = nullptr;
}

void OfflineVstHost::SetParameter(int32_t index, float value) { effect_->setParameter(effect_, index, value); }

// Event frames count from the start of this render, not from position_. The result has one vector
// of `frames` samples per output.
std::vector<std::vector<float>> OfflineVstHost::Render(const std::vector<std::vector<float>>& input,
                                                       const std::vector<OfflineMidiEvent>& events, int64_t frames) {
  const auto inputs = size_t(effect_->numInputs);
  const auto outputs = size_t(effect_->numOutputs);
  std::vector<std::vector<float>> result(outputs, std::vector<float>(size_t(frames)));
  std::vector<std::vector<float>> in(inputs, std::vector<float>(size_t(blockSize_)));
  std::vector<std::vector<float>> out(outputs, std::vector<float>(size_t(blockSize_)));
  // The spare pointer keeps the arrays non-empty for a plug-in without inputs or outputs.
  std::vector<float*> inPointers(inputs + 1), outPointers(outputs + 1);

  std::vector<size_t> order(events.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes and leaves the caller's events alone; stable, so events on the same frame keep
  // their given order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return events[a].frame < events[b].frame; });
  // Sized for all events at once, since they may all fall into one block; the list points into it,
  // so it must not grow.
  std::vector<VstMidiEvent> midi(events.size());
  // The list's header holds room for two pointers; the rest follow it.
  std::vector<uint8_t> listBytes(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
  auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
  size_t next = 0;

  for (int64_t start = 0; start < frames; start += blockSize_) {
    // The last block may be shorter: 1200 frames in blocks of 512 run as 512, 512 and 176.
    const auto count = int32_t(std::min<int64_t>(blockSize_, frames - start));
    for (size_t c = 0; c < inputs; ++c) {
      for (int32_t i = 0; i < count; ++i) {
        const auto at = size_t(start + i);
        // Missing channels and frames past the end of the input are silence.
        in[c][size_t(i)] = c < input.size() && at < input[c].size() ? input[c][at] : 0.0f;
      }
      inPointers[c] = in[c].data();
    }
    for (size_t c = 0; c < outputs; ++c) {
      std::fill(out[c].begin(), out[c].end(), 0.0f);
      outPointers[c] = out[c].data();
    }
    list->numEvents = 0;
    list->reserved = 0;
    while (next < order.size() && events[order[next]].frame < start + count) {
      const OfflineMidiEvent& event = events[order[next++]];
      if (event.frame < start) continue;  // before the render: never played
      VstMidiEvent& m = midi[size_t(list->numEvents)];
      m = VstMidiEvent{};
      m.type = kVstMidiType;
      m.byteSize = int32_t(sizeof(VstMidiEvent));
      // Offset within the block: with blocks of 512, an event at frame 600 goes to the second
      // block with an offset of 88.
      m.deltaFrames = int32_t(event.frame - start);
      m.midiData[0] = char(event.status);
      m.midiData[1] = char(event.data1);
      m.midiData[2] = char(event.data2);
      list->events[list->numEvents++] = reinterpret_cast<VstEvent*>(&m);
    }
    FillTimeInfo();
    // Events go in just before the block they belong to, as their offsets refer to the next
    // processReplacing call.
    if (list->numEvents > 0) effect_->dispatcher(effect_, effProcessEvents, 0, 0, list, 0);
    effect_->processReplacing(effect_, inPointers.data(), outPointers.data(), count);
    for (size_t c = 0; c < outputs; ++c) std::copy_n(out[c].begin(), count, result[c].begin() + start);
    position_ += count;
  }
  return result;
}

void OfflineVstHost::FillTimeInfo() {
  VstTimeInfo& t = timeInfo_;
  t = VstTimeInfo{};
  t.samplePos = double(position_);
  t.sampleRate = sampleRate_;
  t.tempo = transport_.tempo;
  // Quarter notes since position 0: at 48000 Hz and tempo 120, position 120000 is 2.5 seconds, so
  // 5 quarters. In 4/4 the bar then started at 4; a 6/8 bar would be 3 quarters long.
  t.ppqPos = double(position_) / sampleRate_ * transport_.tempo / 60.0;
  const double quartersPerBar = transport_.numerator * 4.0 / transport_.denominator;
  t.barStartPos = std::floor(t.ppqPos / quartersPerBar) * quartersPerBar;
  t.timeSigNumerator = transport_.numerator;
  t.timeSigDenominator = transport_.denominator;
  t.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

intptr_t OfflineVstHost::Callback(AEffect* effect, int32_t opcode, int32_t, intptr_t value, void* ptr, float) {
  OfflineVstHost* host = tLoadingHost;
  if (host == nullptr && effect != nullptr) host = static_cast<OfflineVstHost*>(effect->user);
  // With no host to ask, only the version gets a real answer: 2400 stands for VST 2.4.
  if (host == nullptr) return opcode == audioMasterVersion ? 2400 : 0;
  // Keeps one bit per opcode asked; the range check keeps the shift within 64 bits.
  if (opcode >= 0 && opcode < 64) host->asked_.fetch_or(uint64_t(1) << opcode);
  return host->Answer(opcode, value, ptr);
}

intptr_t OfflineVstHost::Answer(int32_t opcode, intptr_t, void*) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return intptr_t(sampleRate_);
    case audioMasterGetBlockSize: return blockSize_;
    // The plug-in gets the address of the host's own struct, which FillTimeInfo rewrites before
    // the next block.
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(&timeInfo_);
    case audioMasterGetCurrentProcessLevel: return transport_.processLevel;
    case audioMasterWantMidi:
    case audioMasterIOChanged: return 1;
    default: return 0;
  }
}
