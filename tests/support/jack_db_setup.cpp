// Builds libjack's metadata environment in the /dev/shm of the process that
// starts it (see UseOwnSharedMemoryFolder): a client open that fails, as no
// server runs there, and quietly. A program of its own, built without the
// sanitizers, so that a test process need not fork its whole instrumented
// image for the one call.
#include <jack/jack.h>

namespace {
void Quiet(const char*) {}
}  // namespace

int main() {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status{};
  jack_client_t* client = jack_client_open("kestel-test-setup", JackNoStartServer, &status);
  if (client != nullptr) jack_client_close(client);
  return 0;
}
