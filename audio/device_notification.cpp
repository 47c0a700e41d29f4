/*
 * Defines the shared deadline of the device re-check, with none pending.
 */
#include "audio/device_notification.h"

std::atomic<uint32_t> gDeviceRecheckDeadline{0};
