// A private X server (Xvfb, 1280 x 800 x 24) for tests that show a native
// window: it picks a free display itself, which is exported as DISPLAY for
// the test process, and is stopped by the test.
#pragma once
#include <sys/types.h>

#include <string>

class PrivateXServer {
 public:
  ~PrivateXServer() { Stop(); }
  static bool Installed();
  // Starts Xvfb and waits until it reports its display.
  bool Start();
  void Stop();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
