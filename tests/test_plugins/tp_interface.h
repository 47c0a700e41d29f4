// What the tests know of the small test plug-ins built beside them
// (tp_gain.so, tp_synth.so, tp_shell.so, tp_bigout.so, tp_thread.so,
// tp_slow.so, tp_params.so, and the bridge's tp_proxy.so and tp_bootstrap.so
// in the build folder): the log each one exports, the settings
// read from the environment when an effect is made, and the request a test
// hands through effVendorSpecific to make a plug-in call its host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/vst2.h"

// Exported by every test plug-in, reached with dlopen(RTLD_NOLOAD) and dlsym:
// copies the log (one line per event, see each plug-in) into out, at most
// capacity - 1 bytes and a NUL, and answers the log's whole length.
using TpLogProc = size_t (*)(char* out, size_t capacity);
using TpLogClearProc = void (*)();
constexpr const char* kTpLogSymbol = "tp_log";
constexpr const char* kTpLogClearSymbol = "tp_log_clear";

// Environment settings, read when an effect is made.
// tp_gain: the latency reported (and applied) from creation.
constexpr const char* kTpGainLatencyEnv = "TP_GAIN_LATENCY";
// tp_gain: a latency set only during the first processReplacing, as some
// packaged plug-ins do; with kTpGainLateIoChangedEnv = 1 the plug-in also
// calls audioMasterIOChanged from inside that call.
constexpr const char* kTpGainLateLatencyEnv = "TP_GAIN_LATE_LATENCY";
constexpr const char* kTpGainLateIoChangedEnv = "TP_GAIN_LATE_IOCHANGED";
// tp_gain: 1 reports an editor (effFlagsHasEditor; it never opens one).
constexpr const char* kTpGainEditorEnv = "TP_GAIN_EDITOR";
// tp_gain: the vendor version it reports (effGetVendorVersion; 0 at
// first), and the vendor string ("Kestel Tests" at first; set empty, it
// answers none).
constexpr const char* kTpGainVendorVersionEnv = "TP_GAIN_VENDOR_VERSION";
constexpr const char* kTpGainVendorEnv = "TP_GAIN_VENDOR";
// tp_gain: the unique id it reports, in decimal (kTpGainId at first).
constexpr const char* kTpGainUniqueIdEnv = "TP_GAIN_UNIQUE_ID";
// tp_gain: 1 adds to every sample it writes the C library generator's next
// draw, scaled into [0, kTpGainDrawScale), as plug-ins that dither or
// modulate with rand() do.
constexpr const char* kTpGainDrawsEnv = "TP_GAIN_DRAWS";
constexpr float kTpGainDrawScale = 1.0f / 1024.0f;
// tp_proxy: 1 makes BridgeMain answer no effect.
constexpr const char* kTpProxyRefuseEnv = "TP_PROXY_REFUSE";
// tp_proxy: the output count of the effect BridgeMain makes (2 at first).
constexpr const char* kTpProxyOutputsEnv = "TP_PROXY_OUTPUTS";
// tp_synth: the latency reported (the impulses come that many frames late).
constexpr const char* kTpSynthLatencyEnv = "TP_SYNTH_LATENCY";
// tp_synth: 1 sends every MIDI event received back to the host
// (audioMasterProcessEvents, index 666) from inside processReplacing.
constexpr const char* kTpSynthEchoEnv = "TP_SYNTH_ECHO";
// tp_synth: the unique id it reports, in decimal (kTpSynthId at first).
constexpr const char* kTpSynthUniqueIdEnv = "TP_SYNTH_UNIQUE_ID";
// tp_synth: the names it gives keys through effGetMidiKeyName, as
// "key=name" items parted by ';' (a key with no item is not named; an item
// may give an empty name or one beginning with '-').
constexpr const char* kTpSynthKeyNamesEnv = "TP_SYNTH_KEY_NAMES";
// tp_synth: how many programs it has, named "Program 1", "Program 2"...
// (none at first).
constexpr const char* kTpSynthProgramsEnv = "TP_SYNTH_PROGRAMS";
// tp_slow: how long its entry takes to make the effect, in milliseconds
// (none at first), as a big library loading from a busy disk does.
constexpr const char* kTpSlowEntryDelayEnv = "TP_SLOW_ENTRY_DELAY_MS";
// tp_shell: 1 makes a container without members.
constexpr const char* kTpShellEmptyEnv = "TP_SHELL_EMPTY";
// tp_bigout: the input and output counts reported (default 2 and 129).
constexpr const char* kTpBigoutInputsEnv = "TP_BIGOUT_INPUTS";
constexpr const char* kTpBigoutOutputsEnv = "TP_BIGOUT_OUTPUTS";

