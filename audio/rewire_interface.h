// What ReWire asks of the user interface: the "Rewire" menu's device items,
// an error alert and the beep. The program's shell fills the record at
// start-up; until then the stand-ins (audio/standin_app.cpp) show nothing.
// User-interface thread only.
#pragma once
#include <cstdint>

struct ReWireInterfaceHooks {
  // Removes every item after the menu's fixed ones, then appends one item
  // per name (UTF-8, NUL-terminated).
  void (*SetReWireDeviceItems)(const char* const* names, int32_t count);
  // The message of the "Err" list with this code.
  void (*ShowErrorAlert)(int16_t message);
  void (*PlayBeep)();
};
extern ReWireInterfaceHooks gReWireInterface;
