// The host record a CLAP plug-in receives and the host extensions behind
// it. Every host function first finds its instance through the record; a
// plug-in that passes a record it should not have is told so on the debug
// output and the call goes no further. Plug-ins call these from any
// thread: the request bytes are set atomically, nothing here allocates.
#include <cstdio>
#include <cstring>

#include "core/thread_roles.h"
#include "docs/companion_files.h"
#include "midi/clock/transport_state.h"
#include "model/document_header.h"
#include "platform/debug_output.h"
#include "plugins/clap_host.h"
#include "plugins/plugin_format_records.h"
#include "plugins/plugin_instance.h"

namespace {

constexpr char kHostVendor[] = "Tavrel Technology";
constexpr char kHostUrl[] = "https://www.tavrel.com";
constexpr char kHostVersion[] = "7.5.1";

void SetRequest(PluginInstance* instance, int32_t request) {
  __atomic_store_n(&instance->clapRequests[request], uint8_t(1), __ATOMIC_RELEASE);
}

void RequestRestart(const clap_host* host) {
  if (PluginInstance* instance = ResolveClapHost(host)) SetRequest(instance, kClapRequestRestart);
}
void RequestProcess(const clap_host* host) { ResolveClapHost(host); }
void RequestCallback(const clap_host* host) {
  if (PluginInstance* instance = ResolveClapHost(host)) SetRequest(instance, kClapRequestCallback);
}

// The editor window's size follows the plug-in once editor windows
// resize; until then the request is granted and the window keeps its size.
void GuiResizeHintsChanged(const clap_host* host) { ResolveClapHost(host); }
bool GuiRequestResize(const clap_host* host, uint32_t, uint32_t) { return ResolveClapHost(host) != nullptr; }
bool GuiRequestShow(const clap_host* host) { return ResolveClapHost(host) != nullptr; }
bool GuiRequestHide(const clap_host* host) { return ResolveClapHost(host) != nullptr; }
void GuiClosed(const clap_host* host, bool) { ResolveClapHost(host); }
constexpr clap_host_gui kHostGui = {GuiResizeHintsChanged, GuiRequestResize, GuiRequestShow, GuiRequestHide,
                                    GuiClosed};

bool IsUserInterfaceThread() { return CurrentThreadRole() == ThreadRole::kUserInterface; }
bool IsMainThread(const clap_host* host) {
  ResolveClapHost(host);
  return IsUserInterfaceThread();
}
// A stop or an offline render runs the plug-in's processing calls on the
// user-interface thread; they are still the audio thread's calls, except
// inside the plug-in's own main-thread callback.
bool IsAudioThread(const clap_host* host) {
  PluginInstance* instance = ResolveClapHost(host);
  if (instance == nullptr) return !IsUserInterfaceThread();
  const bool inCallback = (__atomic_load_n(&instance->hostFlags, __ATOMIC_ACQUIRE) & kHostReentryGuard) != 0;
  const bool stopping = __atomic_load_n(&instance->clapRequests[kClapRequestStopping], __ATOMIC_ACQUIRE) != 0;
  if ((stopping || gOfflineRenderActive.load(std::memory_order_acquire) != 0) && !inCallback) return true;
  return !IsUserInterfaceThread();
}
constexpr clap_host_thread_check kHostThreadCheck = {IsMainThread, IsAudioThread};

void NoteNamesChanged(const clap_host* host) { ResolveClapHost(host); }
constexpr clap_host_note_name kHostNoteName = {NoteNamesChanged};

constexpr clap_host_timer_support kHostTimerSupport = {RegisterClapTimer, UnregisterClapTimer};

void ClearParameter(const clap_host* host, uint32_t, uint32_t) { ResolveClapHost(host); }
void RequestParameterFlush(const clap_host* host) {
  if (PluginInstance* instance = ResolveClapHost(host)) SetRequest(instance, kClapRequestFlush);
}
constexpr clap_host_params kHostParams = {RescanClapParams, ClearParameter, RequestParameterFlush};

void MarkStateDirty(const clap_host* host) {
  if (ResolveClapHost(host) != nullptr) gDocumentDirty = 1;
}
constexpr clap_host_state kHostState = {MarkStateDirty};

void PresetLoadError(const clap_host* host, uint32_t, const char*, const char*, int32_t, const char*) {
  ResolveClapHost(host);
}
constexpr clap_host_preset_load kHostPresetLoad = {PresetLoadError, ClapPresetLoaded};

struct HostExtension {
  const char* id;
  const void* table;
};
// Offered beside the extensions the host needs: some plug-ins announce a
// latency change without asking whether the host takes it. The latency is
// read again at every activation, which is when a change may take effect.
void LatencyChanged(const clap_host* host) { ResolveClapHost(host); }
constexpr clap_host_latency kHostLatency = {LatencyChanged};

const HostExtension kHostExtensions[] = {
    {CLAP_EXT_GUI, &kHostGui},
    {CLAP_EXT_THREAD_CHECK, &kHostThreadCheck},
    {CLAP_EXT_NOTE_NAME, &kHostNoteName},
    {CLAP_EXT_TIMER_SUPPORT, &kHostTimerSupport},
    {CLAP_EXT_PARAMS, &kHostParams},
    {CLAP_EXT_STATE, &kHostState},
    {CLAP_EXT_PRESET_LOAD, &kHostPresetLoad},
    {CLAP_EXT_LATENCY, &kHostLatency},
};

}  // namespace

