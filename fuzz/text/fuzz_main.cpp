// The libFuzzer target of the document formats.
#include "text_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_formats(data, size); }
