// Probing a plug-in library without trusting it: the library is loaded in
// a helper process with a time limit, so that a library that crashes or
// hangs while it loads or answers cannot take the program down, and what
// it prints goes to the debug sink. One helper serves a whole scan and is
// started again after a library took it down. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "plugins/plugin_probe_wire.h"

struct PluginProbeResult {
  uint8_t kind;        // kPluginKindVst, kPluginKindClap, or kPluginKindInvalid for neither
  uint8_t stateFlags;  // kPluginStateInstrument, kPluginStateHasEditor, kPluginStateSendsMidi
  int16_t inputCount;
  int16_t outputCount;
  uint8_t unloadable;  // the system could not load the library (kind Invalid)
  uint8_t pad;
  uint32_t uniqueId;  // VST 2: the effect's; CLAP: the identity of descriptor 0
  int32_t category;   // VST 2: effGetPlugCategory's answer (10: a shell)
  // CLAP: the first plug-in's feature words, each ended by ';'.
  char features[kProbeFeaturesSize];
};

// 0 with the result filled; a status when the helper crashed
// (kErrProbeCrashed), hung (kErrProbeTimedOut) or could not be started
// (the result then says kind Invalid).
OSErr ProbePluginLibrary(const char* path, PluginProbeResult* result);
// Ends the probing helper a scan started.
void EndPluginProbes();
// The longest a library may take to be probed, in milliseconds (10 s at
// first: big libraries load slowly from a cold disk).
void SetPluginProbeTimeLimit(int32_t milliseconds);
