// No window exists yet, so no message can be pending: the pump has nothing
// to dispatch and returns at once.
#include "ui/message_pump.h"

void PumpMessagesKeepPort(uint16_t /*flags*/) {}
