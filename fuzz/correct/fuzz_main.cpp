// One libFuzzer target; ORTHOVA_FUZZ_ENTRY names the entry of correct_entries.h.
#include "correct_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ORTHOVA_FUZZ_ENTRY(data, size);
}
