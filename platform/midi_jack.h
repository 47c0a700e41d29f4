// Our JACK clients: the probe that lists the ports, and one client for each
// open JACK output or input. Not for use outside platform/midi_jack*.cpp,
// but for the lock and the message routing, which PortAudio's JACK client
// shares (platform/portaudio_host.cpp).
//
// When the server goes away, libjack (jackd2) deletes every client of it at
// the next jack_client_open anywhere in the process, so a client of a dead
// server is never called again, not even to be closed: its handle is dropped
// on purpose, and libjack reclaims it at that next open (without one it stays
// until the process ends). A client learns of the end of its server from
// libjack's shutdown callback, and then all our clients of that server count
// as gone, whichever of them heard it first.
#pragma once
#include <jack/jack.h>

#include <cstdint>
#include <mutex>

namespace midi_layer {

// Held around every open and close of a JACK client of the process, so that
// no open lets libjack delete a client that another thread is inside.
std::recursive_mutex& JackClientLock();
// libjack's error and info texts go to the debug output (an error during an
// open of ours also becomes that open's error text).
void RouteJackMessages();

class JackClient {
 public:
  JackClient() = default;
  ~JackClient() { Close(); }
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Opens a client named `name` (libjack makes it "name-01"... when taken)
  // without starting a server; false when no server answers.
  bool Open(const char* name);
  // Registers one MIDI port of these flags into *port, which the process
  // callback may read from then on, sets the callback and activates the
  // client; false when any of it fails.
  bool Start(const char* portName, unsigned long flags, JackProcessCallback process, void* argument,
             jack_port_t** port);
  // Deactivates and closes it while its server is there, drops it otherwise.
  void Close();
  // Open and its server still there. Lock-free: safe on JACK's threads.
  bool Alive() const;
  jack_client_t* get() const { return client_; }

 private:
  jack_client_t* client_ = nullptr;
  uint32_t server_ = 0;  // the server's number when the client opened
};

}  // namespace midi_layer
