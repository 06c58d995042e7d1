// ELISIONS.TXT: the elided articles of the disk's language (l', d', qu' in
// French; l', dell', un' in Italian), so that l'été is judged as the article
// and été.
#include "dictionary.h"

#include "platform.h"

#include <array>
#include <cstring>

namespace {

constexpr size_t most_elisions = 32;
constexpr size_t longest_elision = 12;  // bytes, the apostrophe included

// Each entry a zero-terminated article in lower case ending with its
// apostrophe; count of them in use.
std::array<std::array<char, longest_elision + 1>, most_elisions> elisions{};
size_t elision_count = 0;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

}  // namespace

void load_elisions() {
  elision_count = 0;
  int file = dos_open(elisions_name, dos_access_read);
  if (file < 0) return;  // a disk without elisions
  char buffer[1024];
  const long n = dos_read(file, buffer, sizeof buffer);
  engine_close(file);
  if (n <= 0) return;
  // One article a line; lines that are empty, too long or do not end in an
  // apostrophe are left out.
  size_t start = 0;
  for (size_t i = 0; i <= static_cast<size_t>(n) && elision_count < most_elisions; ++i) {
    if (i < static_cast<size_t>(n) && buffer[i] != '\n') continue;
    size_t end = i;
    if (end > start && buffer[end - 1] == '\r') --end;
    const size_t len = end - start;
    if (len >= 2 && len <= longest_elision && buffer[end - 1] == '\'') {
      for (size_t k = 0; k < len; ++k) elisions[elision_count][k] = lower(buffer[start + k]);
      elisions[elision_count][len] = 0;
      ++elision_count;
    }
    start = i + 1;
  }
}

void release_elisions() { elision_count = 0; }

size_t elided_article(const char* word, size_t length) {
  for (size_t e = 0; e < elision_count; ++e) {
    const char* article = elisions[e].data();
    const size_t len = std::strlen(article);
    if (len >= length) continue;  // the word must go on after it
    size_t k = 0;
    while (k < len && lower(word[k]) == article[k]) ++k;
    if (k == len) return len;
  }
  return 0;
}