// tp_params: the parameter count (12 when not set).
constexpr const char* kTpParamsCountEnv = "TP_PARAMS_COUNT";
constexpr int32_t kTpParamsDefaultCount = 12;

// Every plug-in: 1 turns the log off (benchmarks).
constexpr const char* kTpQuietEnv = "TP_QUIET";

// Unique ids.
constexpr int32_t kTpGainId = VstFourCharCode("TpGn"), kTpSynthId = VstFourCharCode("TpSy"),
                  kTpShellId = VstFourCharCode("TpSh"), kTpBigoutId = VstFourCharCode("TpBo"),
                  kTpThreadId = VstFourCharCode("TpTh"), kTpSlowId = VstFourCharCode("TpSl"),
                  kTpNoisyId = VstFourCharCode("TpNy"),
                  kTpProxyId = VstFourCharCode("TpPx"), kTpBootstrapId = VstFourCharCode("TpBs"),
                  kTpParamsId = VstFourCharCode("TpPa");
// tp_clap_ids's one descriptor id, and the setting that makes its init
// fail ("init-fails") or its factory missing ("no-factory").
constexpr const char* kTpClapIdsId = "org.kestel.tp-clap-ids.\xC3\xA9";
constexpr const char* kTpClapIdsModeEnv = "TP_CLAP_IDS_MODE";
// What tp_noisy prints on its standard output and error while it loads.
constexpr const char* kTpNoisyOutText = "tp_noisy on standard output";
constexpr const char* kTpNoisyErrorText = "tp_noisy on standard error";
// tp_noisy: bytes to print on its standard output while it is made, in
// numbered lines of kTpNoisyLineBytes ("<line text> <n> ...."), then the
// line "<last line text> <count of lines>".
constexpr const char* kTpNoisyPrintBytesEnv = "TP_NOISY_PRINT_BYTES";
constexpr int32_t kTpNoisyLineBytes = 100;
constexpr const char* kTpNoisyLineText = "tp_noisy line";
constexpr const char* kTpNoisyLastLineText = "tp_noisy printed lines:";
// tp_noisy: a file to write the id of a child process into, which it
// starts while it is made and which sleeps until it is killed, holding the
// standard output and error it inherited.
constexpr const char* kTpNoisyChildPidFileEnv = "TP_NOISY_CHILD_PID_FILE";
// tp_shell's members, in the order effShellGetNextPlugin names them.
constexpr int32_t kTpShellMemberIds[3] = {VstFourCharCode("TpS1"), VstFourCharCode("TpS2"),
                                          VstFourCharCode("TpS3")};
constexpr const char* kTpShellMemberNames[3] = {"Shell Member One", "Shell Member Two", "Shell Member Three"};

// effVendorSpecific with index kTpCallHost and ptr a TpHostCall: the
// plug-in calls its host with the request, from inside the dispatcher call
// (so on the caller's thread, on behalf of the instance), and stores the
// answer. The dispatcher answers 1.
constexpr int32_t kTpCallHost = VstFourCharCode("TpCb");
struct TpHostCall {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  void* ptr;
  float opt;
  intptr_t answer;
};
// effVendorSpecific with index kTpSetLatency: initialDelay becomes value
// (tp_gain and tp_synth); with a non-null ptr the plug-in then calls
// audioMasterIOChanged.
constexpr int32_t kTpSetLatency = VstFourCharCode("TpLt");

// tp_thread: the number of audioMasterGetTime calls its threads have made.
using TpThreadCallsProc = int64_t (*)();
constexpr const char* kTpThreadCallsSymbol = "tp_thread_calls";
