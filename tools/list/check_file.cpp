// List mode: the loads of one file through the check pass (find_misses).
#include "check_file.h"

#include "engine.h"
#include "loads.h"
#include "resident.h"
#include "words.h"

namespace {

bool is_word_char(char c) {
  unsigned char u = static_cast<unsigned char>(c) | 0x20;
  return (u >= 'a' && u <= 'z') || c == '\'';
}

size_t read_stdio(void* context, char* buffer, size_t count) {
  return std::fread(buffer, 1, count, static_cast<std::FILE*>(context));
}

}  // namespace

bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out) {
  static char text_buf[load_buffer_size];
  static load_reader reader;
  load_reader_start(reader, read_stdio, file);
  size_t length;
  uint64_t offset;
  char word[word_buf_size];
  std::vector<const char*> misses;
  while (next_load(reader, text_buf, length, offset)) {
    if (length == 0) continue;
    char* last = text_buf + length - 1;
    misses.clear();
    if (!find_misses(text_buf, last, misses)) return false;
    for (const char* p : misses) {
      size_t len = 0;
      while (len < max_word_len && p + len <= last && is_word_char(p[len])) {
        word[len] = p[len];
        ++len;
      }
      word[len] = '\0';
      if (options.show_names) std::fprintf(out, "%s:", name.c_str());
      if (options.offsets)
        std::fprintf(out, "%llu ", static_cast<unsigned long long>(offset + static_cast<uint64_t>(p - text_buf)));
      std::fprintf(out, "%s\n", word);
    }
  }
  return !std::ferror(file);
}
