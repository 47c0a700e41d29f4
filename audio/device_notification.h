// Audio device changes: a notification only sets or postpones the time of
// the device re-check, which the user-interface thread's service pass runs
// once that time has come.
#pragma once
#include <atomic>
#include <cstdint>

// The tick (TbTicks) the re-check becomes due at; 0 none pending. Written
// by any thread with one store, read and cleared by the re-check.
extern std::atomic<uint32_t> gDeviceRecheckDeadline;
