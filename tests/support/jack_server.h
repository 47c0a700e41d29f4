// A private JACK server on the dummy driver for tests that cross real JACK
// ports: its own server name (exported as JACK_DEFAULT_SERVER, so every
// client of the test process finds it), started and stopped by the test.
#pragma once
#include <sys/types.h>

#include <string>

class PrivateJackServer {
 public:
  ~PrivateJackServer() { Stop(); }
  static bool Installed();
  // Starts jackd named `prefix` + pid and waits until a client can open.
  // In step with its clients unless `asynchronous`: then, as a server set
  // up by hand usually runs, a cycle does not wait for a late client.
  bool Start(const std::string& prefix, bool asynchronous = false);
  void Stop();
  // Ends the server at once, as a crash or `kill -9` does: its clients are
  // told nothing and find it gone.
  void Kill();
  bool running() const { return pid_ > 0; }

  // Waits until JACK reports a connection on the named port: a client sends
  // only then, or its first messages are lost however loaded the machine is.
  static bool WaitForConnection(const char* portName);

  // Opens a peer client with one MIDI port each way ("in" and "out") and
  // nothing behind them, for tests that stop the server under it. The peer
  // runs its cycles, or the server (in step with its clients) would wait
  // for it. Its client is never closed: once the server is gone, libjack
  // deletes it at the next client open of the process, and a call into it
  // would crash.
  static bool OpenMutePeer(const char* name);

 private:
  pid_t pid_ = -1;
  std::string name_;
};
