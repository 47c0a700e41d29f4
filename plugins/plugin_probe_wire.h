// What the program and its probing helper say to each other over their
// socket: a request is a 32-bit length and the library's path; the answer
// is one ProbeAnswer. Both ends are built from the same sources, so the
// records travel in memory order.
#pragma once
#include <cstddef>
#include <cstdint>

// The probing helper's executable, beside the program's.
constexpr const char kProbeHelperName[] = "kestel_plugin_probe";
// The helper's end of the socket.
constexpr int kProbeChannelFd = 3;
// The longest path a request carries.
constexpr uint32_t kProbeMaxPath = 4096;
// Room for a CLAP plug-in's feature words, each ended by ';', then a NUL.
constexpr size_t kProbeFeaturesSize = 256;

// What the helper found in one library.
struct ProbeAnswer {
  uint8_t format;      // kProbeFormat...
  uint8_t stateFlags;  // the plug-in list's state bits
  int16_t inputCount;
  int16_t outputCount;
  int16_t pad;
  uint32_t uniqueId;  // VST 2: the effect's; CLAP: the identity of descriptor 0's id
  int32_t category;   // VST 2: effGetPlugCategory's answer
  // CLAP: descriptor 0's feature words, each ended by ';' (those that do not
  // fit whole are left out).
  char features[kProbeFeaturesSize];
};
// Unloadable: the system refused the library itself (a library of another
// system, or one whose dependencies are missing), which says nothing of
// whether it holds a plug-in.
constexpr uint8_t kProbeFormatNone = 0, kProbeFormatVst2 = 1, kProbeFormatClap = 2, kProbeFormatUnloadable = 3;
