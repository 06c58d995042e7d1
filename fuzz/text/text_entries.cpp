// The formats fed arbitrary bytes, with the contract's oracles.
#include "text_entries.h"

#include "formats.h"
#include "text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void oracle_failed(const char* what, size_t at) {
  std::fprintf(stderr, "oracle failed: %s (at %zu)\n", what, at);
  std::abort();
}

// Ranges inside [0, size), in order, neither empty nor overlapping;
// entities likewise, and none inside a checked range.
void check_ranges(const format_ranges& r, size_t size) {
  size_t end = 0;
  for (const checked_range& c : r.checked) {
    if (c.start >= c.end) oracle_failed("an empty range", c.start);
    if (c.start < end) oracle_failed("ranges out of order or overlapping", c.start);
    if (c.end > size) oracle_failed("a range past the text", c.end);
    end = c.end;
  }
  end = 0;
  size_t k = 0;
  for (const entity_reading& e : r.entities) {
    if (e.start >= e.end || e.start < end || e.end > size) oracle_failed("a misplaced entity", e.start);
    end = e.end;
    while (k < r.checked.size() && r.checked[k].end <= e.start) ++k;
    if (k < r.checked.size() && r.checked[k].start < e.end) oracle_failed("an entity inside a checked range", e.start);
  }
}

// The word rule's spans with plain tokens taken in one step are the whole
// rule's, field for field, over the text whole and inside the ranges.
void check_word_paths(std::string_view text, const format_ranges& r) {
  std::vector<text_range> ranges;
  for (const checked_range& c : r.checked) ranges.push_back(text_range{c.start, c.end - c.start});
  const std::vector<text_range>* const choices[] = {nullptr, &ranges};
  for (const std::vector<text_range>* within : choices) {
    text_scan quick, whole;
    quick.ranges = whole.ranges = within;
    whole.plain_tokens_at_once = false;
    const std::vector<word_span> a = text_words(text, quick), b = text_words(text, whole);
    if (a.size() != b.size()) oracle_failed("the quick word scan gives another count of words", 0);
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].start != b[k].start || a[k].length != b[k].length || a[k].offset != b[k].offset ||
          a[k].high != b[k].high || a[k].known != b[k].known || a[k].utf8 != b[k].utf8 ||
          a[k].typographic != b[k].typographic)
        oracle_failed("the quick word scan gives another span", b[k].start);
  }
}

}  // namespace

int fuzz_formats(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  format_choice choice;
  choice.mode = static_cast<text_mode>(data[0] % 6);
  choice.language = static_cast<code_language>((data[0] >> 3 & 7) % 8);
  format_options options;
  options.skip_quoted = (data[0] & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const format_ranges whole = format_text(choice, text, options);
  check_ranges(whole, text.size());
  check_word_paths(text, whole);

  // Line by line, each line with its end; then without (as the pipe).
  for (bool with_ends : {true, false}) {
    format_state state = format_start(choice, options);
    format_ranges out;
    std::string bare;
    for (size_t at = 0; at < text.size();) {
      size_t nl = text.find('\n', at);
      size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
      std::string_view line = text.substr(at, end - at);
      if (!with_ends && !line.empty() && line.back() == '\n') line.remove_suffix(1);
      format_chunk(state, line, end == text.size(), out, with_ends ? at : bare.size());
      bare += line;
      at = end;
    }
    check_ranges(out, with_ends ? text.size() : bare.size());
  }
  return 0;
}
