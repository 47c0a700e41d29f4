// What the tests know of the CLAP test plug-in built beside them, in two
// libraries from one source: tp_clap.clap (with the gui extension) and
// tp_clap_nogui.clap (without). Each holds three plug-ins: a synth that
// writes an impulse at every note-on as tp_synth.so does, a stereo gain, and
// a third effect with a note output port. The library exports the
// interface's entry "clap_entry", the log of every test plug-in (tp_log,
// one line per event), its counts and controls (tp_clap_shared) and a road
// to the host of its newest instance (tp_clap_call_host).
#pragma once
#include <atomic>
#include <cstdint>

constexpr const char* kTpClapFile = "tp_clap.clap";
constexpr const char* kTpClapNoGuiFile = "tp_clap_nogui.clap";

// The plug-ins in the factory's order.
constexpr uint32_t kTpClapPluginCount = 3;
constexpr uint32_t kTpClapSynthIndex = 0, kTpClapGainIndex = 1, kTpClapThirdIndex = 2;
constexpr const char* kTpClapIds[kTpClapPluginCount] = {"com.kestel.test.clap-synth", "com.kestel.test.clap-gain",
                                                        "com.kestel.test.clap-third"};
constexpr const char* kTpClapNames[kTpClapPluginCount] = {"TP Clap Synth", "TP Clap Gain", "TP Clap Third"};
constexpr const char* kTpClapVendor = "Kestel Tests";
constexpr const char* kTpClapVersion = "1.2.3";

// Parameters, in get_info's order, by id. Every plug-in has all four; the
// gain and the third effect multiply their input by Gain.
constexpr uint32_t kTpClapParamCount = 4;
constexpr uint32_t kTpClapGainParam = 100;    // 0 to 2, default 1
constexpr uint32_t kTpClapStepsParam = 200;   // stepped, 0 to 10, default 5
constexpr uint32_t kTpClapHiddenParam = 300;  // hidden, 0 to 1, default 0.25
constexpr uint32_t kTpClapSwitchParam = 400;  // stepped 0 to 1, default 1; "On" from 0.5 up, else "Off"

// The state blob (all little-endian): "TPCS", version 1, the count of
// values, then per value its parameter id (u32) and value (f64). A blob of
// another size, magic, version or with an unknown id or a value out of its
// range is refused and changes nothing.
constexpr uint32_t kTpClapStateMagic = 0x53435054;  // "TPCS" read as a little-endian word
constexpr uint32_t kTpClapStateVersion = 1;
constexpr uint32_t kTpClapStateHeaderSize = 12, kTpClapStateValueSize = 12;

// Preset discovery: one provider declares one file location, the folder
// named by TP_CLAP_PRESET_DIR (none when unset), and the file extension
// "tpcp". A preset file is text, one setting a line: "name=<name>",
// "key=<load key>" and "<parameter id>=<value>". get_metadata gives
// begin_preset (name, load key), each null when its line is missing;
// preset-load's from_location applies the values and tells the host
// `loaded` with what it was asked.
constexpr const char* kTpClapPresetDirEnv = "TP_CLAP_PRESET_DIR";
constexpr const char* kTpClapPresetExtension = "tpcp";
constexpr const char* kTpClapProviderId = "com.kestel.test.clap-presets";

// Environment settings ("1" turns a refusal on), read at each call, beside
// the controls below for tests that run the program itself.
constexpr const char* kTpClapFailInitEnv = "TP_CLAP_FAIL_INIT";         // the entry's init answers false
constexpr const char* kTpClapFailActivateEnv = "TP_CLAP_FAIL_ACTIVATE"; // activate answers false
constexpr const char* kTpClapFailStartEnv = "TP_CLAP_FAIL_START";       // start_processing answers false
constexpr const char* kTpClapLatencyEnv = "TP_CLAP_LATENCY";            // the latency of new instances
// A period in milliseconds: every instance registers a timer at its init.
constexpr const char* kTpClapTimerEnv = "TP_CLAP_TIMER_MS";
// The key names the note-name extension gives, as "key:name" items
// separated by ";" (none when unset).
constexpr const char* kTpClapNoteNamesEnv = "TP_CLAP_NOTE_NAMES";
// The library answers as a careless plug-in may (the malformed control).
constexpr const char* kTpClapMalformedEnv = "TP_CLAP_MALFORMED";
// The factory asks the host for an extension inside create_plugin, which
// the interface forbids (the extensionsInCreate control).
constexpr const char* kTpClapExtensionsInCreateEnv = "TP_CLAP_EXTENSIONS_IN_CREATE";

