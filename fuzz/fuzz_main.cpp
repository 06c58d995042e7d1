// One libFuzzer target; ORTHOVA_FUZZ_ENTRY names the entry of fuzz_entries.h.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ORTHOVA_FUZZ_ENTRY(data, size);
}
