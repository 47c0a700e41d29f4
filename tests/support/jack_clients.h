// Whether a client is on a running JACK server, asked through a client of
// our own that starts no server: for a test or benchmark that waits for the
// program to open its device, or checks that it closed it.
#pragma once
#include <jack/jack.h>

inline bool JackClientPresent(const char* name) {
  jack_client_t* client = jack_client_open("kestel-client-probe", JackNoStartServer, nullptr);
  if (client == nullptr) return false;
  char* uuid = jack_get_uuid_for_client_name(client, name);
  const bool present = uuid != nullptr;
  if (uuid != nullptr) jack_free(uuid);
  jack_client_close(client);
  return present;
}
