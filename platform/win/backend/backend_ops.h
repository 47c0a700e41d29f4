// The entries of a native backend, as the choice of backend calls them.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/manager/win_types.h"

struct WinBackendOps {
  bool (*start)();
  void (*stop)();
  void (*poll)();
  uint64_t (*nextPollUs)();
  void (*frame)(DrawSurface* desktop, const cairo_region_t* changed);
  bool (*beep)(uint32_t milliseconds);
  void (*clipboardPut)(const std::string& text);
  bool (*clipboardGet)(std::string* text);
  bool (*dropFiles)(const std::vector<std::string>& paths, POINT screen);
};

const WinBackendOps* WinSdlBackendOps();
