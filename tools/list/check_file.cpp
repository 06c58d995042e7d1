// List mode: the loads of one file through the check pass (find_misses).
#include "check_file.h"

#include "engine.h"
#include "loads.h"
#include "resident.h"
#include "words.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_word_char(char c) {
  unsigned char u = static_cast<unsigned char>(c) | 0x20;
  return (u >= 'a' && u <= 'z') || c == '\'';
}

size_t read_stdio(void* context, char* buffer, size_t count) {
  return std::fread(buffer, 1, count, static_cast<std::FILE*>(context));
}

}  // namespace

namespace {

void print_miss(const std::string& name, const list_options& options, std::FILE* out, uint64_t offset, const char* p,
                const char* limit) {
  char word[word_buf_size];
  size_t len = 0;
  while (len < max_word_len && p + len < limit && is_word_char(p[len])) {
    word[len] = p[len];
    ++len;
  }
  word[len] = '\0';
  if (options.show_names) std::fprintf(out, "%s:", name.c_str());
  if (options.offsets) std::fprintf(out, "%llu ", static_cast<unsigned long long>(offset));
  std::fprintf(out, "%s\n", word);
}

// A file in a format: read whole, its ranges found once, then each load's
// part of each range checked.
bool check_formatted(const std::string& name, std::FILE* file, format_choice choice, const list_options& options,
                     std::FILE* out) {
  std::vector<char> bytes;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file)) return false;
  const format_ranges ranges = format_text(choice, std::string_view(bytes.data(), bytes.size()), options.format_settings);
  static char text_buf[load_buffer_size];
  std::vector<const char*> misses;
  size_t next_range = 0;
  for (const auto& [offset, length] : file_loads(bytes)) {
    if (length == 0) continue;
    std::memset(text_buf, 0, sizeof text_buf);
    std::memcpy(text_buf, bytes.data() + offset, length);
    const uint64_t load_end = offset + length;
    while (next_range < ranges.checked.size() && ranges.checked[next_range].end <= offset) ++next_range;
    for (size_t k = next_range; k < ranges.checked.size() && ranges.checked[k].start < load_end; ++k) {
      const uint64_t from = std::max<uint64_t>(ranges.checked[k].start, offset);
      const uint64_t to = std::min<uint64_t>(ranges.checked[k].end, load_end);
      if (to <= from) continue;
      char* first = text_buf + (from - offset);
      char* limit = text_buf + (to - offset);
      misses.clear();
      if (!find_misses(first, limit - 1, misses)) return false;
      for (const char* p : misses) {
        const uint64_t at = offset + static_cast<uint64_t>(p - text_buf);
        const char* end = p;
        while (end < limit && is_word_char(*end)) ++end;
        if (touches_letter_entity(ranges.entities, at, at + static_cast<uint64_t>(end - p))) continue;
        print_miss(name, options, out, at, p, limit);
      }
    }
  }
  return true;
}

}  // namespace

bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out) {
  const format_choice choice = options.format_given ? options.format : format_for_path(name);
  if (choice.mode != text_mode::text) return check_formatted(name, file, choice, options, out);
  static char text_buf[load_buffer_size];
  static load_reader reader;
  load_reader_start(reader, read_stdio, file);
  size_t length;
  uint64_t offset;
  std::vector<const char*> misses;
  while (next_load(reader, text_buf, length, offset)) {
    if (length == 0) continue;
    char* last = text_buf + length - 1;
    misses.clear();
    if (!find_misses(text_buf, last, misses)) return false;
    for (const char* p : misses) print_miss(name, options, out, offset + static_cast<uint64_t>(p - text_buf), p, last + 1);
  }
  return !std::ferror(file);
}
