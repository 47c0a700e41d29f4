// Audio device changes: a notification only sets or postpones the time of
// the device re-check, which the user-interface thread's service pass runs
// once that time has come (CheckAudioDeviceChange).
//
// The notification client is a record of its own operations, reference
// counted; on this system it hears the udev monitor of the sound devices
// and the end of PortAudio's JACK server.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/com_objects.h"

struct SoundEventSource;

// The tick (TbTicks) the re-check becomes due at; 0 none pending. Written
// by any thread with one store, read and cleared by the re-check.
extern std::atomic<uint32_t> gDeviceRecheckDeadline;

// The re-check when its deadline has come (force 0: not while the song or
// the jukebox plays): the drivers are closed and the first active one opens
// the stored device again; one that is gone opens the audio setup (without
// force). ASIO devices are not re-checked. A device lost under its stream
// is looked for first.
void CheckAudioDeviceChange(int32_t force);
// Stops playback and closes every active driver's device; the ASIO driver
// is set up again at its next start.
void CloseAllAudioDrivers();
// A notification sets or postpones the re-check this many ticks later.
constexpr uint32_t kDeviceRecheckDelayTicks = 480;

// Device states a state change reports.
constexpr uint32_t DEVICE_STATE_ACTIVE = 1;
constexpr uint32_t DEVICE_STATE_DISABLED = 2;
constexpr uint32_t DEVICE_STATE_NOTPRESENT = 4;
constexpr uint32_t DEVICE_STATE_UNPLUGGED = 8;

// The interface the client answers for beside IUnknown.
constexpr GUID IID_IMMNotificationClient{0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};

struct CMMNotificationClient;
// The client's operations in slot order.
struct MMNotificationClientOps {
  HRESULT (*QueryInterface)(CMMNotificationClient* self, const GUID& iid, void** object);
  uint32_t (*AddRef)(CMMNotificationClient* self);
  uint32_t (*Release)(CMMNotificationClient* self);
  HRESULT (*OnDeviceStateChanged)(CMMNotificationClient* self, const char* deviceId, uint32_t newState);
  HRESULT (*OnDeviceAdded)(CMMNotificationClient* self, const char* deviceId);
  HRESULT (*OnDeviceRemoved)(CMMNotificationClient* self, const char* deviceId);
  HRESULT (*OnDefaultDeviceChanged)(CMMNotificationClient* self, int32_t flow, int32_t role, const char* deviceId);
  HRESULT (*OnPropertyValueChanged)(CMMNotificationClient* self, const char* deviceId, uint32_t propertyKey);
};

struct CMMNotificationClient {
  const MMNotificationClientOps* ops;
  std::atomic<uint32_t> refCount;
  // What it registered with: here the running sound device monitor; null
  // when none could be started (no notification arrives).
  void* enumerator;
};

// The client the start-up keeps until the end of the run; null before.
extern CMMNotificationClient* gNotificationClient;

// Creates the client with count 1 and registers it with the sound device
// monitor over `source` (null: udev).
CMMNotificationClient* CreateNotificationClient(const SoundEventSource* source = nullptr);
// Unregisters it (the monitor's thread has ended on return) and frees it,
// whatever its count: the end of the run.
void DestroyNotificationClient(CMMNotificationClient* client);
// Start-up and quit: the program's one client.
void StartDeviceNotifications();
void EndDeviceNotifications();
