// The misspelled words of a document: its format's ranges, the text word
// rule's words in them, one lookup for all, the accepted words' forms,
// suggestions.
#include "document_words.h"

#include "engine.h"
#include "resident.h"
#include "words.h"

#include <cstring>
#include <memory>
#include <utility>

// Finds the misspelled words of a document and handles single words for suggesting and adding. The
// document path narrows text to its format's ranges, gathers the words, has them judged in one
// batch through resident_check and then filters the failures; its results stay in text order
// because spans and verdicts share one index. The single-word paths go through the engine's
// commands and read spell_error straight afterwards, so the dictionaries must be started before
// either is used.
const char* text_mode_name(text_mode mode) { return format_mode_name(mode); }

bool text_mode_named(std::string_view name, text_mode& mode) {
  if (name == "plain") {
    mode = text_mode::text;
    return true;
  }
  format_choice choice;
  if (!format_named(name, choice)) return false;
  mode = choice.mode;
  return true;
}

text_mode text_mode_for_file(std::string_view path) { return format_for_path(path).mode; }

bool find_misspellings(std::string_view text, format_choice format, text_encoding encoding,
                       const accepted_words& accepted, std::vector<misspelling>& out,
                       const format_options& settings) {
  const format_ranges ranges = format_text(format, text, settings);
  std::vector<text_range> checked;
  // Ranges arrive as start and end but the scan takes start and length: 10 to 14 becomes {10, 4}.
  // Empty ranges are dropped.
  for (const checked_range& r : ranges.checked)
    if (r.end > r.start) checked.push_back(text_range{r.start, r.end - r.start});
  text_scan scan;
  scan.encoding = encoding;
  scan.ranges = &checked;
  lookup_words words;
  text_lookup_words(text, scan, words);
  // The extra element keeps the array from being zero-sized when the document has no words.
  std::unique_ptr<bool[]> verdicts(new bool[words.words.size() + 1]);
  if (spell_check_words(words.words.data(), words.lengths.data(), words.words.size(), verdicts.get(),
                        resident_check) != spell_ok)
    return false;
  // The spans come in text order: their lines are counted on the way.
  size_t line = 0, counted_to = 0;
  for (size_t k = 0; k < words.spans.size(); ++k) {
    const word_span& w = words.spans[k];
    if (verdicts[k] || touches_letter_entity(ranges.entities, w.start, w.start + w.length)) continue;
    const std::string_view form(words.words[k], words.lengths[k]);
    // An accepted word may match either spelling, so the lookup form is tried first and then the
    // bytes as they stand in the text.
    if (is_accepted(accepted, form) || is_accepted(accepted, text.substr(w.start, w.length))) continue;
    for (; counted_to < w.start; ++counted_to)
      if (text[counted_to] == '\n') ++line;
    misspelling m;
    m.start = w.start;
    m.length = w.length;
    m.line = line;
    m.column = w.offset;
    m.form = std::string(form);
    // A word with letters from 0x80 up only on a disk that holds such words.
    m.lookable = (!w.high || spell_words_in_utf8()) && form.size() <= static_cast<size_t>(max_word_len);
    out.push_back(std::move(m));
  }
  return true;
}

bool word_suggestions(std::string_view written, int16_t count, std::vector<std::string>& out) {
  // The dictionaries spell the typographic apostrophe as '.
  const std::string typed = with_ascii_apostrophes(written);
  const std::string_view word = typed;
  if (word.empty() || word.size() > static_cast<size_t>(max_word_len)) return true;
  if (!spell_words_in_utf8())
    for (char c : word)
      if (static_cast<uint8_t>(c) >= 0x80) return true;
  // The word alone in a zero-filled field, as the suggestion picker asks.
  char field[word_buf_size + 1] = {};
  std::memcpy(field, word.data(), word.size());
  // The end pointer is inclusive: a five-letter word ends at field + 4. An empty word would put it
  // before the field, hence the early return above.
  list_node* suggestions = spell_cmd(spell_suggest_code(), field, field + word.size() - 1, count);
  const bool ok = spell_error == spell_ok;
  // The texts are copied out before the list is freed, and the list is freed on failure too.
  for (list_node* s = suggestions; ok && s; s = s->link) out.emplace_back(s->value);
  free_list_texts(suggestions);
  return ok;
}

bool add_word_for_good(std::string_view written) {
  text_scan scan;
  scan.encoding = text_encoding::utf8;
  const std::vector<word_span> words = text_words(written, scan);
  // The single span must cover all of written: "two words" gives two spans, and a leading space
  // moves the start to 1, so both are refused.
  if (words.size() != 1 || words[0].start != 0 || words[0].length != written.size()) return false;
  const word_span& w = words[0];
  if (w.known) return true;
  const std::string form = span_lookup_form(written, w);
  if (w.high || form.size() > static_cast<size_t>(max_word_len))
    return spell_add_personal(form.data(), form.size()) == spell_ok;
  std::vector<char> buffer(form.begin(), form.end());
  buffer.push_back(0);
  free_list(spell_cmd(SPELL_ADD_USER, buffer.data(), buffer.data() + form.size() - 1, 0));
  return spell_error == spell_ok;
}
