// The program's load and cut rules over a file held in memory.
#include "loads.h"

#include <cstring>

namespace {

constexpr unsigned char end_of_file = 0x1A;
constexpr unsigned char code_prefix_byte = 0x12;

bool letter_or_apostrophe(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '\''; }

// A word character at p of a load beginning at text: a letter or apostrophe
// not right after the code prefix (the byte before the load is not looked at).
bool word_char_at(const unsigned char* text, size_t p) {
  return letter_or_apostrophe(text[p]) && (p == 0 || text[p - 1] != code_prefix_byte);
}

size_t cut_to_boundary(const unsigned char* text, size_t length) {
  size_t cut = length;
  while (cut > 0 && word_char_at(text, cut - 1)) --cut;
  if (cut > 0 && text[cut - 1] == code_prefix_byte && (cut == 1 || text[cut - 2] != code_prefix_byte)) --cut;
  return cut > 0 ? cut : length;
}

}  // namespace

bool next_load(const std::vector<char>& file, load_cursor& c, size_t& start, size_t& length) {
  if (c.done) return false;
  if (!c.started) {
    c.started = true;
    c.last_load = static_cast<uint16_t>(file.size() / load_size);
    c.load_index = 0;
    c.read_pos = 0;
  } else {
    ++c.load_index;
  }
  start = c.read_pos < file.size() ? c.read_pos : file.size();
  size_t n = std::min(load_size, file.size() - start);
  bool more_in_file = start + n < file.size();
  const auto* text = reinterpret_cast<const unsigned char*>(file.data()) + start;
  c.read_pos += n;
  length = n;
  const void* marker = std::memchr(text, end_of_file, strnlen(reinterpret_cast<const char*>(text), n));
  if (marker) {
    length = static_cast<size_t>(static_cast<const unsigned char*>(marker) - text) + 1;
    c.done = true;
    return true;
  }
  if (c.load_index >= c.last_load && n == load_size && more_in_file) c.last_load = c.load_index + 1;
  if (c.load_index < c.last_load) {
    size_t cut = cut_to_boundary(text, n);
    c.read_pos -= n - cut;
    length = cut;
  } else {
    c.done = true;
  }
  return true;
}
