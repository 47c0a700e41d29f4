// The program as the mixer of ReWire: the engine library opened, the
// connected programs (devices) it reports and their information read and
// checked, the library closed again. Runs on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rewire.h"

// Devices beyond this count are taken for a garbage answer.
constexpr int32_t kReWireMaxDevices = 256;
// A device asking to return more events per block is taken for a garbage answer.
constexpr int32_t kReWireMaxDeviceEvents = 1 << 16;

// What the device list shows of one connected program.
struct ReWireDeviceSummary {
  std::string name;
  int32_t channels = 0;
};

// The library, whether it is open, and the devices' information records.
struct ReWireMixerState {
  ReWireLibrary library;
  bool open = false;
  int32_t lastSampleRate = 0;  // the rate last given to the library
  std::vector<ReWireDeviceInfo> devices;
};
extern ReWireMixerState gReWireMixer;

// Opens ReWire (loading and binding the library when needed); the library's
// result goes to *result. True when open (kReWireOk or kReWireErrorAlreadyOpen).
bool OpenReWire(int32_t* result);
// Reads every device's information from the open library: kReWireOk, or the
// library's error; an answer that cannot be right (a count or a record out
// of its bounds) is kReWireErrorDllTooOld, with the library's problem
// naming the file and the answer. The list is empty unless kReWireOk.
int32_t FetchReWireDevices();
// The devices read by FetchReWireDevices.
std::vector<ReWireDeviceSummary> ReWireDeviceSummaries();
// Closes the library and unbinds it (it stays bound when its close entry
// says so); the device list is emptied.
void CloseReWireLibrary();
// Why the library was last refused ("" when it was not).
const std::string& ReWireProblem();
// The program message code ("Err" list) of a library result; 0 for
// success, kReWireMessageError for a result of no message of its own.
constexpr int16_t kReWireMessageError = 74;
int16_t ReWireErrorToMessage(int32_t result);
