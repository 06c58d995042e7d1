// The program's load and cut rules over a stream of bytes.
#include "loads.h"

#include "text.h"
#include "words.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char end_of_file = 0x1A;
struct memory_source {
  const std::vector<char>* file;
  size_t at;
};

size_t read_memory(void* context, char* buffer, size_t count) {
  auto* m = static_cast<memory_source*>(context);
  size_t n = std::min(count, m->file->size() - m->at);
  if (n == 0) return 0;  // an empty vector's data() may be null, which memcpy may not be given
  std::memcpy(buffer, m->file->data() + m->at, n);
  m->at += n;
  return n;
}

}  // namespace

void load_reader_start(load_reader& r, load_read_fn read, void* context, bool plain) {
  r.plain = plain;
  r.read = read;
  r.context = context;
  r.have = 0;
  r.offset = 0;
  r.load_index = 0;
  r.at_end = false;
  r.done = false;
}

bool next_load(load_reader& r, char* text, size_t& length, uint64_t& offset) {
  if (r.done) return false;
  while (!r.at_end && r.have < sizeof r.window) {
    size_t got = r.read(r.context, r.window + r.have, sizeof r.window - r.have);
    if (got == 0)
      r.at_end = true;
    else
      r.have += got;
  }
  const size_t n = std::min(r.have, load_size);
  const bool more = r.have > load_size;
  // The bytes past the copy are zero, as the engine's text buffer is (the
  // cut below reads the text as a string).
  std::memcpy(text, r.window, n);
  std::memset(text + n, 0, load_buffer_size - n);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  offset = r.offset;
  length = n;
  if (const void* marker = std::memchr(bytes, end_of_file, strnlen(text, n))) {
    length = static_cast<size_t>(static_cast<const unsigned char*>(marker) - bytes) + 1;
    r.done = true;
  } else {
    // Without more of the file, the total is known: the planned count of
    // loads decides whether this last one is still cut.
    uint16_t planned_last = static_cast<uint16_t>((r.offset + n) / load_size);
    if (more || r.load_index < planned_last)
      length = static_cast<size_t>(r.plain ? plain_load_cut_length(text, static_cast<long>(n))
                                           : load_cut_length(text, static_cast<long>(n)));
    else
      r.done = true;
  }
  std::memset(text + length, 0, load_buffer_size - length);
  std::memmove(r.window, r.window + length, r.have - length);
  r.have -= length;
  r.offset += length;
  ++r.load_index;
  return true;
}

std::vector<std::pair<uint64_t, size_t>> file_loads(const std::vector<char>& file, bool plain) {
  memory_source m{&file, 0};
  load_reader r;
  load_reader_start(r, read_memory, &m, plain);
  static char text[load_buffer_size];
  std::vector<std::pair<uint64_t, size_t>> loads;
  size_t length;
  uint64_t offset;
  while (next_load(r, text, length, offset)) loads.push_back({offset, length});
  return loads;
}