// The library's counts and controls, shared with the tests through
// tp_clap_shared (dlopen with RTLD_NOLOAD, dlsym).
struct TpClapShared {
  // Calls counted.
  std::atomic<int32_t> entryInits{0}, entryDeinits{0};
  std::atomic<int32_t> creates{0}, inits{0}, destroys{0}, liveInstances{0};
  std::atomic<int32_t> activates{0}, deactivates{0}, starts{0}, stops{0}, resets{0}, processes{0}, flushes{0};
  std::atomic<int32_t> mainThreadCallbacks{0}, timerCalls{0};
  std::atomic<int32_t> stateSaves{0}, stateLoads{0}, stateLoadsRefused{0};
  std::atomic<int32_t> providerInits{0}, metadataCalls{0}, presetLoads{0};
  std::atomic<int32_t> guiCreates{0}, guiDestroys{0}, guiShows{0}, guiHides{0}, guiParents{0};
  // Calls the interface forbids in the state they came in (each is logged
  // as "protocol <what>"): an instance made, activated, processed or
  // destroyed out of order (destroyed while active or before its gui), the
  // entry initialised twice or closed while an instance lives, an input
  // event outside its block or out of time order.
  std::atomic<int32_t> protocolErrors{0};
  // Controls: non-zero makes the call answer false (a null factory for
  // nullFactory).
  std::atomic<int32_t> failEntryInit{0}, failActivate{0}, failStartProcessing{0}, nullFactory{0};
  // Non-zero: the descriptors have null name, vendor, description and
  // features and the version "1.x", and every extension table has a null
  // function (params get_info and flush, audio and note ports get, state
  // load, latency get, timer on_timer, preset-load from_location, gui
  // is_api_supported). Read when a descriptor or an extension is asked for.
  std::atomic<int32_t> malformed{0};
  // Non-zero: create_plugin asks the host for "clap.thread-check" before it
  // answers (the host's answer is logged as "extension in create <found>").
  std::atomic<int32_t> extensionsInCreate{0};
  // The latency new instances report (frames; -1: TP_CLAP_LATENCY or 0).
  std::atomic<int32_t> latency{-1};
};
using TpClapSharedProc = TpClapShared* (*)();
constexpr const char* kTpClapSharedSymbol = "tp_clap_shared";

// tp_clap_call_host (call, a, b, out): the newest live instance calls its
// host, from the caller's thread; answers the host's answer (true for calls
// without one) and false when there is no instance or the host lacks the
// extension. out receives the timer id of kTpClapRegisterTimer.
enum TpClapHostCall : int32_t {
  kTpClapRegisterTimer,    // timer-support register_timer (period a)
  kTpClapUnregisterTimer,  // timer-support unregister_timer (id a)
  kTpClapRequestCallback,  // request_callback
  kTpClapRequestRestart,   // request_restart
  kTpClapRescanParams,     // params rescan (flags a)
  kTpClapRequestFlush,     // params request_flush
  kTpClapMarkDirty,        // state mark_dirty
  kTpClapRequestResize,    // gui request_resize (a × b)
  kTpClapIsMainThread,     // thread-check is_main_thread
  kTpClapIsAudioThread,    // thread-check is_audio_thread
};
using TpClapCallHostProc = bool (*)(int32_t call, uint32_t a, uint32_t b, uint32_t* out);
constexpr const char* kTpClapCallHostSymbol = "tp_clap_call_host";
