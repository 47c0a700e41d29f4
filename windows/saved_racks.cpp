// A saved rack is only its block while no plug-in host runs.
#include "windows/saved_racks.h"

#include "platform/memory.h"

void DisposeSavedRack(Handle* rack) {
  if (*rack) TbHandleDispose(*rack);
  *rack = 0;
}