void FillClapHostRecord(PluginInstance* instance) {
  clap_host& host = instance->records->hostRecord.host;
  host.clap_version = kClapHostVersion;
  host.host_data = instance;
  host.name = gAppName;
  host.vendor = kHostVendor;
  host.url = kHostUrl;
  host.version = kHostVersion;
  host.get_extension = GetClapHostExtension;
  host.request_restart = RequestRestart;
  host.request_process = RequestProcess;
  host.request_callback = RequestCallback;
  instance->records->hostRecord.instance = instance;
}

PluginInstance* ResolveClapHost(const clap_host* host) {
  if (host == nullptr) {
    OutputDebugStringA("Passed a null host pointer");
    return nullptr;
  }
  auto* instance = static_cast<PluginInstance*>(host->host_data);
  if (instance == nullptr) {
    OutputDebugStringA("Passed an invalid host pointer because the host_data is null");
    return nullptr;
  }
  if (instance->clapPlugin == nullptr) {
    OutputDebugStringA(
        "The plugin can't query for extensions during the create method. Wait for clap_plugin.init() call.");
    return nullptr;
  }
  return instance;
}

const void* GetClapHostExtension(const clap_host* host, const char* id) {
  if (ResolveClapHost(host) == nullptr || id == nullptr) return nullptr;
  for (const HostExtension& extension : kHostExtensions)
    if (std::strcmp(extension.id, id) == 0) return extension.table;
  return nullptr;
}

namespace {

// The states each state may be entered from, as bits.
constexpr uint32_t kEnteredFrom[kClapStopped + 1] = {
    1u << kClapStopRequested | 1u << kClapStopped,                            // inactive
    1u << kClapInactive,                                                      // activation failed
    1u << kClapInactive | 1u << kClapProcessing,                              // active
    1u << kClapActive,                                                        // processing
    1u << kClapProcessing | 1u << kClapActive,                                // processing failed
    1u << kClapActive | 1u << kClapProcessing | 1u << kClapProcessingFailed,  // stop requested
    1u << kClapStopRequested,                                                 // stopped
};

}  // namespace

void SetClapState(PluginInstance* instance, int32_t state) {
  const int32_t from = instance->clapState;
  const bool known =
      state >= kClapInactive && state <= kClapStopped && from >= kClapInactive && from <= kClapStopped;
  if (!known || (kEnteredFrom[state] >> from & 1u) == 0) {
    char text[80];
    std::snprintf(text, sizeof text, "Unexpected CLAP state change from %d to %d", int(from), int(state));
    OutputDebugStringA(text);
  }
  instance->clapState = state;
}
