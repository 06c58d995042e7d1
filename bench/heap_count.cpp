// malloc, calloc, realloc and free wrappers that keep a running count of
// the live blocks and their usable sizes.
#include "heap_count.h"

#include <malloc.h>

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void __real_free(void* p);
}

namespace {
size_t live_bytes = 0;
size_t live_blocks = 0;

void counted(void* p) {
  if (!p) return;
  live_bytes += malloc_usable_size(p);
  ++live_blocks;
}
void uncounted(void* p) {
  if (!p) return;
  live_bytes -= malloc_usable_size(p);
  --live_blocks;
}
}  // namespace

extern "C" {
void* __wrap_malloc(size_t n) {
  void* p = __real_malloc(n);
  counted(p);
  return p;
}
void* __wrap_calloc(size_t n, size_t size) {
  void* p = __real_calloc(n, size);
  counted(p);
  return p;
}
void* __wrap_realloc(void* p, size_t n) {
  uncounted(p);
  void* q = __real_realloc(p, n);
  counted(q ? q : (n ? p : nullptr));
  return q;
}
void __wrap_free(void* p) {
  uncounted(p);
  __real_free(p);
}
}

size_t heap_live_bytes() { return live_bytes; }
size_t heap_live_blocks() { return live_blocks; }
