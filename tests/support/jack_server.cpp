#include "tests/support/jack_server.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
void Quiet(const char*) {}

int SilentCycle(jack_nframes_t, void*) { return 0; }

// Opens a short-lived client of the running server, or null.
jack_client_t* OpenProbe(const char* name) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  return jack_client_open(name, JackNoStartServer, nullptr);
}

// jackd takes clients before its driver has registered the "system" ports:
// a client opened in between (PortAudio's device scan) finds no ports at
// all, the more often the more loaded the machine is.
bool DriverPortsRegistered(jack_client_t* client) {
  const char** ports = jack_get_ports(client, "^system:", nullptr, 0);
  const bool found = ports != nullptr && ports[0] != nullptr;
  if (ports != nullptr) jack_free(ports);
  return found;
}

// jackd removes a client whose process ended without closing it (the
// program leaves its port-listing client open at its quit) on its request
// thread, and waits there for a cycle to take it out of the graph. Stopped
// in between, the server has stopped its driver first: it then waits out
// that wait and the close after it, a minute, before it ends. The thread
// answers requests in turn, so a client that opens (jack_wait, outside this
// process: a close in this process costs ThreadSanitizer a cancelled
// thread) is answered only once the removal is done.
void AwaitPendingClientRemovals(const std::string& server) {
  const char* arguments[] = {"jack_wait", "--check", "--server", server.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  if (posix_spawnp(&child, "jack_wait", &actions, nullptr, const_cast<char* const*>(arguments), environ) == 0) {
    waitpid(child, nullptr, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
}  // namespace

bool PrivateJackServer::Installed() { return std::system("command -v jackd > /dev/null 2>&1") == 0; }

bool PrivateJackServer::Start(const std::string& prefix, bool asynchronous) {
  name_ = prefix + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  auto spawn = [&] {
    pid_ = fork();
    if (pid_ != 0) return pid_ > 0;
    // The server ends with the test process, even when a sanitizer ends
    // that before its tear-down.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // A generous client timeout: a slow (sanitized) client is late, not gone.
    // Synchronous mode: every cycle waits for every client, so a slow client
    // delays the cycle instead of losing what it sent in it.
    if (asynchronous) {
      execlp("jackd", "jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
             static_cast<char*>(nullptr));
    } else {
      execlp("jackd", "jackd", "--no-realtime", "--sync", "-t", "5000", "-n", name_.c_str(), "-d", "dummy", "-r",
             "48000", "-p", "256", static_cast<char*>(nullptr));
    }
    _exit(127);
  };
  if (!spawn()) return false;
  // jackd refuses to start while eight servers run on the machine (other
  // test processes' private ones): it exits at once, and is started again
  // until one of them has ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // One client asks until the ports are there: every close of a JACK client
  // cancels a thread of libjack's, which ThreadSanitizer's runtime can
  // deadlock on, so a test process closes as few as it can.
  jack_client_t* client = nullptr;
  while (std::chrono::steady_clock::now() < deadline) {
    if (client == nullptr) client = OpenProbe("kestel-test-wait");
    if (client != nullptr && DriverPortsRegistered(client)) {
      jack_client_close(client);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A client of the ended server is never called again: libjack
      // deletes it at the next open.
      client = nullptr;
      // jackd could not be run at all: no later attempt does better.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!spawn()) return false;
    }
  }
  if (client != nullptr) jack_client_close(client);
  Stop();
  return false;
}

void PrivateJackServer::Stop() {
  if (pid_ <= 0) return;
  AwaitPendingClientRemovals(name_);
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void PrivateJackServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool PrivateJackServer::WaitForConnection(const char* portName) {
  jack_client_t* client = OpenProbe("kestel-test-watch");
  if (client == nullptr) return false;
  bool connected = false;
  for (int attempt = 0; attempt < 400 && !connected; ++attempt) {
    jack_port_t* port = jack_port_by_name(client, portName);
    connected = port != nullptr && jack_port_connected(port) > 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  jack_client_close(client);
  return connected;
}

bool PrivateJackServer::OpenMutePeer(const char* name) {
  jack_client_t* peer = OpenProbe(name);
  return peer != nullptr &&
         jack_port_register(peer, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) != nullptr &&
         jack_port_register(peer, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0) != nullptr &&
         jack_set_process_callback(peer, SilentCycle, nullptr) == 0 && jack_activate(peer) == 0;
}
