// The relayed-message dispatcher under libFuzzer.
#include "relay_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::relayOne(data, size);
  return 0;
}
