// text_buf for the fuzz entries: a heap block with a poisoned guard zone of
// 4 KiB on either side, so that AddressSanitizer reports a step outside the
// buffer even when it jumps over the allocator's own small red zones. Without
// the sanitizer the guards are plain unused bytes.
#pragma once

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ORTHOVA_GUARDS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORTHOVA_GUARDS_POISONED 1
#endif
#endif

#ifdef ORTHOVA_GUARDS_POISONED
#include <sanitizer/asan_interface.h>
#endif

inline constexpr size_t text_guard_size = 4096;

// A buffer of size bytes between the guards; null when there is no memory.
inline char* guarded_alloc(size_t size) {
  char* block = static_cast<char*>(std::malloc(size + 2 * text_guard_size));
  if (block == nullptr) return nullptr;
#ifdef ORTHOVA_GUARDS_POISONED
  ASAN_POISON_MEMORY_REGION(block, text_guard_size);
  ASAN_POISON_MEMORY_REGION(block + text_guard_size + size, text_guard_size);
#endif
  return block + text_guard_size;
}

// Releases a buffer of guarded_alloc (size as given there).
inline void guarded_free(char* buffer, size_t size) {
  if (buffer == nullptr) return;
  char* block = buffer - text_guard_size;
#ifdef ORTHOVA_GUARDS_POISONED
  ASAN_UNPOISON_MEMORY_REGION(block, size + 2 * text_guard_size);
#else
  (void)size;
#endif
  std::free(block);
}
