// One libFuzzer target; ORTHOVA_TOOLS_ENTRY names the entry of tools_entries.h.
#include "tools_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ORTHOVA_TOOLS_ENTRY(data, size);
}
