// The timing of a node's blocks and its report. Modes 0 and 1 run on the
// thread that renders the node and only touch the node's own figures and,
// for an overrun, the engine's error word; the lines of modes 2 and 3 are
// written on the user-interface thread once the devices stopped.
#include "audio/graph/node_profile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio_dialog_hooks.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/render/track_render.h"
#include "core/pascal_strings.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_list.h"

std::atomic<uint8_t> gProfileOn{0};
Handle gProfileReport = 0;
void (*gProfileTestDelay)(AudioChannelNode* node) = nullptr;

namespace {

// At most this many plug-ins of one rack are named.
constexpr int32_t kProfiledChainLength = 64;
constexpr char kHeading[] = "====== PlugIn Profile ==========\n";
constexpr char kLineEnd[] = "\r\n";

// A node may take up to two blocks of audio before it counts as too slow:
// elapsed >= 2 x frames x 1e9 / rate, multiplied out, since every timed
// block asks.
bool Overran(const AudioChannelNode* node, uint64_t elapsed) {
  if (node->sampleRate <= 0.0f) return false;
  return double(elapsed) * double(node->sampleRate) >= 2.0 * double(node->framesPerBlock) * 1e9;
}

void EndBlock(AudioChannelNode* node, int64_t* times) {
  if (gProfileTestDelay != nullptr) gProfileTestDelay(node);
  const uint64_t now = TimePerformanceNanoseconds();
  const uint64_t elapsed = now - uint64_t(times[0]);
  // Where the next node's time may start.
  times[0] = int64_t(now);
  node->profileLast = elapsed;
  if (elapsed > node->profileLargest) node->profileLargest = elapsed;
  ++node->profileCount;
  node->profileTotal += double(elapsed);
  if (gOfflineRenderActive.load(std::memory_order_relaxed) != 0) return;
  if (gEngineMode.load(std::memory_order_relaxed) == kEngineStatePlaying && Overran(node, elapsed))
    PostEngineError(kMsgPluginsTooSlow);
}

// Where the node's plug-ins sit, as the lines name it.
int32_t PlaceLine(const AudioChannelNode* node, char* out, size_t room, const char* lineEnd) {
  if (node->busNumberPlus1 != 0) return std::snprintf(out, room, " on Aux %d%s", node->busNumberPlus1 - 1, lineEnd);
  return std::snprintf(out, room, " on Track %d%s", node->trackIndex + 1, lineEnd);
}

// The figures' times in seconds.
struct ProfileSeconds {
  long double total, average, largest;
  double slice;
};
ProfileSeconds SecondsOf(const AudioChannelNode* node) {
  ProfileSeconds s{};
  s.total = static_cast<long double>(node->profileTotal) * 1e-9L;
  s.average = static_cast<long double>(node->profileTotal) / (static_cast<long double>(node->profileCount) * 1e9L);
  s.largest = static_cast<long double>(node->profileLargest) * 1e-9L;
  s.slice = node->sampleRate > 0.0f ? double(node->framesPerBlock) / double(node->sampleRate) : 0.0;
  return s;
}

void WriteDebugLines(const AudioChannelNode* node, const ConstStringPtr* names, int32_t count) {
  char line[320];
  for (int32_t i = 0; i < count; ++i) {
    if ((gProfileOn.fetch_and(uint8_t(~kProfileHeadingDue)) & kProfileHeadingDue) != 0) OutputDebugStringA(kHeading);
    std::string text = names[i] != nullptr ? StringFromPascal(names[i]) : std::string();
    // The metronome's click track is no track of the song: its plug-in is
    // named alone, on a line of its own.
    if (node->internalTrack == 0) {
      PlaceLine(node, line, sizeof line, "\n");
      text += line;
    } else {
      text += '\n';
    }
    OutputDebugStringA(text.c_str());
  }
  const ProfileSeconds s = SecondsOf(node);
  std::snprintf(line, sizeof line,
                "core=%d Total Calls=%d, Total Time=%Lf, Avg. Time=%Lf, Max Time=%Lf, Slice Time=%f\n",
                int32_t(node->core), int32_t(node->profileCount), s.total, s.average, s.largest, s.slice);
  OutputDebugStringA(line);
}

void AppendReportLines(const AudioChannelNode* node, const ConstStringPtr* names, int32_t count) {
  gProfileOn.fetch_and(uint8_t(~kProfileHeadingDue));
  char line[320];
  for (int32_t i = 0; i < count; ++i) {
    AppendReportText(&gProfileReport, names[i], true, false);
    PlaceLine(node, line, sizeof line, "");
    AppendReportText(&gProfileReport, line, false, true);
  }
  const ProfileSeconds s = SecondsOf(node);
  std::snprintf(line, sizeof line, " Total Time=%Lf, Avg. Time=%Lf, Max Time=%Lf, Slice Time=%f", s.total, s.average,
                s.largest, s.slice);
  AppendReportText(&gProfileReport, line, false, true);
}

// The names of the rack's plug-ins, in chain order, from the plug-in list.
int32_t ChainNames(const AudioChannelNode* node, ConstStringPtr* names) {
  if (node->rack == nullptr || node->rack->chainHead == nullptr) return 0;
  int32_t count = 0;
  for (; count < kProfiledChainLength; ++count) {
    PluginInstance* instance = ChainInstanceAt(node->rack->chainHead, count);
    if (instance == nullptr) break;
    const PluginListEntry* entry = GetPluginListEntry(reinterpret_cast<intptr_t>(instance), kPluginEntryByInstance);
    names[count] = entry != nullptr ? PluginListEntryName(entry) : reinterpret_cast<ConstStringPtr>("\0");
  }
  return count;
}

}  // namespace

