// The one-core ceiling of a list checker: what is left when checking is
// nothing but a tokeniser and one probe of a tagged open-addressing table
// per word (no case forms, no load cuts, no user words, no output beyond a
// count). orthova-list's throughput is read against it.
//
// usage: ceiling WORDS TEXT
//   WORDS  one word a line (the program disk's, from orthova-mkdict --dump)
//   TEXT   the text; runs of ASCII letters (with ' between letters) are words
// Prints the words, the misses and the words per second of the check loop
// (the table's build and the reads are not counted).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

uint32_t hash_of(const char* p, size_t n) {
  uint64_t h = n * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001B3u;
  return static_cast<uint32_t>(h ^ h >> 32);
}

struct table {
  std::vector<uint32_t> slots;  // word offset << 8 | 8 bits of hash; 0 empty
  std::string words;            // length byte, folded word
  uint32_t mask = 0;
  const uint32_t* find(const char* key, size_t n, uint32_t h) const {
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t s = slots[i];
      if (s == 0) return &slots[i];
      if ((s & 0xFF) != h >> 24) continue;
      const char* e = words.data() + (s >> 8);
      if (static_cast<unsigned char>(*e) == n && std::memcmp(e + 1, key, n) == 0) return &slots[i];
    }
  }
};

std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: ceiling WORDS TEXT\n", stderr);
    return 2;
  }
  const std::string list = read_all(argv[1]);
  const std::string text = read_all(argv[2]);
  table t;
  size_t count = 0;
  for (char c : list) count += c == '\n';
  size_t size = 1024;
  while (size < count * 2) size *= 2;
  t.slots.assign(size, 0);
  t.mask = static_cast<uint32_t>(size - 1);
  t.words.push_back('\0');
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string w = list.substr(at, end - at);
    at = end + 1;
    if (w.empty() || w.size() > 255) continue;
    for (char& c : w) c = static_cast<char>(is_letter(static_cast<unsigned char>(c)) ? c | 0x20 : c);
    uint32_t h = hash_of(w.data(), w.size());
    auto* slot = const_cast<uint32_t*>(t.find(w.data(), w.size(), h));
    if (*slot != 0) continue;
    *slot = static_cast<uint32_t>(t.words.size()) << 8 | h >> 24;
    t.words.push_back(static_cast<char>(w.size()));
    t.words += w;
  }

  const auto start = std::chrono::steady_clock::now();
  size_t words = 0, misses = 0;
  char key[256];
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && !is_letter(static_cast<unsigned char>(*p))) ++p;
    size_t n = 0;
    while (p < end && (is_letter(static_cast<unsigned char>(*p)) ||
                       (*p == '\'' && n > 0 && p + 1 < end && is_letter(static_cast<unsigned char>(p[1]))))) {
      if (n < sizeof key) key[n] = static_cast<char>(*p | (*p == '\'' ? 0 : 0x20));
      ++n;
      ++p;
    }
    if (n == 0) continue;
    ++words;
    if (n > sizeof key || *t.find(key, n, hash_of(key, n)) == 0) ++misses;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu words, %zu misses, %.4f s, %.0f words/s\n", words, misses, seconds, words / seconds);
  return 0;
}
