// List mode: the loads of one file, their words by the text rule, looked up
// as orthova FILE looks them up.
#include "check_file.h"

#include "engine.h"
#include "loads.h"
#include "resident.h"
#include "text.h"

#include <memory>
#include <string_view>
#include <vector>

namespace {

size_t read_stdio(void* context, char* buffer, size_t count) {
  return std::fread(buffer, 1, count, static_cast<std::FILE*>(context));
}

}  // namespace

bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out) {
  static char text_buf[load_buffer_size];
  static load_reader reader;
  load_reader_start(reader, read_stdio, file, true);
  size_t length;
  uint64_t offset;
  lookup_words words;
  while (next_load(reader, text_buf, length, offset)) {
    if (length == 0) continue;
    const std::string_view text(text_buf, length);
    text_lookup_words(text, text_scan{}, words);
    std::unique_ptr<bool[]> accepted(new bool[words.words.size() + 1]);
    if (spell_check_words(words.words.data(), words.lengths.data(), words.words.size(), accepted.get(),
                          resident_check) != spell_ok)
      return false;
    const std::vector<word_span>& spans = words.spans;
    for (size_t k = 0; k < spans.size(); ++k) {
      if (accepted[k]) continue;
      if (options.show_names) std::fprintf(out, "%s:", name.c_str());
      if (options.offsets) std::fprintf(out, "%llu ", static_cast<unsigned long long>(offset + spans[k].start));
      std::fprintf(out, "%.*s\n", static_cast<int>(spans[k].length), text_buf + spans[k].start);
    }
  }
  return !std::ferror(file);
}
