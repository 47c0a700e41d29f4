#include "platform/layer.h"

int main() {
  if (TbLayerInit(0x47) != noErr) return 1;
  TbLayerTerm();
  return 0;
}
