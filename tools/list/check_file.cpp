// List mode: the loads of one file, their words by the text rule, looked up
// as orthova FILE looks them up.
#include "check_file.h"

#include "engine.h"
#include "loads.h"
#include "resident.h"
#include "text.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

size_t read_stdio(void* context, char* buffer, size_t count) {
  return std::fread(buffer, 1, count, static_cast<std::FILE*>(context));
}

}  // namespace

namespace {

// The misspelled words of one load (text, at offset in its file), taken
// only inside ranges (load-relative; null: the whole load), printed a line
// each. A word touching an html entity read as a letter (caf&eacute;) is
// passed over whole. False when a dictionary could not be read.
bool check_load(const std::string& name, const list_options& options, std::FILE* out, std::string_view text,
                uint64_t offset, const std::vector<text_range>* ranges, const format_ranges* format) {
  // Kept from load to load, with their room.
  static lookup_words words;
  static std::vector<text_range> plain;
  static std::vector<uint8_t> plain_accepted;
  static std::vector<const char*> asked_words;
  static std::vector<size_t> asked_lengths;
  static std::vector<text_range> asked_spans;
  text_scan scan;
  scan.ranges = ranges;
  plain.clear();
  scan.plain_words = &plain;
  text_lookup_words(text, scan, words);
  // The table decides most words: the plain tokens' all together, the
  // others where they stand; spell_check_words the rest (the user's words,
  // other kinds of word, the table's misses), asked in text order.
  plain_accepted.resize(plain.size());
  resident_accepts_letter_words(text, plain.data(), plain.size(), plain_accepted.data());
  // The plain words refused (a few in a hundred), then merged with the
  // other words in text order.
  size_t refused = 0;
  for (size_t j = 0; j < plain.size(); ++j)
    if (!plain_accepted[j]) plain[refused++] = plain[j];
  plain.resize(refused);
  asked_words.clear();
  asked_lengths.clear();
  asked_spans.clear();
  const std::vector<word_span>& spans = words.spans;
  const size_t span_count = spans.size(), plain_count = plain.size();
  for (size_t k = 0, j = 0; k < span_count || j < plain_count;) {
    if (j < plain_count && (k == span_count || plain[j].start < spans[k].start)) {
      asked_words.push_back(text.data() + plain[j].start);
      asked_lengths.push_back(plain[j].length);
      asked_spans.push_back(plain[j]);
      ++j;
    } else {
      if (!resident_accepts_plain(words.words[k], words.lengths[k])) {
        asked_words.push_back(words.words[k]);
        asked_lengths.push_back(words.lengths[k]);
        asked_spans.push_back(text_range{spans[k].start, spans[k].length});
      }
      ++k;
    }
  }
  std::unique_ptr<bool[]> verdicts(new bool[asked_words.size() + 1]);
  if (spell_check_words(asked_words.data(), asked_lengths.data(), asked_words.size(), verdicts.get(),
                        resident_check) != spell_ok)
    return false;
  for (size_t j = 0; j < asked_spans.size(); ++j) {
    if (verdicts[j]) continue;
    const uint64_t at = offset + asked_spans[j].start;
    if (format != nullptr && touches_letter_entity(format->entities, at, at + asked_spans[j].length)) continue;
    if (options.show_names) std::fprintf(out, "%s:", name.c_str());
    if (options.offsets) std::fprintf(out, "%llu ", static_cast<unsigned long long>(at));
    std::fwrite(text.data() + asked_spans[j].start, 1, asked_spans[j].length, out);
    std::fputc('\n', out);
  }
  return true;
}

// A file in a format: read whole, its ranges found once, then each load
// checked inside its share of them.
bool check_formatted(const std::string& name, std::FILE* file, format_choice choice, const list_options& options,
                     std::FILE* out) {
  std::vector<char> bytes;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file)) return false;
  const format_ranges ranges = format_text(choice, std::string_view(bytes.data(), bytes.size()), options.format_settings);
  std::vector<text_range> share;
  size_t next_range = 0;
  for (const auto& [offset, length] : file_loads(bytes, true)) {
    if (length == 0) continue;
    const uint64_t load_end = offset + length;
    while (next_range < ranges.checked.size() && ranges.checked[next_range].end <= offset) ++next_range;
    share.clear();
    for (size_t k = next_range; k < ranges.checked.size() && ranges.checked[k].start < load_end; ++k) {
      const uint64_t from = std::max<uint64_t>(ranges.checked[k].start, offset);
      const uint64_t to = std::min<uint64_t>(ranges.checked[k].end, load_end);
      if (to > from) share.push_back(text_range{static_cast<size_t>(from - offset), static_cast<size_t>(to - from)});
    }
    if (share.empty()) continue;
    if (!check_load(name, options, out, std::string_view(bytes.data() + offset, length), offset, &share, &ranges))
      return false;
  }
  return true;
}

}  // namespace

bool check_file(const std::string& name, std::FILE* file, const list_options& options, std::FILE* out) {
  const format_choice choice = options.format_given ? options.format : format_for_path(name);
  if (choice.mode != text_mode::text) return check_formatted(name, file, choice, options, out);
  static char text_buf[load_buffer_size];
  static load_reader reader;
  load_reader_start(reader, read_stdio, file, true);
  size_t length;
  uint64_t offset;
  while (next_load(reader, text_buf, length, offset)) {
    if (length == 0) continue;
    if (!check_load(name, options, out, std::string_view(text_buf, length), offset, nullptr, nullptr)) return false;
  }
  return !std::ferror(file);
}
