#include "audio/devices/device_notification.h"

#include "platform/portaudio_host.h"
#include "platform/time.h"
#include "platform/udev_monitor.h"

std::atomic<uint32_t> gDeviceRecheckDeadline{0};
CMMNotificationClient* gNotificationClient = nullptr;

namespace {

void SetDeadline() { gDeviceRecheckDeadline.store(TbTicks() + kDeviceRecheckDelayTicks); }

// Moves a pending re-check later; none is set when none is pending. A
// re-check that clears the deadline meanwhile wins: the exchange fails.
void PostponeDeadline() {
  uint32_t pending = gDeviceRecheckDeadline.load();
  if (pending != 0) gDeviceRecheckDeadline.compare_exchange_strong(pending, TbTicks() + kDeviceRecheckDelayTicks);
}

HRESULT QueryInterface(CMMNotificationClient* self, const GUID& iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IMMNotificationClient) {
    self->ops->AddRef(self);
    *object = self;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t AddRef(CMMNotificationClient* self) { return self->refCount.fetch_add(1) + 1; }

uint32_t Release(CMMNotificationClient* self) {
  const uint32_t count = self->refCount.fetch_sub(1) - 1;
  if (count == 0) DestroyNotificationClient(self);
  return count;
}

HRESULT OnDeviceStateChanged(CMMNotificationClient*, const char*, uint32_t newState) {
  if (newState == DEVICE_STATE_ACTIVE || newState == DEVICE_STATE_NOTPRESENT) SetDeadline();
  else PostponeDeadline();
  return S_OK;
}

HRESULT OnDeviceAdded(CMMNotificationClient*, const char*) {
  SetDeadline();
  return S_OK;
}

HRESULT OnDeviceRemoved(CMMNotificationClient*, const char*) {
  PostponeDeadline();
  return S_OK;
}

HRESULT OnDefaultDeviceChanged(CMMNotificationClient*, int32_t, int32_t, const char*) { return S_OK; }

HRESULT OnPropertyValueChanged(CMMNotificationClient*, const char*, uint32_t) {
  PostponeDeadline();
  return S_OK;
}

constexpr MMNotificationClientOps kClientOps = {QueryInterface,         AddRef,        Release,
                                                OnDeviceStateChanged,   OnDeviceAdded, OnDeviceRemoved,
                                                OnDefaultDeviceChanged, OnPropertyValueChanged};

// The client the monitor's thread reports to; set before the monitor starts
// and cleared only once its thread has ended.
CMMNotificationClient* gListening = nullptr;
// The JACK server PortAudio connected to was seen ended: reported once.
bool gJackEndReported = false;

void OnSoundDeviceEvent(SoundDeviceEvent event, const char* device) {
  CMMNotificationClient* client = gListening;
  switch (event) {
    case SoundDeviceEvent::kAdded: client->ops->OnDeviceAdded(client, device); break;
    case SoundDeviceEvent::kRemoved: client->ops->OnDeviceRemoved(client, device); break;
    case SoundDeviceEvent::kChanged: client->ops->OnPropertyValueChanged(client, device, 0); break;
  }
}

// A JACK server has no udev event: its end is heard by PortAudio's watcher,
// whose shutdown call wakes the monitor. While PortAudio is busy on another
// thread the look is tried again soon.
bool OnSoundMonitorIdle() {
  bool gone = false;
  if (!PortAudioLookForJackEnd(&gone)) return true;
  if (gone && !gJackEndReported) gListening->ops->OnDeviceStateChanged(gListening, "jack", DEVICE_STATE_NOTPRESENT);
  gJackEndReported = gone;
  return false;
}

constexpr SoundDeviceCalls kMonitorCalls = {OnSoundDeviceEvent, OnSoundMonitorIdle};

}  // namespace

CMMNotificationClient* CreateNotificationClient(const SoundEventSource* source) {
  auto* client = new CMMNotificationClient{&kClientOps, {1}, nullptr};
  gListening = client;
  gJackEndReported = false;
  const bool started =
      source != nullptr ? StartSoundDeviceMonitorOn(*source, kMonitorCalls) : StartSoundDeviceMonitor(kMonitorCalls);
  if (started) client->enumerator = &gListening;
  else gListening = nullptr;
  return client;
}

void DestroyNotificationClient(CMMNotificationClient* client) {
  if (client == nullptr) return;
  if (client->enumerator != nullptr) {
    StopSoundDeviceMonitor();
    gListening = nullptr;
  }
  delete client;
}

void StartDeviceNotifications() {
  if (gNotificationClient == nullptr) gNotificationClient = CreateNotificationClient();
}

void EndDeviceNotifications() {
  DestroyNotificationClient(gNotificationClient);
  gNotificationClient = nullptr;
}
