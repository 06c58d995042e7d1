// The exact-form table: words of irregular case and words holding letters
// from 0x80 up, looked up as stored.
#include "engine.h"

bool spell_exact_accepts(const char* word, size_t length) {
  (void)word;
  (void)length;
  return false;
}

bool spell_exact_available() { return false; }