void ProfileNode(AudioChannelNode* node, int64_t* times, int32_t mode) {
  switch (mode) {
    case kProfileStart: times[0] = int64_t(TimePerformanceNanoseconds()); return;
    case kProfileEnd: EndBlock(node, times); return;
    case kProfileDebugLines:
    case kProfileReportLines: {
      if (node->profileCount == 0) return;
      ConstStringPtr names[kProfiledChainLength];
      const int32_t count = ChainNames(node, names);
      if (count > 0) WriteNodeProfileLines(node, names, count, mode);
      return;
    }
    default: return;
  }
}

void WriteNodeProfileLines(const AudioChannelNode* node, const ConstStringPtr* names, int32_t count, int32_t mode) {
  if (count <= 0 || node->profileCount == 0) return;
  if (mode == kProfileDebugLines) {
    WriteDebugLines(node, names, count);
  } else if (mode == kProfileReportLines && node->internalTrack == 0) {
    AppendReportLines(node, names, count);
  }
}

OSErr AppendReportText(Handle* report, const void* text, bool lengthPrefixed, bool lineEnd) {
  const auto* bytes = static_cast<const uint8_t*>(text);
  int32_t length = 0;
  if (bytes != nullptr) {
    if (lengthPrefixed) {
      length = bytes[0];
      ++bytes;
    } else {
      length = int32_t(std::strlen(reinterpret_cast<const char*>(bytes)));
    }
  }
  const int32_t added = length + (lineEnd ? 2 : 0);
  if (*report == 0) {
    *report = TbHandleNewZeroed(1);
    if (*report == 0) return TbMemoryLastError();
  }
  // The text so far, without its NUL.
  const int32_t used = TbHandleSize(*report) - 1;
  TbHandleResize(*report, used + added + 1);
  if (const OSErr status = TbMemoryLastError(); status != noErr) return status;
  auto* at = static_cast<uint8_t*>(TbHandleDeref(*report)) + used;
  if (length > 0) std::memcpy(at, bytes, size_t(length));
  if (lineEnd) std::memcpy(at + length, kLineEnd, 2);
  at[added] = 0;
  return noErr;
}

void ShowProfileReport() {
  gAudioDialogs.ShowProfileReport(gProfileReport);
  if (gProfileReport != 0) TbHandleDispose(gProfileReport);
  gProfileReport = 0;
}

bool ProfileReportDue() {
  return gEngineError.load() == kMsgPluginsTooSlow && (gProfileOn.load() & kProfileSwitch) != 0;
}
